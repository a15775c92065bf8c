// Zoom and pan of the view, without a window: the ground stays where the
// user put it, the limits hold and the way back to the fit is exact.
#include "view/view_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/ground.h"
#include "table_row.h"
#include "view/scale_bar.h"

namespace velmora {
namespace {

// About 2 km east-west and 1.1 km north-south at 35 degrees north.
constexpr TViewExtent kExtent{35.0L, 35.01L, 139.0L, 139.022L};
constexpr Extended kRefLat = 35.0L;

TProjection Fit(int width = 854, int height = 562, const TViewExtent& extent = kExtent) {
  return TProjection(extent, kRefLat, width, height);
}

// Where a ground point is drawn, and whether it has a pixel at all.
TPixel PixelOf(const TProjection& view, Extended lat, Extended lon) {
  TPixel pixel{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};
  EXPECT_TRUE(view.Project(lat, lon, pixel)) << "no pixel for " << static_cast<double>(lat) << ","
                                             << static_cast<double>(lon);
  return pixel;
}

// The ground point at a surface position is drawn in the pixel there, or
// at most one off (the view's corner lies on whole pixels).
void ExpectUnder(const TProjection& view, Extended lat, Extended lon, long double x, long double y) {
  const TPixel pixel = PixelOf(view, lat, lon);
  EXPECT_LE(std::abs(pixel.X - static_cast<std::int64_t>(std::floor(x))), 1) << pixel.X << " for x " << x;
  EXPECT_LE(std::abs(pixel.Y - static_cast<std::int64_t>(std::floor(y))), 1) << pixel.Y << " for y " << y;
}

struct ZoomAboutCase {
  const char* name;
  long double factor;
  int steps;
  long double x, y;
};

class ZoomAbout : public ::testing::TestWithParam<ZoomAboutCase> {};

TEST_P(ZoomAbout, KeepsTheGroundPointUnderThePointer) {
  const ZoomAboutCase& c = GetParam();
  const TProjection fit = Fit();
  Extended lat = 0;
  Extended lon = 0;
  fit.GroundAt(c.x, c.y, lat, lon);
  TViewZoom zoom;
  for (int i = 0; i < c.steps; ++i) {
    zoom.ZoomAbout(fit, c.factor, c.x, c.y);
    SCOPED_TRACE(::testing::Message() << "after step " << i + 1);
    ExpectUnder(zoom.View(fit), lat, lon, c.x, c.y);
  }
  ASSERT_TRUE(zoom.Zoomed());
  const long double expected = std::max<long double>(fit.MetresPerPixel() / std::pow(c.factor, c.steps), 0.01L);
  EXPECT_NEAR(static_cast<double>(zoom.View(fit).MetresPerPixel() / expected), 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    ViewZoom, ZoomAbout,
    ::testing::Values(ZoomAboutCase{"TwiceAtTheCentre", 2, 1, 427, 281},
                      ZoomAboutCase{"WheelNotchesNearTheSouthWestCorner", std::sqrt(2.0L), 10, 40.5L, 530.25L},
                      ZoomAboutCase{"DownToTheCentimetreAtTheNorthEast", 3, 8, 820.75L, 30.5L},
                      ZoomAboutCase{"PastTheLimitStopsAtIt", 10, 6, 300, 400},
                      ZoomAboutCase{"OverTheMarginOutsideTheExtent", 1.5L, 5, 5, 550}),
    testing::RowName<ZoomAboutCase>);

TEST(ViewZoom, InThenOutReturnsTheFitExactly) {
  const TProjection fit = Fit();
  const struct {
    long double factor, x, y;
  } steps[] = {{std::sqrt(2.0L), 100, 100}, {std::sqrt(2.0L), 700, 300}, {3, 427, 281}, {1.1L, 13, 555}};
  TViewZoom zoom;
  for (const auto& s : steps) zoom.ZoomAbout(fit, s.factor, s.x, s.y);
  ASSERT_TRUE(zoom.Zoomed());
  // Out by the same factors, about other points.
  for (const auto& s : steps) {
    EXPECT_TRUE(zoom.Zoomed());
    zoom.ZoomAbout(fit, 1 / s.factor, s.y, s.x);
  }
  EXPECT_FALSE(zoom.Zoomed());
  EXPECT_TRUE(zoom.View(fit).SameMapping(fit));
  EXPECT_FALSE(zoom.View(fit).Zoomed());
}

TEST(ViewZoom, NeverOutBeyondTheFitNorInBeyondACentimetre) {
  const TProjection fit = Fit();
  TViewZoom zoom;
  zoom.ZoomAbout(fit, 0.5L, 427, 281);
  EXPECT_FALSE(zoom.Zoomed()) << "out from the fit";
  zoom.ZoomAbout(fit, 1e9L, 427, 281);
  EXPECT_EQ(zoom.View(fit).MetresPerPixel(), kFinestMetresPerPixel);
  zoom.ZoomAbout(fit, 2, 100, 100);
  EXPECT_EQ(zoom.View(fit).MetresPerPixel(), kFinestMetresPerPixel) << "in past the limit";
  zoom.ZoomAbout(fit, 1e-9L, 427, 281);
  EXPECT_FALSE(zoom.Zoomed()) << "far out lands on the fit";
  EXPECT_TRUE(zoom.View(fit).SameMapping(fit));
}

TEST(ViewZoom, NothingWhereTheFitHasNoArea) {
  // Too small a surface for one grid cell across: every point on one pixel.
  const TProjection fit = Fit(40, 100);
  ASSERT_EQ(fit.PxW(), 0);
  TViewZoom zoom;
  zoom.ZoomAbout(fit, 2, 20, 50);
  EXPECT_FALSE(zoom.Zoomed());
  // Nothing loaded: the empty extent.
  const TProjection empty(TViewExtent{}, 0, 854, 562);
  zoom.ZoomAbout(empty, 2, 20, 50);
  EXPECT_FALSE(zoom.Zoomed());
}

// A move of the target by a step is that many pixels on the screen.
struct StepCase {
  const char* name;
  Extended metresPerPixel;
  Extended stepMetres;
  std::int64_t pixels;
};

class StepOnScreen : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepOnScreen, EastAndNorthMoveByTheExpectedPixels) {
  const StepCase& c = GetParam();
  const TProjection fit = Fit();
  TViewZoom zoom;
  zoom.ZoomAbout(fit, fit.MetresPerPixel() / c.metresPerPixel, 427, 281);
  const TProjection view = zoom.View(fit);
  ASSERT_NEAR(static_cast<double>(view.MetresPerPixel()), static_cast<double>(c.metresPerPixel), 1e-15);
  Extended lat = 0;
  Extended lon = 0;
  view.GroundAt(427.5L, 281.5L, lat, lon);
  const TPixel here = PixelOf(view, lat, lon);
  const TPixel east = PixelOf(view, lat, lon + LonDegreesOf(lat, c.stepMetres));
  const TPixel north = PixelOf(view, lat + LatDegreesOf(c.stepMetres), lon);
  EXPECT_NEAR(east.X - here.X, c.pixels, 1);
  EXPECT_EQ(east.Y, here.Y);
  EXPECT_NEAR(here.Y - north.Y, c.pixels, 1);
  EXPECT_EQ(north.X, here.X);
}

INSTANTIATE_TEST_SUITE_P(ViewZoom, StepOnScreen,
                         ::testing::Values(StepCase{"TenCentimetresAtTheFinest", 0.01L, 0.1L, 10},
                                           StepCase{"TenCentimetresAtThreeCentimetres", 0.03L, 0.1L, 3},
                                           StepCase{"ThirtyMetresAtFiftyCentimetres", 0.5L, 30, 60}),
                         testing::RowName<StepCase>);

TEST(ViewZoom, DragMovesThePictureWithThePointer) {
  const TProjection fit = Fit();
  TViewZoom zoom;
  zoom.PanBy(fit, 30, 30, kExtent);
  EXPECT_FALSE(zoom.Zoomed()) << "the fit shows everything already";
  zoom.ZoomAbout(fit, 20, 427, 281);
  Extended lat = 0;
  Extended lon = 0;
  zoom.View(fit).GroundAt(200.5L, 100.5L, lat, lon);
  zoom.PanBy(fit, 37, -21, kExtent);
  ExpectUnder(zoom.View(fit), lat, lon, 237.5L, 79.5L);
  zoom.PanBy(fit, -37, 21, kExtent);
  ExpectUnder(zoom.View(fit), lat, lon, 200.5L, 100.5L);
}

TEST(ViewZoom, DragKeepsTheCentreWithinReach) {
  const TProjection fit = Fit();
  TViewZoom zoom;
  zoom.ZoomAbout(fit, 100, 427, 281);
  // A target sticking out east of the extent is within reach too.
  TViewExtent reach = kExtent;
  reach.ViewMaxLon = 139.03L;
  zoom.PanBy(fit, -1e9L, -1e9L, reach);
  Extended lat = 0;
  Extended lon = 0;
  zoom.View(fit).GroundAt(427, 281, lat, lon);
  EXPECT_NEAR(static_cast<double>(lon), 139.03, 1e-6);
  EXPECT_NEAR(static_cast<double>(lat), 35.0, 1e-6) << "dragged up, the south edge comes to the centre";
  zoom.PanBy(fit, 1e9L, 1e9L, reach);
  zoom.View(fit).GroundAt(427, 281, lat, lon);
  EXPECT_NEAR(static_cast<double>(lon), 139.0, 1e-6);
  EXPECT_NEAR(static_cast<double>(lat), 35.01, 1e-6);
}

// The view stays on its ground when the fit under it changes: a target
// moved out of the base's box widens the extent; a resized window changes
// the surface around the same centre.
struct AnchorCase {
  const char* name;
  TViewExtent extent;
  int width, height;
};

class ZoomAnchor : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(ZoomAnchor, KeepsScaleAndTheCentresGround) {
  const AnchorCase& c = GetParam();
  const TProjection before = Fit();
  TViewZoom zoom;
  zoom.ZoomAbout(before, 40, 300, 200);
  const TProjection viewBefore = zoom.View(before);
  const TProjection viewAfter = zoom.View(Fit(c.width, c.height, c.extent));
  ASSERT_TRUE(viewAfter.Zoomed());
  EXPECT_EQ(viewAfter.MetresPerPixel(), viewBefore.MetresPerPixel());
  Extended lat = 0;
  Extended lon = 0;
  viewBefore.GroundAt(427, 281, lat, lon);
  ExpectUnder(viewAfter, lat, lon, c.width / 2, c.height / 2);
  // And a point 200 pixels from it is still 200 pixels from it.
  viewBefore.GroundAt(627.5L, 81.5L, lat, lon);
  ExpectUnder(viewAfter, lat, lon, c.width / 2 + 200.5L, c.height / 2 - 199.5L);
}

INSTANTIATE_TEST_SUITE_P(ViewZoom, ZoomAnchor,
                         ::testing::Values(AnchorCase{"SameFit", kExtent, 854, 562},
                                           AnchorCase{"ExtentWidenedNorthAndEast",
                                                      TViewExtent{35.0L, 35.03L, 139.0L, 139.05L}, 854, 562},
                                           AnchorCase{"WindowLarger", kExtent, 1254, 862},
                                           AnchorCase{"WindowSmallerOddSize", kExtent, 501, 333}),
                         testing::RowName<AnchorCase>);

// Zoomed in, points a long way off keep their pixels beyond the 32-bit
// range, and the double-arithmetic path agrees with the 80-bit formula.
TEST(ZoomedProjection, FarPointsHavePixelsBeyondThirtyTwoBits) {
  const TProjection fit = Fit();
  TViewZoom zoom;
  zoom.ZoomAbout(fit, 1e9L, 427, 281);
  const TProjection view = zoom.View(fit);
  // 25 degrees north: about 2,800 km, 2.8e8 pixels.
  TPixel north{};
  ASSERT_TRUE(view.Project(60, 139.011L, north));
  const double pixelsPerDegree = static_cast<double>(1 / LatDegreesOf(1) / kFinestMetresPerPixel);
  EXPECT_NEAR(static_cast<double>(281 - north.Y), (60 - 35.005) * pixelsPerDegree, 2e5);
  // A coordinate off the earth, as a damaged record may hold one.
  TPixel far{};
  ASSERT_TRUE(view.Project(-250, -170, far));
  EXPECT_LT(far.X, std::numeric_limits<std::int32_t>::min());
  EXPECT_GT(far.Y, std::numeric_limits<std::int32_t>::max());
  TPixel none{};
  EXPECT_FALSE(fit.Project(-60, 19 - 360000, none)) << "the fit keeps its 32-bit pixels";
}

TEST(ZoomedProjection, FastPathAgreesWithTheExactFormula) {
  std::mt19937_64 random(14);
  std::uniform_real_distribution<double> scale(-2, 3);  // 1 cm to 10 m a pixel, log-uniform
  std::uniform_real_distribution<double> offset(-1, 1);
  const TProjection fit = Fit();
  int compared = 0;
  for (int view = 0; view < 40; ++view) {
    TViewZoom zoom;
    zoom.ZoomAbout(fit, fit.MetresPerPixel() / std::pow(10.0L, scale(random)), 100 + 600 * (offset(random) + 1) / 2,
                   281);
    const TProjection zoomed = zoom.View(fit);
    for (int i = 0; i < 2000; ++i) {
      // Near the view and, a tenth of the time, thousands of km away.
      const long double spread = i % 10 ? 0.02L : 50;
      const Extended lat = 35.005L + spread * offset(random);
      const Extended lon = 139.011L + spread * offset(random);
      TPixel fast{};
      TPixel exact{};
      const bool hasFast = zoomed.Project(lat, lon, fast);
      ASSERT_EQ(hasFast, zoomed.ProjectExact(lat, lon, exact));
      if (hasFast) {
        ASSERT_EQ(fast, exact) << static_cast<double>(lat) << "," << static_cast<double>(lon);
      }
      compared += hasFast;
    }
  }
  EXPECT_GT(compared, 70000);
}

struct ScaleBarCase {
  const char* name;
  Extended metresPerPixel;
  int length;
  const char* label;
};

class ScaleBarAt : public ::testing::TestWithParam<ScaleBarCase> {};

TEST_P(ScaleBarAt, ShowsARoundLengthAndItsPixels) {
  const ScaleBarCase& c = GetParam();
  const TScaleBar bar = ScaleBarFor(c.metresPerPixel);
  EXPECT_TRUE(bar.Shown);
  EXPECT_EQ(bar.Length, c.length);
  EXPECT_EQ(bar.Label, c.label);
}

INSTANTIATE_TEST_SUITE_P(ScaleBar, ScaleBarAt,
                         ::testing::Values(ScaleBarCase{"TheFinest", 0.01L, 100, "1 m"},
                                           ScaleBarCase{"ThreeCentimetres", 0.03L, 67, "2 m"},
                                           ScaleBarCase{"DesignedWindowOverTheExamples", 0.65L, 77, "50 m"},
                                           ScaleBarCase{"FiveCentimetresAPixelAsCentimetres", 0.004L, 125, "50 cm"},
                                           ScaleBarCase{"TenCentimetres", 0.001L, 100, "10 cm"},
                                           ScaleBarCase{"HalfAKilometre", 3.4L, 147, "500 m"},
                                           ScaleBarCase{"Kilometres", 10, 100, "1 km"},
                                           ScaleBarCase{"ThousandsOfKilometres", 40000, 125, "5000 km"}),
                         testing::RowName<ScaleBarCase>);

TEST(ScaleBar, EveryScaleGetsSixtyToOneHundredFiftyPixelsOfARoundLength) {
  for (long double exponent = -3; exponent < 5; exponent += 0.0037L) {
    const long double metresPerPixel = std::pow(10.0L, exponent);
    const TScaleBar bar = ScaleBarFor(metresPerPixel);
    SCOPED_TRACE(::testing::Message() << static_cast<double>(metresPerPixel) << " m a pixel: " << bar.Label);
    ASSERT_TRUE(bar.Shown);
    EXPECT_GE(bar.Length, 60);
    EXPECT_LE(bar.Length, 150);
    // The label's number is 1, 2 or 5 times a power of ten, and the bar
    // that many metres long.
    const long long number = std::stoll(bar.Label);
    long long mantissa = number;
    while (mantissa % 10 == 0) mantissa /= 10;
    EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5);
    const std::string unit = bar.Label.substr(bar.Label.find(' ') + 1);
    const long double unitMetres = unit == "km" ? 1000 : unit == "m" ? 1 : unit == "cm" ? 0.01L : 0.001L;
    EXPECT_LE(std::abs(number * unitMetres / metresPerPixel - bar.Length), 0.5L);
  }
}

TEST(ScaleBar, NotShownWithoutAScale) {
  for (const Extended m : {Extended{0}, Extended{-1}, std::numeric_limits<Extended>::infinity(),
                           std::numeric_limits<Extended>::quiet_NaN()}) {
    EXPECT_FALSE(ScaleBarFor(m).Shown) << static_cast<double>(m);
  }
}

}  // namespace
}  // namespace velmora
