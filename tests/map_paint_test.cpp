/*
 * Checks the map drawing routines by what they send to a canvas: a recording canvas turns each
 * call into a line of text, and the tests compare those lines with expected ones. Grid lines are
 * parsed back into segments and checked for position and spacing, while the routine that fills a
 * grid straight into pixels is compared with the drawn grid pixel for pixel. Track and course
 * tests share one fixed projection whose named points fall on known pixels, so expected
 * coordinates can be written out by hand. Changing that projection or the points means recomputing
 * the expected lines.
 */
#include "view/map_paint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/shares.h"
#include "raster_canvas.h"
#include "table_row.h"
#include "test_files.h"
#include "view/raster.h"

namespace velmora {
namespace {

using testing::MakeRecord;

using Ops = std::vector<std::string>;

// Logs every call as a line of text, e.g. "pen E0E0E0 1", "move 43,25".
class RecordingCanvas : public TCanvas {
 public:
  void SetPen(const TPen& pen) override {
    char text[64];
    std::snprintf(text, sizeof text, "pen %06X %d%s", static_cast<unsigned>(pen.Color), pen.Width,
                  pen.Round ? " round" : "");
    ops.push_back(text);
  }
  void MoveTo(TPixel to) override { ops.push_back("move " + Point(to)); }
  void LineTo(TPixel to) override { ops.push_back("line " + Point(to)); }
  // The colour is logged with the frame itself, since it arrives as an argument and not through
  // the current pen.
  void FrameRect(int x1, int y1, int x2, int y2, TColor color) override {
    char text[96];
    std::snprintf(text, sizeof text, "frame %d,%d,%d,%d %06X", x1, y1, x2, y2, static_cast<unsigned>(color));
    ops.push_back(text);
  }

  Ops ops;

 private:
  static std::string Point(TPixel p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }
};

constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

// A 2:1 extent on 854 x 562 at reference latitude 0: 800 x 400 pixels from
// (27, 81), so (35 + a/128, 139 + b/64) falls on (27 + 800b, 481 - 400a)
// with no rounding (see projection_test.cpp).
const TProjection& Wide() {
  // A function-local static is built on the first call and lives until the program ends, so the
  // returned reference stays valid in each test.
  static const TProjection projection(TViewExtent{35, 35 + 1.0L / 128, 139, 139 + 1.0L / 64}, 0, 854, 562);
  return projection;
}

// Latitude comes first here, while the logged pixels are X,Y: the first member moves a point
// vertically and the second horizontally.
struct LatLon {
  Extended lat, lon;
};

constexpr LatLon kSW{35, 139};                                  // 27,481
constexpr LatLon kSWNudged{35 + 1.0L / 262144, 139 + 1.0L / 262144};  // 0.2 px off: 27,481 too
constexpr LatLon kMid{35 + 1.0L / 256, 139 + 1.0L / 256};       // 227,281
constexpr LatLon kNE{35 + 1.0L / 128, 139 + 1.0L / 64};         // 827,81
constexpr LatLon kNW{35 + 1.0L / 128, 139};                     // 27,81
constexpr LatLon kWest{35, 139 - 1.0L / 128};                   // -373,481, outside the extent

// The position in the list becomes the first argument of MakeRecord, so records keep the order in
// which a test lists its points.
TLapDtRec Track(const std::vector<LatLon>& points) {
  std::vector<TRunDtRec> records;
  for (std::size_t i = 0; i < points.size(); ++i)
    records.push_back(MakeRecord(static_cast<int>(i), points[i].lat, points[i].lon));
  return testing::TrackOf(records);
}

// One grid line: the move that starts it and the line that follows.
struct Segment {
  int x1, y1, x2, y2;
};

TEST(DrawGrid, FrameAndLinesEverySixteenPixels) {
  // The line counts leave out the frame's own edges. At 854 x 562 the frame is 800 wide, which is
  // 50 cells of 16 and so 49 inner verticals, from 27 + 16 = 43 to 27 + 49 * 16 = 811. A frame 16
  // wide has one cell and no inner line. Where a count is 0, the first and last positions are
  // placeholders that are not compared.
  const struct {
    int w, h;
    const char* frame;
    int vertical, firstX, lastX;
    int horizontal, firstY, lastY;
  } cases[] = {
      {854, 562, "frame 27,25,827,537 E0E0E0", 49, 43, 811, 31, 41, 521},
      {97, 81, "frame 24,24,72,56 E0E0E0", 2, 40, 56, 1, 40, 40},
      {65, 65, "frame 24,24,40,40 E0E0E0", 0, 0, 0, 0, 0, 0},
      {49, 49, "frame 24,24,24,24 E0E0E0", 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const TGridArea grid = GridArea(c.w, c.h);
    RecordingCanvas canvas;
    DrawGrid(canvas, grid);

    int frames = 0;
    bool penSet = false;
    std::vector<Segment> vertical, horizontal;
    // Verticals and horizontals are sorted into separate lists, so the test accepts them
    // interleaved or in any grouping, but within each list they must come in ascending order for
    // the spacing check to hold.
    for (std::size_t i = 0; i < canvas.ops.size(); ++i) {
      const std::string& op = canvas.ops[i];
      if (op.rfind("frame", 0) == 0) {
        EXPECT_EQ(op, c.frame);
        ++frames;
      } else if (op.rfind("pen", 0) == 0) {
        EXPECT_EQ(op, "pen E0E0E0 1");
        penSet = true;
      } else {
        Segment s{};
        // The frame brings its own colour and may come before the pen; a grid line may not.
        ASSERT_TRUE(penSet) << "line before its pen";
        ASSERT_EQ(2, std::sscanf(op.c_str(), "move %d,%d", &s.x1, &s.y1)) << op;
        ASSERT_LT(i + 1, canvas.ops.size());
        // The increment consumes the line that belongs to this move, so the loop does not meet it
        // again as a move. The bounds check before it keeps a trailing move from reading past the
        // end.
        ASSERT_EQ(2, std::sscanf(canvas.ops[++i].c_str(), "line %d,%d", &s.x2, &s.y2)) << canvas.ops[i];
        if (s.x1 == s.x2) {
          vertical.push_back(s);
        } else {
          EXPECT_EQ(s.y1, s.y2) << "neither vertical nor horizontal";
          horizontal.push_back(s);
        }
      }
    }
    EXPECT_EQ(frames, 1);

    const int top = grid.offY, bottom = grid.offY + grid.gh;
    const int left = grid.offX, right = grid.offX + grid.gw;
    ASSERT_EQ(static_cast<int>(vertical.size()), c.vertical);
    ASSERT_EQ(static_cast<int>(horizontal.size()), c.horizontal);
    for (std::size_t i = 0; i < vertical.size(); ++i) {
      EXPECT_EQ(vertical[i].y1, top);
      EXPECT_EQ(vertical[i].y2, bottom);
      // Equal steps of 16 together with the count and the two end positions fix the place of each
      // line.
      if (i > 0) {
        EXPECT_EQ(vertical[i].x1 - vertical[i - 1].x1, 16);
      }
    }
    for (std::size_t i = 0; i < horizontal.size(); ++i) {
      EXPECT_EQ(horizontal[i].x1, left);
      EXPECT_EQ(horizontal[i].x2, right);
      if (i > 0) {
        EXPECT_EQ(horizontal[i].y1 - horizontal[i - 1].y1, 16);
      }
    }
    // Calling front or back on an empty vector is undefined, so sizes without inner lines skip
    // this.
    if (!vertical.empty()) {
      EXPECT_EQ(vertical.front().x1, c.firstX);
      EXPECT_EQ(vertical.back().x1, c.lastX);
    }
    if (!horizontal.empty()) {
      EXPECT_EQ(horizontal.front().y1, c.firstY);
      EXPECT_EQ(horizontal.back().y1, c.lastY);
    }
  }
}

struct FillGridCase {
  const char* name;
  int width, height;
  // Given directly instead of being worked out from the size, so that rows can place the grid
  // partly or wholly off the surface.
  TGridArea grid;
  bool filled;  // false: a grid FillGrid leaves to DrawGrid on white
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of the struct.
void PrintTo(const FillGridCase& c, std::ostream* os) { *os << c.name; }

class FillGridTest : public ::testing::TestWithParam<FillGridCase> {};

// Every pixel as white and then DrawGrid would leave it, and nothing beyond
// each row's width (the stride leaves a gap that must stay as it was).
TEST_P(FillGridTest, GivesWhiteAndDrawGridsPixels) {
  const FillGridCase& c = GetParam();
  const int stride = c.width + 3;
  constexpr std::uint32_t kStale = 0x12345678;
  // Both buffers start from the same stale value, which is not white: a pixel FillGrid misses, or
  // a gap pixel it overwrites, shows up as a difference.
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(stride) * c.height, kStale);
  std::vector<std::uint32_t> filled(expected);
  const TRaster reference{expected.data(), c.width, c.height, stride};
  for (int y = 0; y < c.height; ++y) {
    // Whitens the first c.width pixels of the row and leaves the three of the gap stale, as the
    // filled buffer is expected to have them.
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(y) * stride, c.width, TRaster::PixelOf(kWhite));
  }
  testing::RasterCanvas canvas(reference);
  DrawGrid(canvas, c.grid);

  const TRaster raster{filled.data(), c.width, c.height, stride};
  // In as many bands as a paint may take.
  ASSERT_EQ(FillGrid(raster, c.grid, static_cast<int>(kMaxShares)), c.filled);
  // A refusal must come before any pixel is written, so the whole buffer, gap included, still
  // holds the stale value.
  if (!c.filled) {
    EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](std::uint32_t p) { return p == kStale; }));
    return;
  }
  for (int y = 0; y < c.height; ++y) {
    // Runs to the stride and not to the width, so the gap is compared too.
    for (int x = 0; x < stride; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * stride + x;
      // Stops at the first wrong pixel; a shifted line would otherwise report hundreds.
      ASSERT_EQ(filled[at], expected[at]) << "pixel " << x << "," << y;
    }
  }
}

// A grid lying wholly off the surface still counts as filled, the result being plain white; the
// refused rows are those whose grid has no width or no height.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, FillGridTest,
    ::testing::Values(FillGridCase{"Designed", 854, 562, GridArea(854, 562), true},
                      FillGridCase{"FullScreen", 1280, 1024, GridArea(1280, 1024), true},
                      FillGridCase{"TwoColumnsOneRow", 97, 81, GridArea(97, 81), true},
                      FillGridCase{"OneCell", 65, 65, GridArea(65, 65), true},
                      FillGridCase{"NoWidth", 49, 300, GridArea(49, 300), false},
                      FillGridCase{"NoHeight", 300, 40, GridArea(300, 40), false},
                      FillGridCase{"AreaOverTheTopLeft", 40, 30, TGridArea{64, 48, -7, -5}, true},
                      FillGridCase{"AreaOverTheBottomRight", 40, 40, TGridArea{32, 48, 20, 17}, true},
                      FillGridCase{"AreaBeyondTheSurface", 40, 40, TGridArea{32, 32, 50, 45}, true}),
    testing::RowName<FillGridCase>);

TEST(DrawTrackLine, JoinsTheRecordsInOrder) {
  // The repeat of the first pixel straight after it is dropped; the return
  // to it at the end is not, and the point outside the extent is drawn.
  RecordingCanvas canvas;
  // Six records give five points, because the nudged one rounds to the same 27,481 as the one
  // before it. Repeats are judged by pixel, not by coordinates.
  DrawTrackLine(canvas, Wide(), Track({kSW, kSWNudged, kMid, kNE, kWest, kSW}), 0x123456);
  EXPECT_EQ(canvas.ops, (Ops{"pen 123456 1", "move 27,481", "line 227,281", "line 827,81", "line -373,481",
                             "line 27,481"}));
}

TEST(DrawTrackLine, PenLiftsOverRecordsWithoutAPixel) {
  // A record without a pixel breaks the line, and the next usable one starts again with a move.
  // The 32-bit row works out as follows: the projection has 800 * 64 = 51200 pixels per degree, so
  // 65536 degrees east is about 3.36 billion pixels, above the int limit of 2147483647.
  const struct {
    const char* name;
    std::vector<LatLon> points;
    Ops expected;
  } cases[] = {
      {"NaN latitude in the middle", {kSW, {kNaN, 139}, kMid, kNE},
       {"move 27,481", "move 227,281", "line 827,81"}},
      {"infinite longitude first", {{35, kInf}, kSW, kMid}, {"move 27,481", "line 227,281"}},
      {"beyond 32-bit pixels in the middle", {kSW, {35, 139 + 65536}, kNE}, {"move 27,481", "move 827,81"}},
      {"a run of bad records", {kMid, {kNaN, kNaN}, {kInf, 139}, kNE, kNW},
       {"move 227,281", "move 827,81", "line 27,81"}},
      {"nothing projectable", {{kNaN, 139}, {35, -kInf}}, {}},
      {"no records", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCanvas canvas;
    DrawTrackLine(canvas, Wide(), Track(c.points), kTargetColor);
    // The pen is expected even where no point follows, as in the rows with no records or nothing
    // projectable.
    Ops expected{"pen FF0000 1"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(canvas.ops, expected);
  }
}

TEST(DrawTrackLine, DrawsOnlyTheCountedRecords) {
  TLapDtRec track = Track({kSW, kMid, kNE});
  // Three records are stored but two are counted, so 827,81 must not appear in the log.
  track.Count = 2;
  RecordingCanvas canvas;
  DrawTrackLine(canvas, Wide(), track, kBaseColor);
  EXPECT_EQ(canvas.ops, (Ops{"pen 000000 1", "move 27,481", "line 227,281"}));
}

TPathRec Path(const std::vector<LatLon>& points) {
  TPathRec path;
  for (const LatLon& p : points) path.Points.push_back({p.lat, p.lon});
  // Count is a field separate from the vector and has to be set to match it.
  path.Count = static_cast<std::int64_t>(path.Points.size());
  return path;
}

TEST(DrawCourse, EachPathIsItsOwnWideLine) {
  const TPaths paths = {
      Path({kSW, kMid, kNE}),
      Path({}),
      Path({kMid}),
      // Starts where the first path ended: still a fresh move.
      Path({kNE, kNW}),
      Path({kSW, kSWNudged, kMid}),
  };
  RecordingCanvas canvas;
  DrawCourse(canvas, Wide(), paths);

  // One group of ops per pen.
  std::vector<Ops> groups;
  for (const std::string& op : canvas.ops) {
    if (op.rfind("pen", 0) == 0) {
      EXPECT_EQ(op, "pen E8E8E8 5 round");
      groups.emplace_back();
    } else {
      ASSERT_FALSE(groups.empty()) << "drawn before a pen: " << op;
      groups.back().push_back(op);
    }
  }
  // Each path sets its own pen, the empty one included, which is what lets a group's index stand
  // for its path's index.
  ASSERT_EQ(groups.size(), paths.size());
  EXPECT_EQ(groups[0], (Ops{"move 27,481", "line 227,281", "line 827,81"}));
  // The empty path and the single point may log a move or nothing at all; what they must not log
  // is a line.
  for (std::size_t i : {1, 2}) {
    SCOPED_TRACE(i);
    for (const std::string& op : groups[i]) EXPECT_NE(op.rfind("line", 0), 0u) << op;
  }
  EXPECT_EQ(groups[3], (Ops{"move 827,81", "line 27,81"}));
  EXPECT_EQ(groups[4], (Ops{"move 27,481", "line 227,281"}));
}

TEST(DrawCourse, PenLiftsOverAPointWithoutAPixel) {
  RecordingCanvas canvas;
  DrawCourse(canvas, Wide(), {Path({kSW, kMid, {kNaN, 139}, kNE, kNW})});
  EXPECT_EQ(canvas.ops, (Ops{"pen E8E8E8 5 round", "move 27,481", "line 227,281", "move 827,81", "line 27,81"}));
}

TEST(DrawCourse, NoPathsDrawNothing) {
  RecordingCanvas canvas;
  DrawCourse(canvas, Wide(), {});
  // Not even a pen is set here, unlike a track without records, because the pen belongs to each
  // path.
  EXPECT_TRUE(canvas.ops.empty());
}

}  // namespace
}  // namespace velmora
