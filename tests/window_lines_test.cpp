// One-pixel lines as the real window paints them: in every direction the
// start pixel is drawn and the end pixel left out, and a hairpin keeps its
// tip; on a screen with two device pixels to a surface pixel, everything
// scales alike.
#include <QImage>
#include <QPainter>
#include <set>
#include <ostream>
#include <string>
#include <utility>

#include "form_fixture.h"
#include "test_files.h"
#include "view/projection.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// The base: a rectangle 1/256 x 1/512 degrees at the equator. Its sides
// are a power of two apart, so the view is exactly 800 x 400 pixels from
// (27, 81) on the designed surface.
constexpr Extended kLonSpan = 1.0L / 256;
constexpr Extended kLatSpan = 1.0L / 512;

std::vector<TRunDtRec> BaseBox() {
  return {MakeRecord(0, 0, 0), MakeRecord(1, 0, kLonSpan), MakeRecord(2, kLatSpan, kLonSpan),
          MakeRecord(3, kLatSpan, 0), MakeRecord(4, 0, 0)};
}

constexpr Extended kDegPerPixel = kLonSpan / 800;

class WindowLinesTest : public FormFileTest {
 protected:
  void LoadBaseAndTarget(const std::vector<TRunDtRec>& target) {
    Click(form->ButtonLdBas, Q(File("base.rvx", RecordsToBytes(BaseBox()))));
    Click(form->ButtonLdRvx, Q(File("target.rvx", RecordsToBytes(target))));
    ASSERT_TRUE(BaseLoaded && TargetLoaded);
  }
  QPoint PixelOf(const TRunDtRec& r) {
    const TProjection projection(ViewExtent, RefLat, form->PaintBox1->width(), form->PaintBox1->height());
    TPixel p;
    EXPECT_TRUE(projection.Project(r.Lat(), r.Lon(), p));
    return QPoint(p.X, p.Y);
  }
  // A fix dx pixels east and dy pixels south of the view's centre (plus a
  // third of a pixel, clear of every pixel boundary).
  static TRunDtRec FixAt(int index, int dx, int dy) {
    return MakeRecord(index, kLatSpan / 2 - (dy + 1.0L / 3) * kDegPerPixel, kLonSpan / 2 + (dx + 1.0L / 3) * kDegPerPixel);
  }
};

struct DirectionCase {
  const char* name;
  int dx, dy;
};
// Named by its row, in test names and failure messages.
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class WindowLineDirectionTest : public WindowLinesTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(WindowLineDirectionTest, StartDrawnEndLeftOutPathConnected) {
  const DirectionCase c = GetParam();
  const TRunDtRec from = FixAt(0, 0, 0);
  const TRunDtRec to = FixAt(1, c.dx, c.dy);
  LoadBaseAndTarget({from, to});
  const QImage image = SurfaceImage(*form);
  const QPoint start = PixelOf(from);
  const QPoint end = PixelOf(to);
  ASSERT_EQ(end - start, QPoint(c.dx, c.dy));

  EXPECT_EQ(Hex(image.pixel(start)), Hex(kRedPx)) << "start pixel";
  EXPECT_NE(Hex(image.pixel(end)), Hex(kRedPx)) << "end pixel";
  std::set<std::pair<int, int>> red;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == kRedPx) red.insert({x, y});
  EXPECT_EQ(static_cast<int>(red.size()), std::max(std::abs(c.dx), std::abs(c.dy)));
  // From the start, each red pixel has a red 8-neighbour one step nearer
  // the end, until the one beside the end.
  QPoint at = start;
  red.erase({at.x(), at.y()});
  while (!red.empty()) {
    bool stepped = false;
    for (int oy = -1; oy <= 1 && !stepped; ++oy) {
      for (int ox = -1; ox <= 1 && !stepped; ++ox) {
        if (red.erase({at.x() + ox, at.y() + oy})) {
          at += QPoint(ox, oy);
          stepped = true;
        }
      }
    }
    ASSERT_TRUE(stepped) << "the red pixels break off at " << at.x() << "," << at.y();
  }
  EXPECT_LE(std::abs(end.x() - at.x()), 1);
  EXPECT_LE(std::abs(end.y() - at.y()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDirection, WindowLineDirectionTest,
    ::testing::Values(DirectionCase{"East", 12, 0}, DirectionCase{"West", -12, 0}, DirectionCase{"North", 0, -12},
                      DirectionCase{"South", 0, 12}, DirectionCase{"NorthEast", 9, -9},
                      DirectionCase{"NorthWest", -9, -9}, DirectionCase{"SouthWest", -9, 9},
                      DirectionCase{"SouthEast", 9, 9}, DirectionCase{"WestByNorth", -14, -5},
                      DirectionCase{"NorthByWest", -5, -14}, DirectionCase{"EastBySouth", 14, 5},
                      DirectionCase{"SouthByEast", 5, 14}, DirectionCase{"OnePixelWest", -1, 0},
                      DirectionCase{"OnePixelNorth", 0, -1}),
    [](const ::testing::TestParamInfo<DirectionCase>& info) { return std::string(info.param.name); });

TEST_F(WindowLinesTest, HairpinKeepsItsTip) {
  // Out west, back east past the start: the tip starts the way back.
  const TRunDtRec start = FixAt(0, 0, 0);
  const TRunDtRec tip = FixAt(1, -10, 0);
  const TRunDtRec back = FixAt(2, 5, 0);
  LoadBaseAndTarget({start, tip, back});
  const QImage image = SurfaceImage(*form);
  EXPECT_EQ(Hex(image.pixel(PixelOf(tip))), Hex(kRedPx)) << "the tip";
  EXPECT_EQ(Hex(image.pixel(PixelOf(start))), Hex(kRedPx));
  EXPECT_NE(Hex(image.pixel(PixelOf(back))), Hex(kRedPx)) << "the last fix";
  EXPECT_EQ(CountOf(image, kRedPx), 15);
}

// The surface rendered for a screen of two device pixels a surface pixel is
// the one-to-one picture with each pixel doubled: frame, grid, tracks and
// course pen all twice as wide.
TEST_F(WindowLinesTest, TwiceTheDevicePixelsDoubleEveryPixel) {
  LoadBaseAndTarget({FixAt(0, 0, 0), FixAt(1, 30, -7), FixAt(2, -20, 15)});
  TPaintBox* box = form->PaintBox1;
  QImage single(box->size(), QImage::Format_RGB32);
  box->render(&single);
  QImage doubled(box->size() * 2, QImage::Format_RGB32);
  doubled.setDevicePixelRatio(2);
  box->render(&doubled);
  ASSERT_EQ(CountOf(single, kRedPx) * 4, CountOf(doubled, kRedPx));
  int differing = 0;
  for (int y = 0; y < doubled.height(); ++y)
    for (int x = 0; x < doubled.width(); ++x) differing += doubled.pixel(x, y) != single.pixel(x / 2, y / 2);
  EXPECT_EQ(differing, 0);
  // The frame's left column, two device pixels wide.
  EXPECT_EQ(Hex(doubled.pixel(54, 100)), Hex(kGridPx));
  EXPECT_EQ(Hex(doubled.pixel(55, 100)), Hex(kGridPx));
  EXPECT_EQ(Hex(doubled.pixel(56, 100)), Hex(kWhitePx));
}

}  // namespace
}  // namespace velmora::testing
