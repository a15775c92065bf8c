#include "align/align.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdint>
#include <string>

#include "common/ground.h"
#include "driven_run.h"
#include "table_row.h"

namespace velmora {
namespace {

using testing::Course;
using testing::Drive;

struct PairCase {
  const char* name;
  Course course;
  double lat, lon;
  double east, north;  // where the target lies from the base, metres
  double baseHz, targetHz;
  double lineShift;    // the target's line leaves the base's by up to this
  double offCourse;    // share of the target's fixes away from the course
  int targetLaps = 10;
};

// The ground distance between where the fit puts the target and where it
// truly belongs, after moving it as the window would: east at its first
// fix's latitude, then north.
double GroundError(const TLapDtRec& target, const TAlignResult& fit, const PairCase& c) {
  const Extended perDegLat = Pi * EarthRadius / 180;
  const Extended trueLat = -c.north / perDegLat;
  const Extended trueLon = -c.east / (perDegLat * std::cos(static_cast<Extended>(c.lat) / 180 * Pi));
  const Extended movedLon = LonDegreesOf(target.Data[0].Lat(), fit.East);
  const Extended movedLat = LatDegreesOf(fit.North);
  const Extended errNorth = (movedLat - trueLat) * perDegLat;
  const Extended errEast = (movedLon - trueLon) * perDegLat * std::cos(static_cast<Extended>(c.lat) / 180 * Pi);
  return static_cast<double>(std::hypot(errEast, errNorth));
}

// Every row is driven with several independent pairs of seeds, so that it
// holds for the conditions, not for one draw of the noise.
constexpr int kSeedPairs = 8;

// The row's seeds: from a hash of its name, so each row draws its own noise,
// the same on every run; pair k is (h + 2k, h + 2k + 1).
std::uint64_t SeedsOf(const char* name) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const char* ch = name; *ch; ++ch) h = (h ^ static_cast<unsigned char>(*ch)) * 1099511628211ULL;
  return h >> 8;
}

class AlignPairs : public ::testing::TestWithParam<PairCase> {
 protected:
  static void TearDownTestSuite() {
    std::printf("worst alignment error over the generated pairs: %.2f cm (%s)\n", worst_ * 100, worstName_.c_str());
  }
  static inline double worst_ = 0;
  static inline std::string worstName_;
};

TEST_P(AlignPairs, FindsTheOffsetWithinFiveCentimetres) {
  const PairCase& c = GetParam();
  double rowWorst = 0;
  for (int k = 0; k < kSeedPairs; ++k) {
    const std::uint64_t seed = SeedsOf(c.name) + 2 * static_cast<std::uint64_t>(k);
    SCOPED_TRACE("seeds " + std::to_string(seed) + " and " + std::to_string(seed + 1));
    Drive baseDrive{.course = c.course, .laps = 10, .hz = c.baseHz, .noise = 0.3, .seed = seed};
    Drive targetDrive{.course = c.course, .laps = c.targetLaps, .hz = c.targetHz, .noise = 0.3,
                      .lineShift = c.lineShift, .offCourse = c.offCourse, .phase = 0.37, .seed = seed + 1};
    const TLapDtRec base = testing::PlaceRun(testing::DriveCourse(baseDrive), c.lat, c.lon);
    TLapDtRec target = testing::PlaceRun(testing::DriveCourse(targetDrive), c.lat, c.lon);
    testing::ShiftDegrees(target, c.lat, c.east, c.north);

    const TAlignResult fit = AlignTarget(base, target, base.Data[0].Lat());
    ASSERT_TRUE(fit.Found);
    const double error = GroundError(target, fit, c);
    rowWorst = std::max(rowWorst, error);
    EXPECT_LT(error, 0.05);
    // Two runs with 0.3 m of noise each: a median distance of about 0.2 m
    // across the line, and the fixes off the course left out.
    EXPECT_GT(fit.MedianCm, 10);
    EXPECT_LT(fit.MedianCm, 60);
    EXPECT_GE(fit.P90Cm, fit.MedianCm);
    EXPECT_NEAR(fit.UsedShare, 1 - c.offCourse, 0.08);
  }
  std::printf("%s: worst error over %d seed pairs %.2f cm\n", c.name, kSeedPairs, rowWorst * 100);
  if (rowWorst > worst_) {
    worst_ = rowWorst;
    worstName_ = c.name;
  }
}

// A target logged once a second drives 60 laps, about as many fixes as six
// laps at 10 Hz: ten laps hold only some 700 fixes, and their noise alone
// leaves 2 to 3 cm of scatter in the offset, too much to promise 5 cm in
// every draw.
// clang-format off
const PairCase kPairs[] = {
  {"SameCourseTwiceAtTheEquator",      Course::Lobed,   0.0,    10.0,     0,      0,     10, 10, 0, 0},
  {"SmallOffsetStreetCircuit",         Course::Street,  35.37,  138.93,   7,     -3,     10, 10, 0, 0},
  {"TargetSampledSlower",              Course::Lobed,   35.37,  138.93,  -40,    25,     10, 1,  0, 0,   60},
  {"TargetSampledFaster",              Course::Street,  48.2,   16.4,     90,   -60,     4,  25, 0, 0},
  {"DifferentLine",                    Course::Lobed,   50.0,   -1.0,     1200, -800,    10, 10, 1, 0},
  {"DifferentLineStreet",              Course::Street,  -33.9,  151.2,   -600,   300,    10, 10, 1, 0},
  {"ThirtyPercentOffCourse",           Course::Street,  60.0,   24.9,    -3000, -2000,   10, 10, 0, 0.3},
  {"FiveKmNorthEastAt70",              Course::Lobed,   70.0,   25.0,     3535.5, 3535.5, 10, 10, 0, 0},
  {"FiveKmWestAtTheEquator",           Course::Street,  0.0,    -78.5,   -5000,   0,     10, 10, 0, 0},
  {"FiveKmSouthAt45South",             Course::Lobed,   -45.0,  170.0,    0,     -5000,  10, 10, 0, 0},
  {"EverythingAt70FiveKmSouthWest",    Course::Lobed,   70.0,   25.0,    -3535.5, -3535.5, 10, 4, 1, 0.3},
  {"EverythingAtTheEquatorFiveKmEast", Course::Street,  0.0,    32.5,     5000,   0,     5,  20, 1, 0.3},
  {"EverythingAt20North",              Course::Street,  20.0,   -100.0,   4000,  -3000,  10, 1,  1, 0.3, 60},
  {"EverythingAt62South",              Course::Lobed,   -62.0,  -58.9,   -1500,   4700,  20, 10, 1, 0.3},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Generated, AlignPairs, ::testing::ValuesIn(kPairs),
                         testing::RowName<PairCase>);

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

TLapDtRec Driven(Course course, int laps, double lat, double lon, std::uint64_t seed) {
  Drive drive{.course = course, .laps = laps, .hz = 10, .noise = 0.3, .phase = 0.2, .seed = seed};
  return testing::PlaceRun(testing::DriveCourse(drive), lat, lon);
}

// A straight road: no bend to fix the offset along it.
TLapDtRec Straight(int fixes, std::uint64_t seed) {
  std::vector<testing::MetrePt> pts;
  for (int i = 0; i < fixes; ++i) pts.push_back({3.0 * i, 0.1 * static_cast<double>((seed + i * 7) % 5)});
  return testing::PlaceRun(pts, 35, 139);
}

struct NoFitCase {
  const char* name;
  TLapDtRec (*base)();
  TLapDtRec (*target)();
};

const NoFitCase kNoFit[] = {
    {"EmptyTarget", [] { return Driven(Course::Lobed, 2, 35, 139, 1); }, [] { return TLapDtRec{}; }},
    {"FiveFixes", [] { return Driven(Course::Lobed, 2, 35, 139, 1); },
     [] {
       TLapDtRec t = Driven(Course::Lobed, 2, 35, 139, 2);
       t.Count = 5;
       return t;
     }},
    {"DifferentCourses", [] { return Driven(Course::Lobed, 3, 35, 139, 1); },
     [] { return Driven(Course::Street, 3, 35, 139, 2); }},
    {"StraightRoads", [] { return Straight(2000, 1); }, [] { return Straight(2000, 2); }},
    {"BaseAllNonFinite",
     [] {
       TLapDtRec b = Driven(Course::Lobed, 1, 35, 139, 1);
       for (std::size_t i = 0; i < b.Data.size(); ++i) b.Data[i].SetLat(kNaN);
       return b;
     },
     [] { return Driven(Course::Lobed, 2, 35, 139, 2); }},
    {"TargetFirstFixNotFinite", [] { return Driven(Course::Lobed, 2, 35, 139, 1); },
     [] {
       TLapDtRec t = Driven(Course::Lobed, 2, 35, 139, 2);
       t.Data[0].SetLat(kInf);
       return t;
     }},
};

class AlignNoFit : public ::testing::TestWithParam<NoFitCase> {};

TEST_P(AlignNoFit, SaysSo) {
  const TLapDtRec base = GetParam().base();
  const TLapDtRec target = GetParam().target();
  const Extended refLat = base.Count > 0 ? base.Data[0].Lat() : 0;
  EXPECT_FALSE(AlignTarget(base, target, refLat).Found);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlignNoFit, ::testing::ValuesIn(kNoFit),
                         testing::RowName<NoFitCase>);

TEST(Align, SkipsNonFiniteFixes) {
  TLapDtRec base = Driven(Course::Lobed, 10, 47, 8, 1);
  TLapDtRec target = Driven(Course::Lobed, 10, 47, 8, 2);
  testing::ShiftDegrees(target, 47, 250, -120);
  // Every so often a fix with a broken latitude or longitude, in both runs
  // (never the target's first: the move's scale comes from it).
  for (std::size_t i = 1; i < target.Data.size(); i += 37) target.Data[i].SetLon(i % 2 ? kNaN : kInf);
  for (std::size_t i = 0; i < base.Data.size(); i += 41) base.Data[i].SetLat(i % 2 ? -kInf : kNaN);
  const TAlignResult fit = AlignTarget(base, target, base.Data[1].Lat());
  ASSERT_TRUE(fit.Found);
  const PairCase c{"", Course::Lobed, 47, 8, 250, -120, 10, 10, 0, 0};
  EXPECT_LT(GroundError(target, fit, c), 0.05);
}

}  // namespace
}  // namespace velmora
