// Zoom and pan in the window: the wheel, the keys, a drag, the way back to
// the fit, and what the surface then shows, read back pixel by pixel.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QKeyEvent>
#include <QWheelEvent>
#include <functional>

#include "app/image_canvas.h"
#include "form_fixture.h"
#include "test_files.h"
#include "view/map_paint.h"
#include "view/scale_bar.h"
#include "view/view_zoom.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

constexpr QRgb kScaleBarPx = 0xFF000000u | kScaleBarColor;
// The bottom-left corner the scale bar and its label take.
const QRect kBarCorner(0, 537, 220, 25);

// About 180 m by 110 m: a box base and a target inside it, 1 m west.
std::vector<TRunDtRec> Base() { return BoxRun(35.0L, 35.001L, 139.0L, 139.002L); }
std::vector<TRunDtRec> Target() { return BoxRun(35.0002L, 35.0008L, 139.0002L - 0.000011L, 139.0018L); }

// The steps in the tables below are written outside the fixture, so what
// they use is public.
class ZoomTest : public FormFileTest {
 public:
  using FormFileTest::Click;
  using FormFileTest::File;
  using FormFileTest::form;
  void LoadAll() {
    Click(form->ButtonLdBas, Q(File("base.rvx", RecordsToBytes(Base()))));
    Click(form->ButtonLdRvx, Q(File("target.rvx", RecordsToBytes(Target()))));
    Paths = {TPathRec{2, {TPathPt{35.0L, 139.0L}, TPathPt{35.001L, 139.002L}}}};
    PathCount = 1;
    form->PaintBox1->ForgetLayers();
  }
  void Settle() { QCoreApplication::processEvents(); }
  void Wheel(QPointF at, int eighths) {
    QWheelEvent wheel(at, form->PaintBox1->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->PaintBox1, &wheel);
    Settle();
  }
  void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent mouse(type, at, form->PaintBox1->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(form->PaintBox1, &mouse);
    Settle();
  }
  // A key as the keyboard delivers it to the focused control.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
    Settle();
  }
  // The fit of the surface now, and the view the window draws from it.
  TProjection FitNow() const {
    return TProjection(ViewExtent, RefLat, form->PaintBox1->width(), form->PaintBox1->height());
  }
  TProjection ViewNow() const { return ViewZoom.View(FitNow()); }
  QPoint ViewPixel(Extended lat, Extended lon) const {
    TPixel pixel;
    EXPECT_TRUE(ViewNow().Project(lat, lon, pixel));
    return QPoint(static_cast<int>(pixel.X), static_cast<int>(pixel.Y));
  }

  // The fitted picture as the paint draws it without any zoom: grid,
  // course map, base and target straight onto an image.
  QImage FittedPicture() const {
    QImage image(form->PaintBox1->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const TProjection fit = FitNow();
    TImageCanvas canvas(image);
    DrawGrid(canvas, fit.Grid());
    DrawCourse(canvas, fit, Paths);
    DrawTrackLine(canvas, fit, BaseTrack, kBaseColor);
    DrawTrackLine(canvas, fit, TargetTrack, kTargetColor);
    canvas.Flush();
    return image;
  }
  // Pixels that differ outside the scale bar's corner.
  static int Differing(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        differing += !kBarCorner.contains(x, y) && a.pixel(x, y) != b.pixel(x, y);
    return differing;
  }
  // The scale bar as shown: the run of its colour along its row from the
  // bar's left end (the label follows after a gap).
  static int BarPixels(const QImage& image) {
    int n = 0;
    while (8 + n < image.width() && image.pixel(8 + n, image.height() - 9) == kScaleBarPx) ++n;
    return n;
  }
  // Black at the pixel or one of its eight neighbours: a point is drawn
  // within a pixel of where the view puts it.
  static bool BlackNear(const QImage& image, QPoint at) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (image.valid(at + QPoint(dx, dy)) && image.pixel(at + QPoint(dx, dy)) == kBlackPx) return true;
    return false;
  }
};

TEST_F(ZoomTest, FittedViewIsThePictureWithoutZoomPlusTheScaleBar) {
  LoadAll();
  const QImage image = SurfaceImage(*form);
  const QImage expected = FittedPicture();
  ASSERT_GT(CountOf(expected, kRedPx), 100);
  ASSERT_GT(CountOf(expected, kCoursePx), 100);
  EXPECT_EQ(Differing(image, expected), 0);
  // The bar at the fit's scale, over nothing else in its corner.
  EXPECT_EQ(BarPixels(image), ScaleBarFor(FitNow().MetresPerPixel()).Length + 1);
  for (int y = kBarCorner.top(); y <= kBarCorner.bottom(); ++y)
    for (int x = kBarCorner.left(); x <= kBarCorner.right(); ++x)
      if (expected.pixel(x, y) != kWhitePx) ADD_FAILURE() << "the picture reaches the corner at " << x << "," << y;
}

// Every way back to the fit gives the fitted picture exactly.
struct BackCase {
  const char* name;
  std::function<void(ZoomTest&)> back;
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

class ZoomBack : public ZoomTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(ZoomBack, ReturnsToTheFittedPicture) {
  LoadAll();
  const QImage fitted = SurfaceImage(*form);
  Wheel(QPointF(120, 90), 120 * 5);
  Mouse(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPointF(440, 280), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPointF(440, 280), Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(ViewZoom.Zoomed());
  EXPECT_TRUE(form->ButtonFit->isEnabled());
  ASSERT_GT(Differing(SurfaceImage(*form), fitted), 100) << "the zoom showed nothing new";
  GetParam().back(*this);
  EXPECT_FALSE(ViewZoom.Zoomed());
  EXPECT_FALSE(form->ButtonFit->isEnabled());
  const QImage image = SurfaceImage(*form);
  EXPECT_EQ(Differing(image, FittedPicture()), 0);
  EXPECT_EQ(image, fitted) << "the scale bar too";
}

INSTANTIATE_TEST_SUITE_P(
    ZoomTest, ZoomBack,
    ::testing::Values(BackCase{"ButtonFit", [](ZoomTest& t) { t.form->ButtonFit->click(); t.Settle(); }},
                      BackCase{"HomeKey", [](ZoomTest& t) { t.Key(Qt::Key_Home); }},
                      BackCase{"DoubleClick",
                               [](ZoomTest& t) {
                                 t.Mouse(QEvent::MouseButtonDblClick, QPointF(300, 200), Qt::LeftButton,
                                         Qt::LeftButton);
                               }},
                      BackCase{"WheelOutPastTheFit", [](ZoomTest& t) { t.Wheel(QPointF(700, 500), -120 * 6); }},
                      BackCase{"MinusKeys",
                               [](ZoomTest& t) {
                                 for (int i = 0; i < 3; ++i) t.Key(Qt::Key_Minus);
                               }},
                      BackCase{"LoadingTheTargetAgain",
                               [](ZoomTest& t) {
                                 t.Click(t.form->ButtonLdRvx, Q(t.File("target.rvx", RecordsToBytes(Target()))));
                               }}),
    testing::RowName<BackCase>);

TEST_F(ZoomTest, WheelKeepsTheCornerUnderThePointer) {
  LoadAll();
  // The base's north-west corner, and a point on its north side 80 pixels
  // east of it.
  const QPoint corner = ViewPixel(35.001L, 139.0L);
  const QPoint east = ViewPixel(35.001L, 139.0002L);
  // The pointer on the corner's pixel's top-left point: that is where the
  // corner's ground lies.
  Wheel(QPointF(corner), 120 * 4);
  ASSERT_TRUE(ViewZoom.Zoomed());
  const QImage image = SurfaceImage(*form);
  EXPECT_TRUE(BlackNear(image, corner)) << "the corner stayed under the pointer";
  EXPECT_EQ(ViewPixel(35.001L, 139.0L).x(), corner.x());
  const QPoint eastAfter = ViewPixel(35.001L, 139.0002L);
  EXPECT_NEAR(eastAfter.x() - corner.x(), 4 * (east.x() - corner.x()), 2) << "four notches zoom four times";
  EXPECT_TRUE(BlackNear(image, eastAfter));
  EXPECT_EQ(form->ComboBox1->currentIndex(), 2) << "the wheel left the step alone";
}

// A touchpad's scroll comes in small steps that add up to the notches;
// its pinch gives the change of scale itself.
TEST_F(ZoomTest, TouchpadScrollAndPinchZoomLikeTheWheel) {
  LoadAll();
  const Extended fitScale = FitNow().MetresPerPixel();
  for (int i = 0; i < 16; ++i) Wheel(QPointF(427, 281), 15);
  EXPECT_NEAR(static_cast<double>(ViewNow().MetresPerPixel() / fitScale), 0.5, 1e-12) << "two notches in eighths";
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(427, 281),
                            QPointF(427, 281), form->PaintBox1->mapToGlobal(QPointF(427, 281)), 1.0, QPointF());
  QApplication::sendEvent(form->PaintBox1, &pinch);
  Settle();
  EXPECT_NEAR(static_cast<double>(ViewNow().MetresPerPixel() / fitScale), 0.25, 1e-12) << "a pinch opened to twice";
}

TEST_F(ZoomTest, PlusAndMinusZoomAboutTheCentre) {
  LoadAll();
  const QImage fitted = SurfaceImage(*form);
  Extended lat = 0;
  Extended lon = 0;
  FitNow().GroundAt(427, 281, lat, lon);
  const Extended fitScale = FitNow().MetresPerPixel();
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    long double scale;  // of the fit's
  } steps[] = {{"+", Qt::Key_Plus, Qt::NoModifier, 0.5L},
               {"Ctrl++", Qt::Key_Plus, Qt::ControlModifier, 0.25L},
               {"=", Qt::Key_Equal, Qt::NoModifier, 0.125L},
               {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, 0.0625L},
               {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, 0.125L},
               {"keypad -", Qt::Key_Minus, Qt::KeypadModifier, 0.25L},
               {"-", Qt::Key_Minus, Qt::NoModifier, 0.5L}};
  for (const auto& step : steps) {
    Key(step.key, step.modifiers);
    SCOPED_TRACE(step.name);
    EXPECT_NEAR(static_cast<double>(ViewNow().MetresPerPixel() / fitScale), static_cast<double>(step.scale), 1e-12);
    const QPoint centre = ViewPixel(lat, lon);
    EXPECT_NEAR(centre.x(), 427, 1);
    EXPECT_NEAR(centre.y(), 281, 1);
  }
  Key(Qt::Key_Minus);
  EXPECT_EQ(SurfaceImage(*form), fitted);
}

TEST_F(ZoomTest, DeepestZoomIsACentimetreAPixelAndTheBarSaysSo) {
  LoadAll();
  Wheel(QPointF(427, 281), 120 * 40);
  EXPECT_EQ(ViewNow().MetresPerPixel(), kFinestMetresPerPixel);
  const QImage image = SurfaceImage(*form);
  EXPECT_EQ(BarPixels(image), 101) << "1 m over 100 pixels";
  Wheel(QPointF(427, 281), 120 * 3);
  EXPECT_EQ(SurfaceImage(*form), image) << "no further in";
}

// While zoomed, ten centimetres east moves the red run ten pixels at a
// centimetre a pixel, and the black base stays where it was.
TEST_F(ZoomTest, NudgeWhileZoomedMovesTheTargetOnlyByItsPixels) {
  LoadAll();
  // The target's west side, halfway up, under the pointer.
  const Extended westLon = Target()[0].Lon();
  Wheel(QPointF(ViewPixel(35.0005L, westLon)) + QPointF(0.5, 0.5), 120 * 40);
  ASSERT_EQ(ViewNow().MetresPerPixel(), kFinestMetresPerPixel);
  const int row = ViewPixel(35.0005L, westLon).y();
  auto redColumns = [&](const QImage& image) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, row) == kRedPx) columns.push_back(x);
    return columns;
  };
  const QImage before = SurfaceImage(*form);
  const std::vector<int> redBefore = redColumns(before);
  ASSERT_EQ(redBefore.size(), 1u);
  form->ComboBox1->setCurrentIndex(0);  // 10cm
  form->SpeedButtonE->click();
  Settle();
  const QImage after = SurfaceImage(*form);
  const std::vector<int> redAfter = redColumns(after);
  ASSERT_EQ(redAfter.size(), 1u);
  EXPECT_NEAR(redAfter[0] - redBefore[0], 10, 1);
  EXPECT_EQ(CountOf(after, kBlackPx), CountOf(before, kBlackPx));
  EXPECT_TRUE(ViewZoom.Zoomed());
}

TEST_F(ZoomTest, DragPansWithAHandAndOnlyWhileZoomed) {
  LoadAll();
  const QImage fitted = SurfaceImage(*form);
  Mouse(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPointF(440, 280), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPointF(440, 280), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(SurfaceImage(*form), fitted) << "nothing to pan at the fit";

  // In twice about the base's west side, which so stays in view.
  Wheel(QPointF(ViewPixel(35.0005L, 139.0L)) + QPointF(0.5, 0.5), 240);
  const QPoint corner = ViewPixel(35.0005L, 139.0L);
  EXPECT_EQ(form->PaintBox1->cursor().shape(), Qt::OpenHandCursor);
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    Mouse(QEvent::MouseButtonPress, QPointF(400, 300), button, button);
    EXPECT_EQ(form->PaintBox1->cursor().shape(), Qt::ClosedHandCursor);
    Mouse(QEvent::MouseMove, QPointF(420, 290), Qt::NoButton, button);
    Mouse(QEvent::MouseMove, QPointF(440, 280), Qt::NoButton, button);
    Mouse(QEvent::MouseButtonRelease, QPointF(440, 280), button, Qt::NoButton);
    EXPECT_EQ(form->PaintBox1->cursor().shape(), Qt::OpenHandCursor);
  }
  const QPoint moved = ViewPixel(35.0005L, 139.0L);
  EXPECT_NEAR(moved.x() - corner.x(), 80, 1);
  EXPECT_NEAR(moved.y() - corner.y(), -40, 1);
  EXPECT_TRUE(BlackNear(SurfaceImage(*form), moved));
}

TEST_F(ZoomTest, ResizeKeepsTheCentreAndTheScale) {
  LoadAll();
  Wheel(QPointF(300, 200), 120 * 6);
  Extended lat = 0;
  Extended lon = 0;
  ViewNow().GroundAt(form->PaintBox1->width() / 2, form->PaintBox1->height() / 2, lat, lon);
  const int bar = BarPixels(SurfaceImage(*form));
  form->resize(form->size() + QSize(146, 98));
  Settle();
  const QImage image = SurfaceImage(*form);
  EXPECT_EQ(BarPixels(image), bar);
  const QPoint centre = ViewPixel(lat, lon);
  EXPECT_NEAR(centre.x(), (854 + 146) / 2, 1);
  EXPECT_NEAR(centre.y(), (562 + 98) / 2, 1);
}

TEST_F(ZoomTest, ZoomedRepaintAfterANudgeMatchesAFreshPaint) {
  LoadAll();
  Wheel(QPointF(200, 150), 120 * 12);
  form->SpeedButtonN->click();
  Settle();
  const QImage kept = SurfaceImage(*form);
  form->PaintBox1->ForgetLayers();
  form->PaintBox1->repaint();
  EXPECT_EQ(SurfaceImage(*form), kept);
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// Zoomed in, the course map's wide pen meets ends far off the image: the
// part over the image is drawn where the line runs, 5 pixels wide.
struct FarCourseCase {
  const char* name;
  std::int64_t far;
};
void PrintTo(const FarCourseCase& c, std::ostream* os) { *os << c.name; }

class FarCourseLine : public ::testing::TestWithParam<FarCourseCase> {};

TEST_P(FarCourseLine, IsDrawnWhereItCrossesTheImage) {
  QImage image(100, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TImageCanvas canvas(image);
    canvas.SetPen(TPen{kCourseColor, 5, true});
    canvas.MoveTo(TPixel{-GetParam().far, 20});
    canvas.LineTo(TPixel{50, 20});
    canvas.LineTo(TPixel{50, 20 + GetParam().far});
  }
  for (int x = 0; x <= 50; x += 5) {
    for (int y = 18; y <= 22; ++y) EXPECT_EQ(Hex(image.pixel(x, y)), Hex(kCoursePx)) << x << "," << y;
    EXPECT_EQ(Hex(image.pixel(x, 15)), Hex(kWhitePx)) << x;
  }
  for (int y = 20; y < 40; y += 3) EXPECT_EQ(Hex(image.pixel(50, y)), Hex(kCoursePx)) << y;
  EXPECT_EQ(Hex(image.pixel(70, 20)), Hex(kWhitePx));
  EXPECT_EQ(Hex(image.pixel(50, 10)), Hex(kWhitePx));
}

INSTANTIATE_TEST_SUITE_P(ZoomTest, FarCourseLine,
                         ::testing::Values(FarCourseCase{"AMillionPixels", 1'000'000},
                                           FarCourseCase{"ABillionPixels", 1'000'000'000},
                                           FarCourseCase{"BeyondThirtyTwoBits", 1'000'000'000'000}),
                         testing::RowName<FarCourseCase>);

}  // namespace
}  // namespace velmora::testing
