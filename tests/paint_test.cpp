// The picture itself: grid, course map, base and target drawn onto the real
// surface and onto a QImage, read back pixel by pixel.
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <functional>
#include <limits>

#include "app/image_canvas.h"
#include "form_fixture.h"
#include "test_files.h"
#include "view/projection.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

class PaintTest : public FormTest {
 protected:
  ScratchDir dir;

  void LoadBase(const std::vector<TRunDtRec>& records) {
    const std::string path = dir.File("base.rvx");
    WriteBytes(path, RecordsToBytes(records));
    Click(form->ButtonLdBas, Q(path));
    ASSERT_TRUE(BaseLoaded);
  }
  void LoadTarget(const std::vector<TRunDtRec>& records) {
    const std::string path = dir.File("target.rvx");
    WriteBytes(path, RecordsToBytes(records));
    Click(form->ButtonLdRvx, Q(path));
    ASSERT_TRUE(TargetLoaded);
  }
  static void SetCourse(TPaths paths) {
    Paths = std::move(paths);
    PathCount = static_cast<std::int64_t>(Paths.size());
  }
};

TEST_F(PaintTest, NothingLoadedShowsTheGridOnWhite) {
  ASSERT_EQ(form->PaintBox1->size(), QSize(854, 562));
  const QImage image = SurfaceImage(*form);
  // Grid area 800 x 512 at (27, 25): a frame just inside it, lines every 16
  // pixels that stop one pixel short of their end.
  const struct {
    int x, y;
    QRgb expected;
  } pixels[] = {
      {27, 25, kGridPx},   {826, 25, kGridPx},  {27, 536, kGridPx},  {826, 536, kGridPx},
      {26, 25, kWhitePx},  {827, 30, kWhitePx}, {30, 537, kWhitePx}, {30, 24, kWhitePx},
      {43, 300, kGridPx},  {811, 300, kGridPx}, {300, 41, kGridPx},  {300, 521, kGridPx},
      {44, 300, kWhitePx}, {35, 33, kWhitePx},  {43, 537, kWhitePx}, {827, 41, kWhitePx},
  };
  for (const auto& p : pixels) {
    SCOPED_TRACE(::testing::Message() << "(" << p.x << "," << p.y << ")");
    EXPECT_EQ(Hex(image.pixel(p.x, p.y)), Hex(p.expected));
  }
  EXPECT_EQ(CountOf(image, kWhitePx) + CountOf(image, kGridPx), image.width() * image.height());
}

TEST_F(PaintTest, LayersStackCourseBaseTargetOverTheGrid) {
  LoadBase(BoxRun(35.0L, 35.001L, 139.0L, 139.002L));
  // The course runs along the base's southern side.
  SetCourse({TPathRec{2, {TPathPt{35.0L, 139.0L}, TPathPt{35.0L, 139.002L}}}});
  // The target: the base moved a quarter east and half north. Its centre is
  // on the base box's northern edge, so the view stays the base's box.
  LoadTarget(BoxRun(35.0005L, 35.0015L, 139.0005L, 139.0025L));
  const QImage image = SurfaceImage(*form);
  EXPECT_EQ(ViewExtent.ViewMaxLat, 35.001L);
  EXPECT_EQ(ViewExtent.ViewMaxLon, 139.002L);

  const QPoint south = PixelOf(35.0L, 139.0013L);
  EXPECT_EQ(Hex(image.pixel(south)), Hex(kBlackPx)) << "base over course";
  for (int dy : {-2, -1, 1, 2}) EXPECT_EQ(Hex(image.pixel(south + QPoint(0, dy))), Hex(kCoursePx)) << dy;
  for (int dy : {-4, 4}) {
    const QRgb beyond = image.pixel(south + QPoint(0, dy));
    EXPECT_TRUE(beyond == kWhitePx || beyond == kGridPx) << dy << " " << Hex(beyond);
  }
  // The course covers the grid lines it crosses.
  const int gridX = 27 + 16 * ((south.x() - 27) / 16);
  EXPECT_EQ(Hex(image.pixel(gridX, south.y() - 2)), Hex(kCoursePx));

  // The target's western side crosses the base's northern side: red on top.
  const QPoint crossing = PixelOf(35.001L, 139.0005L);
  EXPECT_EQ(Hex(image.pixel(crossing)), Hex(kRedPx));
  EXPECT_EQ(Hex(image.pixel(PixelOf(35.001L, 139.0002L))), Hex(kBlackPx));
  EXPECT_EQ(Hex(image.pixel(PixelOf(35.0008L, 139.0005L))), Hex(kRedPx));
}

TEST_F(PaintTest, CourseIsDrawnOnlyWithTheBase) {
  SetCourse({TPathRec{3, {TPathPt{35.0L, 139.0L}, TPathPt{35.001L, 139.001L}, TPathPt{35.0L, 139.002L}}}});
  LoadTarget(BoxRun(35.0L, 35.001L, 139.0L, 139.002L));
  QImage image = SurfaceImage(*form);
  EXPECT_EQ(CountOf(image, kCoursePx), 0);
  EXPECT_GT(CountOf(image, kRedPx), 0);

  LoadBase(BoxRun(35.0L, 35.001L, 139.0L, 139.002L));
  image = SurfaceImage(*form);
  EXPECT_GT(CountOf(image, kCoursePx), 500);
}

// What the window itself holds once painted (its backing store, as the
// screen gives it), where the surface is written straight into it, and
// where only a part is exposed: the surface's picture at the box's place.
TEST_F(PaintTest, TheWindowHoldsTheSurfacesPicture) {
  LoadBase(BoxRun(35.0L, 35.001L, 139.0L, 139.002L));
  SetCourse({TPathRec{2, {TPathPt{35.0L, 139.0L}, TPathPt{35.001L, 139.002L}}}});
  LoadTarget(BoxRun(35.0005L, 35.0015L, 139.0005L, 139.0025L));
  const QRect box(form->PaintBox1->mapTo(form.get(), QPoint(0, 0)), form->PaintBox1->size());
  ASSERT_GT(box.top(), 0) << "the box must sit below the window's top for its place to count";
  auto shown = [&] {
    return form->screen()->grabWindow(form->winId()).toImage().copy(box).convertToFormat(QImage::Format_RGB32);
  };
  form->PaintBox1->repaint();
  const QImage whole = SurfaceImage(*form);
  EXPECT_GT(CountOf(whole, kRedPx), 0);
  EXPECT_EQ(shown(), whole);

  // A part repainted after the target moved: that part shows the new
  // picture, and the rest of the window still the old one.
  form->SpeedButtonE->click();
  const QRect part(40, 30, 300, 200);
  form->PaintBox1->repaint(part);
  const QImage moved = SurfaceImage(*form);
  ASSERT_NE(moved.copy(part), whole.copy(part));
  QImage expected = whole;
  QPainter(&expected).drawImage(part.topLeft(), moved.copy(part));
  EXPECT_EQ(shown(), expected);
}

TEST_F(PaintTest, ResizingRefitsGridAndTracks) {
  LoadBase(BoxRun(35.0L, 35.001L, 139.0L, 139.002L));
  // Surface 600 x 400, whatever rows sit around it: grid 544 x 336 at (28, 32).
  form->resize(600, 400 + form->height() - form->PaintBox1->height());
  const QImage image = SurfaceImage(*form);
  ASSERT_EQ(image.size(), QSize(600, 400));
  EXPECT_EQ(Hex(image.pixel(28, 32)), Hex(kGridPx));
  EXPECT_EQ(Hex(image.pixel(571, 367)), Hex(kGridPx));
  EXPECT_EQ(Hex(image.pixel(572, 367)), Hex(kWhitePx));
  // The base's box spans the new grid's full width.
  EXPECT_EQ(Hex(image.pixel(PixelOf(35.0L, 139.0001L))), Hex(kBlackPx));
  EXPECT_EQ(PixelOf(35.0L, 139.0L).x(), 28);
  EXPECT_EQ(PixelOf(35.0L, 139.002L).x(), 28 + 544);
}

TEST_F(PaintTest, UnprojectablePointsLiftThePenAndReportNothing) {
  std::vector<TRunDtRec> records = BoxRun(35.0L, 35.001L, 139.0L, 139.002L);
  std::vector<TRunDtRec> target = BoxRun(35.0002L, 35.0008L, 139.0002L, 139.0018L);
  // NaNs never enter the bounds, so the view stays the base's box.
  target[10].SetLat(std::numeric_limits<Extended>::quiet_NaN());
  target[70].SetLon(std::numeric_limits<Extended>::quiet_NaN());
  target[120].SetLat(std::numeric_limits<Extended>::quiet_NaN());
  target[120].SetLon(std::numeric_limits<Extended>::quiet_NaN());
  LoadBase(records);
  LoadTarget(target);
  const QImage image = SurfaceImage(*form);
  EXPECT_TRUE(desktop.errors.isEmpty());
  EXPECT_EQ(ViewExtent.ViewMaxLon, 139.002L);
  // Both sides of each gap are still drawn, and no line crosses it.
  EXPECT_EQ(Hex(image.pixel(PixelOf(35.0002L, 139.0003L))), Hex(kRedPx));
  EXPECT_EQ(Hex(image.pixel(PixelOf(35.0002L, 139.0010L))), Hex(kRedPx));
  EXPECT_EQ(Hex(image.pixel(PixelOf(35.0008L, 139.0010L))), Hex(kRedPx));
  EXPECT_EQ(Hex(image.pixel(PixelOf(35.0005L, 139.0018L))), Hex(kRedPx));
  // Fixes 9 and 11 lie about 25 pixels apart on the southern side; with
  // fix 10 unprojectable nothing joins them.
  const Extended lon9 = target[9].Lon();
  const Extended lon11 = target[11].Lon();
  EXPECT_NE(Hex(image.pixel(PixelOf(35.0002L, (lon9 + lon11) / 2))), Hex(kRedPx));
}

TEST_F(PaintTest, OneFixBaseIsDrawnAtTheCentre) {
  LoadBase({MakeRecord(0, 35.0L, 139.0L)});
  // A one-fix target beside it: only a move, no visible line.
  LoadTarget({MakeRecord(0, 35.0L, 139.0L), MakeRecord(1, 35.0L, 139.0L)});
  const QImage image = SurfaceImage(*form);
  const QPoint centre = PixelOf(35.0L, 139.0L);
  EXPECT_NEAR(centre.x(), 27 + 400, 2);
  EXPECT_NEAR(centre.y(), 25 + 256, 2);
  EXPECT_EQ(CountOf(image, kBlackPx) + CountOf(image, kRedPx), 0);
}

// The canvas alone, on a small image.
class ImageCanvasTest : public ::testing::Test {
 protected:
  QImage image{40, 20, QImage::Format_RGB32};
  void SetUp() override { image.fill(Qt::white); }
  // Draws onto the image; the canvas is done when this returns.
  void Draw(const std::function<void(TImageCanvas&)>& steps) {
    TImageCanvas canvas(image);
    steps(canvas);
  }
};

TEST_F(ImageCanvasTest, LineToLeavesOutItsEndPixel) {
  Draw([](TImageCanvas& canvas) {
    canvas.SetPen(TPen{kBaseColor, 1, false});
    canvas.MoveTo(TPixel{1, 1});
    canvas.LineTo(TPixel{6, 1});
    canvas.LineTo(TPixel{6, 5});
    canvas.MoveTo(TPixel{10, 10});
    canvas.LineTo(TPixel{14, 14});
  });
  for (int x = 1; x <= 6; ++x) EXPECT_EQ(Hex(image.pixel(x, 1)), Hex(kBlackPx)) << x;
  for (int y = 2; y <= 4; ++y) EXPECT_EQ(Hex(image.pixel(6, y)), Hex(kBlackPx)) << y;
  EXPECT_EQ(Hex(image.pixel(6, 5)), Hex(kWhitePx));
  EXPECT_EQ(Hex(image.pixel(7, 1)), Hex(kWhitePx));
  EXPECT_EQ(Hex(image.pixel(0, 1)), Hex(kWhitePx));
  for (int i = 10; i <= 13; ++i) EXPECT_EQ(Hex(image.pixel(i, i)), Hex(kBlackPx)) << i;
  EXPECT_EQ(Hex(image.pixel(14, 14)), Hex(kWhitePx));
  EXPECT_EQ(CountOf(image, kBlackPx), 6 + 3 + 4) << "the move draws nothing";
}

TEST_F(ImageCanvasTest, FrameRectBordersJustInside) {
  Draw([](TImageCanvas& canvas) { canvas.FrameRect(2, 3, 8, 7, kGridColor); });
  for (int x = 0; x < 12; ++x) {
    for (int y = 0; y < 10; ++y) {
      const bool border = (x >= 2 && x <= 7 && (y == 3 || y == 6)) || (y >= 3 && y <= 6 && (x == 2 || x == 7));
      EXPECT_EQ(Hex(image.pixel(x, y)), Hex(border ? kGridPx : kWhitePx)) << x << "," << y;
    }
  }
}

TEST_F(ImageCanvasTest, WidePenHasRoundEnds) {
  Draw([](TImageCanvas& canvas) {
    canvas.SetPen(TPen{kCourseColor, 5, true});
    canvas.MoveTo(TPixel{10, 10});
    canvas.LineTo(TPixel{20, 10});
  });
  for (int y = 8; y <= 12; ++y) EXPECT_EQ(Hex(image.pixel(15, y)), Hex(kCoursePx)) << y;
  EXPECT_EQ(Hex(image.pixel(15, 14)), Hex(kWhitePx));
  // Round ends reach past both end points, but not into the corners.
  EXPECT_EQ(Hex(image.pixel(21, 10)), Hex(kCoursePx));
  EXPECT_EQ(Hex(image.pixel(9, 10)), Hex(kCoursePx));
  EXPECT_EQ(Hex(image.pixel(22, 12)), Hex(kWhitePx));
}

// Long lines are drawn in pieces; the seams must not drop a pixel.
TEST(ImageCanvasLongLine, NoGapAtThePieceSeams) {
  const int n = 140000;
  QImage image(n + 2, 2, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TImageCanvas canvas(image);
    canvas.SetPen(TPen{kTargetColor, 1, false});
    canvas.MoveTo(TPixel{0, 0});
    for (int x = 1; x <= n; ++x) canvas.LineTo(TPixel{x, 0});
  }
  int gaps = 0;
  for (int x = 0; x < n; ++x) gaps += image.pixel(x, 0) != kRedPx;
  EXPECT_EQ(gaps, 0);
  EXPECT_EQ(Hex(image.pixel(n, 0)), Hex(kWhitePx));
}

}  // namespace
}  // namespace velmora::testing
