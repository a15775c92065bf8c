// The one-pixel line drawn straight into memory: which pixels it takes, and
// that clipping keeps exactly those inside, however far off its ends lie.
#include "view/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/shares.h"

namespace velmora {
namespace {

constexpr std::uint32_t kInk = 0xFF000000;
constexpr std::uint32_t kPaper = 0xFFFFFFFF;

// A raster over its own pixels, white to begin with.
struct Surface {
  std::vector<std::uint32_t> pixels;
  TRaster raster;
  Surface(int width, int height, int stride = 0) {
    if (stride == 0) stride = width;
    pixels.assign(static_cast<std::size_t>(stride) * height, kPaper);
    raster = TRaster{pixels.data(), width, height, stride};
  }
  bool Inked(std::int64_t x, std::int64_t y) const { return pixels[y * raster.Stride + x] == kInk; }
  std::set<std::pair<std::int64_t, std::int64_t>> InkedPixels() const {
    std::set<std::pair<std::int64_t, std::int64_t>> inked;
    for (int y = 0; y < raster.Height; ++y)
      for (int x = 0; x < raster.Width; ++x)
        if (Inked(x, y)) inked.insert({x, y});
    return inked;
  }
};

struct LineCase {
  const char* name;
  int dx, dy;
};
// Named by its row, in test names and failure messages.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class DrawLineTest : public ::testing::TestWithParam<LineCase> {};

// Every direction, axis-aligned, diagonal, and shallow and steep between
// them: the start pixel is drawn, the end pixel is not, there is one pixel a
// step along the longer axis, each touches the one before, and none is more
// than half a pixel off the ideal line.
TEST_P(DrawLineTest, StartOnEndOffConnectedAndClosest) {
  const LineCase c = GetParam();
  Surface s(41, 41);
  const TPixel from{20, 20};
  const TPixel to{20 + c.dx, 20 + c.dy};
  DrawLine(s.raster, from, to, 0x000000);

  EXPECT_TRUE(s.Inked(from.X, from.Y)) << "start pixel";
  EXPECT_FALSE(s.Inked(to.X, to.Y)) << "end pixel";
  const int n = std::max(std::abs(c.dx), std::abs(c.dy));
  const auto inked = s.InkedPixels();
  EXPECT_EQ(static_cast<int>(inked.size()), n);

  // Walk from the start: each next pixel is an 8-neighbour one step nearer
  // the end along the longer axis.
  std::vector<std::pair<std::int64_t, std::int64_t>> path;
  ForEachLinePixel(from, to, [&](std::int64_t x, std::int64_t y) { path.push_back({x, y}); });
  ASSERT_EQ(static_cast<int>(path.size()), n);
  EXPECT_EQ(std::set(path.begin(), path.end()), inked) << "DrawLine and the closed form agree";
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto [x, y] = path[i];
    const auto [px, py] = i == 0 ? std::pair<std::int64_t, std::int64_t>{from.X, from.Y} : path[i - 1];
    if (i > 0) {
      EXPECT_LE(std::abs(x - px), 1) << i;
      EXPECT_LE(std::abs(y - py), 1) << i;
      EXPECT_FALSE(x == px && y == py) << i;
    }
    // Distance across the longer axis from the ideal line, in units of n.
    const std::int64_t ox = x - from.X;
    const std::int64_t oy = y - from.Y;
    const std::int64_t off = std::abs(c.dx) > std::abs(c.dy) ? oy * c.dx - ox * c.dy : ox * c.dy - oy * c.dx;
    EXPECT_LE(2 * std::abs(off), n) << "pixel " << i << " is more than half a pixel off";
  }
  // The pixel after the last is the end pixel: the path reaches it.
  const auto [lx, ly] = path.back();
  EXPECT_LE(std::abs(to.X - lx), 1);
  EXPECT_LE(std::abs(to.Y - ly), 1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDirection, DrawLineTest,
    ::testing::Values(LineCase{"East", 9, 0}, LineCase{"West", -9, 0}, LineCase{"South", 0, 9},
                      LineCase{"North", 0, -9}, LineCase{"SouthEast", 7, 7}, LineCase{"NorthEast", 7, -7},
                      LineCase{"SouthWest", -7, 7}, LineCase{"NorthWest", -7, -7}, LineCase{"EastByNorth", 13, -4},
                      LineCase{"NorthByEast", 4, -13}, LineCase{"NorthByWest", -4, -13},
                      LineCase{"WestByNorth", -13, -4}, LineCase{"WestBySouth", -13, 4},
                      LineCase{"SouthByWest", -4, 13}, LineCase{"SouthByEast", 4, 13},
                      LineCase{"EastBySouth", 13, 4}, LineCase{"HalfSlopeTies", 8, 4},
                      LineCase{"HalfSlopeTiesBack", -8, -4}, LineCase{"OneStepEast", 1, 0},
                      LineCase{"OneStepNorthWest", -1, -1}, LineCase{"KnightsMove", 2, -1}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(DrawLine, NoLengthDrawsNothing) {
  Surface s(5, 5);
  DrawLine(s.raster, TPixel{2, 2}, TPixel{2, 2}, 0x000000);
  EXPECT_TRUE(s.InkedPixels().empty());
}

TEST(DrawLine, KeepsToItsRowsWhenTheStrideIsWider) {
  Surface s(6, 3, 10);
  DrawLine(s.raster, TPixel{-3, 1}, TPixel{20, 1}, 0x000000);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(s.pixels[10 + x] == kInk, x < 6) << x;
  EXPECT_EQ(s.InkedPixels().size(), 6u);
}

// The reference for a line with ends anywhere: for each position along the
// longer axis inside the raster, the closed form's pixel, if it is one of the
// line's and lies inside. Independent of how DrawLine finds its first step.
std::set<std::pair<std::int64_t, std::int64_t>> ClippedReference(TPixel from, TPixel to, int width, int height) {
  using Wide = __int128;
  std::set<std::pair<std::int64_t, std::int64_t>> pixels;
  const std::int64_t dx = std::int64_t{to.X} - from.X;
  const std::int64_t dy = std::int64_t{to.Y} - from.Y;
  const std::int64_t ax = std::abs(dx);
  const std::int64_t ay = std::abs(dy);
  const bool xMajor = ax > ay;
  const std::int64_t n = std::max(ax, ay);
  const std::int64_t minor = std::min(ax, ay);
  const int along = xMajor ? width : height;
  for (std::int64_t a = 0; a < along; ++a) {
    const std::int64_t offset = a - (xMajor ? from.X : from.Y);
    const std::int64_t i = (xMajor ? dx : dy) < 0 ? -offset : offset;
    if (i < 0 || i >= n) continue;
    const auto across = static_cast<std::int64_t>((2 * Wide{i} * minor + n) / (2 * Wide{n}));
    const std::int64_t b = (xMajor ? from.Y : from.X) + ((xMajor ? dy : dx) < 0 ? -across : across);
    const std::int64_t x = xMajor ? a : b;
    const std::int64_t y = xMajor ? b : a;
    if (x >= 0 && x < width && y >= 0 && y < height) pixels.insert({x, y});
  }
  return pixels;
}

struct ClipCase {
  const char* name;
  std::int64_t range;  // ends drawn from [-range, range] around the raster
  bool within32Bits = true;  // ends held to the fitted view's 32-bit pixels
};
// Named by its row, in test names and failure messages.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class DrawLineClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(DrawLineClipTest, KeepsExactlyTheWholeLinesPixelsInside) {
  const ClipCase c = GetParam();
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<std::int64_t> coordinate(-c.range, c.range);
  std::uniform_int_distribution<int> nearby(-40, 80);
  int drawnSome = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    Surface s(37, 23);
    auto clamp32 = [&c](std::int64_t v) {
      return c.within32Bits ? std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX) : v;
    };
    // One end far, the other far or near the raster, in turn.
    const TPixel from{clamp32(coordinate(random)), clamp32(coordinate(random))};
    const TPixel to = trial % 2 ? TPixel{nearby(random), nearby(random)}
                                : TPixel{clamp32(coordinate(random)), clamp32(coordinate(random))};
    DrawLine(s.raster, from, to, 0x000000);
    const auto expected = ClippedReference(from, to, 37, 23);
    ASSERT_EQ(s.InkedPixels(), expected) << "from " << from.X << "," << from.Y << " to " << to.X << "," << to.Y;
    drawnSome += !expected.empty();
  }
  EXPECT_GT(drawnSome, 100) << "too few lines crossed the raster to show anything";
}

INSTANTIATE_TEST_SUITE_P(Ends, DrawLineClipTest,
                         ::testing::Values(ClipCase{"JustOutside", 60}, ClipCase{"ThousandsAway", 5000},
                                           ClipCase{"FarAsThe32BitRange", std::int64_t{1} << 32},
                                           // Zoomed in, ends lie anywhere in the 64-bit range.
                                           ClipCase{"TrillionsAway", 1'000'000'000'000, false},
                                           ClipCase{"TheWholeZoomedRange", kZoomedPixelLimit, false}),
                         [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST(DrawLine, FromTheFarthestCornersCrossesTheRaster) {
  // The 32-bit range's corners: products of these overflow 64 bits.
  Surface s(16, 16);
  const TPixel from{INT32_MIN, INT32_MIN};
  const TPixel to{INT32_MAX, INT32_MAX};
  DrawLine(s.raster, from, to, 0x000000);
  EXPECT_EQ(s.InkedPixels(), ClippedReference(from, to, 16, 16));
  EXPECT_EQ(s.InkedPixels().size(), 16u);
}

// From a trillion pixels off to the middle of the surface: the part on the
// surface is drawn, exactly along the line.
TEST(DrawLine, FromATrillionPixelsOffDrawsItsPartOnTheSurface) {
  constexpr std::int64_t kFar = 1'000'000'000'000;
  const struct {
    const char* name;
    TPixel from;
    std::vector<std::pair<std::int64_t, std::int64_t>> some;  // pixels on the line
    std::size_t count;
  } cases[] = {
      {"from the west along a row", {-kFar, 10}, {{0, 10}, {25, 10}, {49, 10}}, 50},
      {"from the north-west diagonally", {50 - kFar, 10 - kFar}, {{40, 0}, {45, 5}, {49, 9}}, 10},
      // A trillion pixels south and one east: on the surface the line is
      // within a hair of the end's column.
      {"from far south, one pixel east at its far end", {51, 10 + kFar}, {{50, 19}, {50, 11}}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(100, 20);
    DrawLine(s.raster, c.from, TPixel{50, 10}, 0x000000);
    for (const auto& [x, y] : c.some) EXPECT_TRUE(s.Inked(x, y)) << x << "," << y;
    EXPECT_EQ(s.InkedPixels().size(), c.count);
    EXPECT_FALSE(s.Inked(50, 10)) << "the end pixel is left out";
  }
}

TEST(ClipToBox, KeepsThePartInsideOnTheSameLine) {
  TPointF a;
  TPointF b;
  ASSERT_TRUE(ClipToBox(TPixel{-1'000'000'000'000, 5}, TPixel{50, 5}, -7, -7, 107, 27, a, b));
  EXPECT_EQ(a.X, -7);
  EXPECT_EQ(a.Y, 5);
  EXPECT_EQ(b.X, 50);
  ASSERT_TRUE(ClipToBox(TPixel{-100, -100}, TPixel{200, 200}, 0, 0, 100, 20, a, b));
  EXPECT_EQ(a.X, 0);
  EXPECT_EQ(a.Y, 0);
  EXPECT_EQ(b.X, 20);
  EXPECT_EQ(b.Y, 20);
  EXPECT_FALSE(ClipToBox(TPixel{-100, 50}, TPixel{200, 60}, 0, 0, 100, 20, a, b)) << "passes below";
}

TEST(FrameRect, BordersJustInsideAndClipsToTheRaster) {
  Surface s(10, 8);
  FrameRect(s.raster, 2, 3, 8, 7, 0x000000);
  FrameRect(s.raster, -5, -5, 4, 2, 0x000000);  // only its right column and bottom row show
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inner = (x >= 2 && x <= 7 && (y == 3 || y == 6)) || (y >= 3 && y <= 6 && (x == 2 || x == 7));
      const bool outer = (x == 3 && y <= 1) || (y == 1 && x <= 3);
      EXPECT_EQ(s.Inked(x, y), inner || outer) << x << "," << y;
    }
  }
  FrameRect(s.raster, 5, 5, 5, 9, 0xFFFFFF);  // empty: nothing changes
  EXPECT_TRUE(s.Inked(5, 6));
}

// Bands of rows, however many the size makes: each row once, in bands that
// follow each other.
struct BandCase {
  const char* name;
  int height;
  std::size_t rowBytes;
  int most;  // bands allowed
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class RowBandsTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(RowBandsTest, CoverEveryRowOnce) {
  const BandCase& c = GetParam();
  std::vector<std::atomic<int>> visits(static_cast<std::size_t>(std::max(c.height, 0)));
  std::mutex lock;
  std::vector<std::pair<int, int>> bands;
  ForRowBands(c.height, c.rowBytes, c.most, [&](int first, int last) {
    for (int y = first; y < last; ++y) visits[static_cast<std::size_t>(y)].fetch_add(1);
    std::lock_guard guard(lock);
    bands.emplace_back(first, last);
  });
  for (int y = 0; y < c.height; ++y) ASSERT_EQ(visits[static_cast<std::size_t>(y)].load(), 1) << "row " << y;
  EXPECT_LE(bands.size(), static_cast<std::size_t>(std::max(c.most, 1)));
  std::sort(bands.begin(), bands.end());
  for (std::size_t b = 1; b < bands.size(); ++b) EXPECT_EQ(bands[b].first, bands[b - 1].second);
  if (c.height > 0) {
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().first, 0);
    EXPECT_EQ(bands.back().second, c.height);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RowBandsTest,
                         ::testing::Values(BandCase{"NoRows", 0, 3416, 15}, BandCase{"OneRow", 1, 3416, 15},
                                           BandCase{"DesignedSurface", 562, 3416, 15},
                                           BandCase{"DesignedSurfaceInThreeAtMost", 562, 3416, 3},
                                           BandCase{"OneBandAllowed", 562, 3416, 1},
                                           BandCase{"NoneAllowedIsOne", 562, 3416, 0},
                                           BandCase{"ManyNarrowRows", 100000, 4, 15},
                                           BandCase{"RowsWiderThanABand", 7, std::size_t{1} << 20, 15},
                                           BandCase{"RowsOfNoBytes", 5, 0, 15}));

// Each row's pixels and no more: the gaps a wider stride leaves, on either
// side, stay as they were.
TEST(CopyRaster, CopiesEachRowsPixelsAndLeavesTheGaps) {
  constexpr int kWidth = 854;
  constexpr int kHeight = 562;
  std::vector<std::uint32_t> from(static_cast<std::size_t>(kWidth + 5) * kHeight);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint32_t>(i * 2654435761u);
  std::vector<std::uint32_t> to(static_cast<std::size_t>(kWidth + 2) * kHeight, kPaper);
  CopyRaster(TRaster{to.data(), kWidth, kHeight, kWidth + 2}, TRaster{from.data(), kWidth, kHeight, kWidth + 5},
             static_cast<int>(kMaxShares));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth + 2; ++x) {
      const std::uint32_t want = x < kWidth ? from[static_cast<std::size_t>(y) * (kWidth + 5) + x] : kPaper;
      ASSERT_EQ(to[static_cast<std::size_t>(y) * (kWidth + 2) + x], want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace velmora
