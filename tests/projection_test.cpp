#include "view/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "table_row.h"

namespace velmora {
namespace {

constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

// Powers of two as degree spans. At reference latitude 0 the metres per
// degree are the same on both axes (cos 0 is exactly 1), and scaling a span
// by two scales its ground size by exactly two, so extents built from these
// have side ratios of exactly 2 or 1/2 and no rounding can move a pixel.
constexpr Extended kP6 = 1.0L / 64;   // 2^-6
constexpr Extended kP7 = 1.0L / 128;  // 2^-7

// Twice as wide as high, and twice as high as wide.
constexpr TViewExtent kWide{35, 35 + kP7, 139, 139 + kP6};
constexpr TViewExtent kTall{35, 35 + kP6, 139, 139 + kP7};

TEST(GridArea, WholeCellsCentredOnTheSurface) {
  const struct {
    int w, h;
    TGridArea expected;
  } cases[] = {
      {854, 562, {800, 512, 27, 25}},
      {855, 563, {800, 512, 27, 25}},   // odd margins round down
      {865, 577, {816, 528, 24, 24}},   // exactly one more cell each way
      {1920, 1080, {1856, 1024, 32, 28}},
      {49, 49, {0, 0, 24, 24}},
      {65, 64, {16, 0, 24, 32}},
      {34, 100, {0, 48, 17, 26}},       // -15 div 16 truncates to 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const TGridArea g = GridArea(c.w, c.h);
    EXPECT_EQ(g.gw, c.expected.gw);
    EXPECT_EQ(g.gh, c.expected.gh);
    EXPECT_EQ(g.offX, c.expected.offX);
    EXPECT_EQ(g.offY, c.expected.offY);
  }
}

TEST(Projection, FitsTheExtentKeepingItsShape) {
  const struct {
    const char* name;
    TViewExtent extent;
    Extended refLat;
    int w, h;
    std::int64_t t;
    std::int32_t pxW, pxH;
    std::int64_t x0, y0;
  } cases[] = {
      {"twice as wide as high", kWide, 0, 854, 562, 400, 800, 400, 27, 81},
      {"twice as high as wide", kTall, 0, 854, 562, 1600, 256, 512, 299, 25},
      // 0.028 by 0.01 degrees: 2.8 times as wide at the equator, but only
      // 1.4 times at 60 degrees north or south, which no longer fits across.
      {"2.8 wide at the equator", {35, 35.01L, 139, 139.028L}, 0, 854, 562, 285, 800, 285, 27, 138},
      {"1.4 wide at 60 north", {35, 35.01L, 139, 139.028L}, 60, 854, 562, 571, 716, 512, 69, 25},
      {"1.4 wide at 60 south", {35, 35.01L, 139, 139.028L}, -60, 854, 562, 571, 716, 512, 69, 25},
      // 41/64 as high as wide needs 512.5 rows at full width: truncated,
      // exactly the grid's 512, which still fits across.
      {"needs exactly the grid height", {35, 35 + 41.0L / 4096, 139, 139 + kP6}, 0, 854, 562, 512, 800, 512, 27, 25},
      {"surface too narrow for a cell", kWide, 0, 40, 100, 0, 0, 0, 20, 50},
      {"surface too low for a cell", kWide, 0, 854, 60, 400, 0, 0, 427, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TProjection p(c.extent, c.refLat, c.w, c.h);
    ASSERT_TRUE(p.Valid());
    EXPECT_EQ(p.T(), c.t);
    EXPECT_EQ(p.PxW(), c.pxW);
    EXPECT_EQ(p.PxH(), c.pxH);
    EXPECT_EQ(p.X0(), c.x0);
    EXPECT_EQ(p.Y0(), c.y0);
  }
}

struct PointCase {
  const char* name;
  Extended lat, lon;
  TPixel pixel;
};

void ExpectPixels(const TProjection& p, const PointCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const PointCase& c = cases[i];
    SCOPED_TRACE(c.name);
    TPixel got{-1, -1};
    ASSERT_TRUE(p.Project(c.lat, c.lon, got));
    EXPECT_EQ(got.X, c.pixel.X);
    EXPECT_EQ(got.Y, c.pixel.Y);
  }
}

// Points of the two power-of-two extents, one row each: the wide one is
// 800 x 400 pixels at (27, 81), a pixel 2^-6/800 degrees each way; the tall
// one 256 x 512 pixels at (299, 25).
struct ExtentPointCase {
  const char* name;
  TViewExtent extent;
  Extended lat, lon;
  TPixel pixel;
};

class ProjectedPoint : public ::testing::TestWithParam<ExtentPointCase> {};

TEST_P(ProjectedPoint, LandsOnItsPixel) {
  const ExtentPointCase& c = GetParam();
  const TProjection p(c.extent, 0, 854, 562);
  TPixel got{-1, -1};
  ASSERT_TRUE(p.Project(c.lat, c.lon, got));
  EXPECT_EQ(got.X, c.pixel.X);
  EXPECT_EQ(got.Y, c.pixel.Y);
}

INSTANTIATE_TEST_SUITE_P(Projection, ProjectedPoint, ::testing::ValuesIn(std::vector<ExtentPointCase>{
      {"wide south-west corner", kWide, 35, 139, {27, 481}},
      {"wide north-east corner", kWide, 35 + kP7, 139 + kP6, {827, 81}},
      {"wide north-west corner", kWide, 35 + kP7, 139, {27, 81}},
      {"wide south-east corner", kWide, 35, 139 + kP6, {827, 481}},
      {"wide centre", kWide, 35 + kP7 / 2, 139 + kP6 / 2, {427, 281}},
      {"wide a quarter in from the south-west", kWide, 35 + kP7 / 4, 139 + kP6 / 4, {227, 381}},
      // 0.39 and 0.2 of a pixel outside truncate toward zero, onto the corner.
      {"wide just outside the south-west corner", kWide, 35 - kP7 / 2048, 139 - kP6 / 2048, {27, 481}},
      {"wide just inside the north-east corner", kWide, 35 + kP7 - kP7 / 2048, 139 + kP6 - kP6 / 2048, {826, 82}},
      // Outside points are placed, not clipped.
      {"wide half a width west", kWide, 35, 139 - kP7, {-373, 481}},
      {"wide a height above the top", kWide, 35 + 2 * kP7, 139, {27, -319}},
      {"wide far east, still 32-bit", kWide, 35, 139 + 32768, {1677721627, 481}},
      {"wide far south, still 32-bit", kWide, 35 - 32768, 139, {27, 1677722081}},

      {"tall south-west corner", kTall, 35, 139, {299, 537}},
      {"tall north-east corner", kTall, 35 + kP6, 139 + kP7, {555, 25}},
      {"tall centre", kTall, 35 + kP6 / 2, 139 + kP7 / 2, {427, 281}},
  }), testing::RowName<ExtentPointCase>);

TEST(Projection, NoPixelForUnprojectablePoints) {
  const TProjection wide(kWide, 0, 854, 562);
  const TProjection tall(kTall, 0, 854, 562);
  const struct {
    const char* name;
    const TProjection& p;
    Extended lat, lon;
  } cases[] = {
      {"NaN latitude", wide, kNaN, 139},
      {"NaN longitude", wide, 35, kNaN},
      {"infinite latitude", wide, kInf, 139},
      {"minus infinite latitude", wide, -kInf, 139},
      {"infinite longitude", wide, 35, kInf},
      {"minus infinite longitude", wide, 35, -kInf},
      {"huge latitude", wide, 1e4000L, 139},
      // 2^22 widths east: 3355443200 pixels.
      {"beyond 32 bits east", wide, 35, 139 + 65536},
      {"beyond 32 bits west", wide, 35, 139 - 65536},
      {"beyond 32 bits south", wide, 35 - 32768 * 2, 139},
      // 2147483640 pixels across, then the left margin pushes it past.
      {"past 32 bits only with the margin", tall, 35, 139 + 65535.999755859375L},
      // 2147483600 pixels down from the top of the extent, plus its bottom.
      {"past 32 bits only with the offset", wide, 35 - 41943.0390625L, 139},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPixel pixel;
    EXPECT_FALSE(c.p.Project(c.lat, c.lon, pixel)) << pixel.X << "," << pixel.Y;
  }
}

TEST(Projection, SurfaceWithoutGridCellsPutsEverythingOnOnePixel) {
  const struct {
    int w, h;
    TPixel pixel;
  } cases[] = {{34, 65, {17, 32}}, {40, 100, {20, 50}}, {64, 562, {32, 281}}};
  const PointCase points[] = {
      {"south-west", 35, 139, {}},
      {"north-east", 35 + kP7, 139 + kP6, {}},
      {"far outside", -40, 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const TProjection p(kWide, 0, c.w, c.h);
    EXPECT_EQ(p.PxW(), 0);
    EXPECT_EQ(p.PxH(), 0);
    for (const auto& point : points) {
      SCOPED_TRACE(point.name);
      TPixel got{-1, -1};
      ASSERT_TRUE(p.Project(point.lat, point.lon, got));
      EXPECT_EQ(got, c.pixel);
    }
  }
}

// 10 m in degrees of latitude, and of longitude at 35.5 degrees (mpmath).
constexpr Extended kTenMetresLat = 8.998237756619994234232925754453795448457e-5L;
constexpr Extended kTenMetresLonAt35_5 = 1.105277758958241250676104232403702843815e-4L;

TEST(Projection, SingleFixIsDrawnAtTheCentre) {
  // At (0, 0) with reference latitude 0 both axes get the same 10 m, so the
  // fit is an exact 512 x 512 square and the fix its exact centre.
  {
    const TProjection p({0, 0, 0, 0}, 0, 854, 562);
    ASSERT_TRUE(p.Valid());
    EXPECT_EQ(p.PxW(), 512);
    EXPECT_EQ(p.PxH(), 512);
    EXPECT_EQ(p.X0(), 171);
    EXPECT_EQ(p.Y0(), 25);
    TPixel got;
    ASSERT_TRUE(p.Project(0, 0, got));
    EXPECT_EQ(got, (TPixel{427, 281}));
    EXPECT_LT(std::fabs(p.DLat() / kTenMetresLat - 1), 1e-18L);
    EXPECT_EQ(p.DLat(), p.DLon());
  }
  // Elsewhere rounding in the degrees may cost the last pixel.
  {
    const TProjection p({35.5L, 35.5L, 139.5L, 139.5L}, 35.5L, 854, 562);
    ASSERT_TRUE(p.Valid());
    EXPECT_LT(std::fabs(p.DLat() / kTenMetresLat - 1), 1e-18L);
    EXPECT_LT(std::fabs(p.DLon() / kTenMetresLonAt35_5 - 1), 1e-17L);
    EXPECT_NEAR(p.PxW(), 512, 1);
    EXPECT_EQ(p.PxH(), 512);
    TPixel got;
    ASSERT_TRUE(p.Project(35.5L, 139.5L, got));
    EXPECT_NEAR(got.X, 427, 1);
    EXPECT_NEAR(got.Y, 281, 1);
  }
}

TEST(Projection, RunAlongAMeridianIsOneColumnInTheMiddle) {
  // 2^-7 degrees (868 m) high and 10 m wide: 512 high, 10/868 * 512 = 5.9,
  // so 5 wide at x0 = (800 - 5) div 2 + 27 = 424, and the middle column is
  // 424 + 2 whether the half-width rounds a hair up or down.
  const TProjection p({35, 35 + kP7, 139.5L, 139.5L}, 35.5L, 854, 562);
  ASSERT_TRUE(p.Valid());
  EXPECT_EQ(p.PxW(), 5);
  EXPECT_EQ(p.PxH(), 512);
  EXPECT_EQ(p.X0(), 424);
  const PointCase cases[] = {
      {"south end", 35, 139.5L, {426, 537}},
      {"middle", 35 + kP7 / 2, 139.5L, {426, 281}},
      {"north end", 35 + kP7, 139.5L, {426, 25}},
  };
  ExpectPixels(p, cases, std::size(cases));
}

TEST(Projection, RunAlongAParallelIsOneRowInTheMiddle) {
  // 2^-7 degrees (868 m) wide and 10 m high: 800 wide, 10/868 * 800 = 9.2,
  // so 9 high at y0 = (512 - 9) div 2 + 25 = 276; the middle row is 285 - 4.
  const TProjection p({35.5L, 35.5L, 139, 139 + kP7}, 0, 854, 562);
  ASSERT_TRUE(p.Valid());
  EXPECT_EQ(p.PxW(), 800);
  EXPECT_EQ(p.PxH(), 9);
  EXPECT_EQ(p.Y0(), 276);
  const PointCase cases[] = {
      {"west end", 35.5L, 139, {27, 281}},
      {"middle", 35.5L, 139 + kP7 / 2, {427, 281}},
      {"east end", 35.5L, 139 + kP7, {827, 281}},
  };
  ExpectPixels(p, cases, std::size(cases));
}

TEST(Projection, ExtentWithoutAShapeProjectsNothing) {
  const struct {
    const char* name;
    TViewExtent extent;
    Extended refLat;
  } cases[] = {
      {"NaN south edge", {kNaN, 35 + kP7, 139, 139 + kP6}, 0},
      {"NaN east edge", {35, 35 + kP7, 139, kNaN}, 0},
      {"all edges NaN", {kNaN, kNaN, kNaN, kNaN}, 0},
      {"NaN reference latitude", kWide, kNaN},
      {"infinite reference latitude", kWide, kInf},
      {"single fix with a NaN reference latitude", {35, 35, 139, 139}, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TProjection p(c.extent, c.refLat, 854, 562);
    EXPECT_FALSE(p.Valid());
    TPixel pixel;
    EXPECT_FALSE(p.Project(35, 139, pixel));
    EXPECT_FALSE(p.Project(35 + kP7 / 2, 139 + kP6 / 2, pixel));
  }
}

TEST(Projection, ExtentWithAnInfiniteSideIsNotValid) {
  // One side infinite, the other finite: the ratio of the sides is infinite
  // (or zero), so no scale-true fit exists.
  const struct {
    const char* name;
    TViewExtent extent;
  } cases[] = {
      {"infinite north edge", {35, kInf, 139, 139 + kP6}},
      {"infinite east edge", {35, 35 + kP7, 139, kInf}},
      {"minus infinite west edge", {35, 35 + kP7, -kInf, 139 + kP6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TProjection p(c.extent, 0, 854, 562);
    EXPECT_FALSE(p.Valid());
    TPixel pixel{-1, -1};
    EXPECT_FALSE(p.Project(35, 139 + kP6 / 2, pixel)) << pixel.X << "," << pixel.Y;
  }
}

}  // namespace
}  // namespace velmora
