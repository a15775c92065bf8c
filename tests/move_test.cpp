// Typed metres and moving the whole target by them.
#include "correct/move.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/errors.h"
#include "common/ground.h"
#include "correct/nudge.h"
#include "test_files.h"

namespace velmora {
namespace {

using testing::MakeRecord;

TEST(ParseMetres, ReadsNumbersBlanksAndRefusesTheRest) {
  const struct {
    const char* text;
    TMetresText result;
    Extended metres;
  } cases[] = {
      {"7.3", TMetresText::Ok, 7.3L},
      {"-7.3", TMetresText::Ok, -7.3L},
      {"+12", TMetresText::Ok, 12},
      {" 0.1 ", TMetresText::Ok, 0.1L},
      {".5", TMetresText::Ok, 0.5L},
      {"5.", TMetresText::Ok, 5},
      {"2.5e3", TMetresText::Ok, 2500},
      {"1E-2", TMetresText::Ok, 0.01L},
      {"", TMetresText::Ok, 0},
      {"   ", TMetresText::Ok, 0},
      {"20000000", TMetresText::Ok, 20000000},
      {"-20000000", TMetresText::Ok, -20000000},
      {"2e7", TMetresText::Ok, 20000000},
      {"20000000.000001", TMetresText::TooFar, 0},
      {"-2.00000001e7", TMetresText::TooFar, 0},
      {"1e400", TMetresText::TooFar, 0},
      {"1e5000", TMetresText::NotANumber, 0},
      {"7,3", TMetresText::NotANumber, 0},
      {"abc", TMetresText::NotANumber, 0},
      {"1.2.3", TMetresText::NotANumber, 0},
      {"3 m", TMetresText::NotANumber, 0},
      {"-", TMetresText::NotANumber, 0},
      {".", TMetresText::Ok, 0},  // the course map's grammar: a lone point is 0
      {"e5", TMetresText::NotANumber, 0},
      {"nan", TMetresText::NotANumber, 0},
      {"inf", TMetresText::NotANumber, 0},
      {"0x10", TMetresText::NotANumber, 0},
      {"\t5", TMetresText::NotANumber, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Extended metres = -999;
    EXPECT_EQ(ParseMetres(c.text, metres), c.result);
    EXPECT_EQ(metres, c.result == TMetresText::Ok ? c.metres : -999);
  }
}

// A few fixes around Tokyo; bounds as the loader leaves them.
TLapDtRec Fixes(Extended firstLat = 35.5L) {
  TLapDtRec track = testing::TrackOf({MakeRecord(0, firstLat, 139.5L), MakeRecord(1, firstLat - 0.25L, 139.0L),
                                      MakeRecord(2, firstLat + 0.25L, 139.75L), MakeRecord(3, firstLat, -0.0L)});
  track.MinLat = firstLat - 0.25L;
  track.MaxLat = firstLat + 0.25L;
  track.MinLon = -0.0L;
  track.MaxLon = 139.75L;
  return track;
}

bool SameBytes(const TLapDtRec& a, const TLapDtRec& b) {
  return a.Count == b.Count && testing::TrackBytes(a) == testing::TrackBytes(b) &&
         std::memcmp(&a.MinLat, &b.MinLat, 10) == 0 && std::memcmp(&a.MaxLat, &b.MaxLat, 10) == 0 &&
         std::memcmp(&a.MinLon, &b.MinLon, 10) == 0 && std::memcmp(&a.MaxLon, &b.MaxLon, 10) == 0;
}

struct TypedCase {
  const char* name;
  Extended east;
  Extended north;
  // The same metres as arrow clicks: step index, east (E/W) or north (N/S),
  // and how many clicks.
  struct Clicks {
    TNudge direction;
    int index;
    int times;
  } clicks[2];
};

class TypedOffsetTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedOffsetTest, GivesTheBytesOfTheSameArrowSteps) {
  const TypedCase& c = GetParam();
  TLapDtRec typed = Fixes();
  TLapDtRec clicked = Fixes();
  MoveTrack(typed, c.east, c.north);
  for (const auto& click : c.clicks)
    for (int i = 0; i < click.times; ++i) NudgeTrack(clicked, click.direction, click.index);
  EXPECT_TRUE(SameBytes(typed, clicked));
  EXPECT_FALSE(SameBytes(typed, Fixes()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TypedOffsetTest,
    ::testing::Values(TypedCase{"East30", 30, 0, {{TNudge::East, 5, 1}, {TNudge::North, 0, 0}}},
                      TypedCase{"West10cm", -0.1L, 0, {{TNudge::West, 0, 1}, {TNudge::North, 0, 0}}},
                      TypedCase{"North50cm", 0, 0.5L, {{TNudge::East, 0, 0}, {TNudge::North, 1, 1}}},
                      TypedCase{"South5", 0, -5, {{TNudge::East, 0, 0}, {TNudge::South, 3, 1}}},
                      // East-west first, so the east step is taken at the old latitude.
                      TypedCase{"East10ThenNorth30", 10, 30, {{TNudge::East, 4, 1}, {TNudge::North, 5, 1}}},
                      TypedCase{"West1ThenSouth10", -1, -10, {{TNudge::West, 2, 1}, {TNudge::South, 4, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoveTrack, TypedSevenPointThreeMetresMatchesAnIndependentComputation) {
  Extended metres = 0;
  ASSERT_EQ(ParseMetres("7.3", metres), TMetresText::Ok);
  ASSERT_EQ(metres, 7.3L);  // the compiler's own correctly rounded 7.3

  // pi and the radius as their bits; the step in the order the conversion
  // is defined: d / (R * pi) * 180.
  const Extended pi = ExtendedFromBits(0xC90FDAA22168C235ull, 16384);
  const Extended radius = 6367444.5L;
  volatile Extended rPi = radius * pi;
  volatile Extended quotient = 7.3L / rPi;
  const Extended northStep = quotient * 180;
  // mpmath, 40 digits: 7.3 * 180 / (6367444.5 * pi).
  const Extended exact = 6.568713562332595790990035800751270677374e-5L;
  EXPECT_LE(std::fabs(northStep - exact), 4 * (std::nextafter(exact, 1.0L) - exact));

  // At the equator cos is exactly 1, so the east step is the same number.
  TLapDtRec track = testing::TrackOf({MakeRecord(0, 0, 10), MakeRecord(1, 0.5L, 10.25L)});
  const Extended lat1 = track.Data[1].Lat();
  const Extended lon1 = track.Data[1].Lon();
  MoveTrack(track, metres, metres);
  EXPECT_EQ(track.Data[1].Lon(), lon1 + northStep);
  EXPECT_EQ(track.Data[1].Lat(), lat1 + northStep);
  EXPECT_EQ(track.Data[0].Lat(), northStep);

  // At 35.37 N, against mpmath's 7.3 * 180 / (6367444.5 * pi * cos 35.37).
  TLapDtRec north = testing::TrackOf({MakeRecord(0, 35.37L, 0)});
  MoveTrack(north, metres, 0);
  const Extended eastExact = 8.055511261511680674551837154533695497692e-5L;
  EXPECT_LE(std::fabs(north.Data[0].Lon() - eastExact), 8 * (std::nextafter(eastExact, 1.0L) - eastExact));
}

TEST(MoveTrack, ZeroAxesAndEmptyTracksAreLeftAlone) {
  // Adding 0 would turn -0 into +0 and recompute the bounds; a zero axis is
  // not shifted at all.
  TLapDtRec track = Fixes();
  track.MaxLon = 170;  // stale on purpose
  MoveTrack(track, 0, 0);
  EXPECT_TRUE(SameBytes(track, [] {
    TLapDtRec t = Fixes();
    t.MaxLon = 170;
    return t;
  }()));
  MoveTrack(track, 0, 1);
  EXPECT_EQ(track.MaxLon, 170) << "the longitudes were not moved";
  EXPECT_TRUE(std::signbit(track.Data[3].Lon()));

  TLapDtRec empty;
  MoveTrack(empty, 5, 5);
  EXPECT_EQ(empty.Count, 0);
}

TEST(MoveTrack, RefusedEastStepMovesNothing) {
  // Not finite, or more than half the globe: 1 m at 90 degrees, 8,000 km at 64.8.
  const struct {
    Extended lat;
    Extended east;
  } cases[] = {{std::numeric_limits<Extended>::quiet_NaN(), 3},
               {std::numeric_limits<Extended>::infinity(), 3},
               {90, 1},
               {-90, -1},
               {64.8L, 9000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.lat));
    TLapDtRec track = Fixes(c.lat);
    const TLapDtRec before = track;
    EXPECT_EQ(testing::ErrorTextOf([&] { MoveTrack(track, c.east, 4); }), FloatError(FloatFault::InvalidOp).what());
    EXPECT_TRUE(SameBytes(track, before)) << "not even the north part";
  }
}

}  // namespace
}  // namespace velmora
