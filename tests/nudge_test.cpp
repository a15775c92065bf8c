/*
 * Checks that moving a track by a ground distance picked from a list changes one coordinate of its
 * records and, apart from the bounds of that axis, nothing else. The step functions are tested
 * first, against constants computed separately; later tests run NudgeTrack on small tracks built
 * in memory and often compare them with a copy taken before the call. An east or west step depends
 * on the current latitude of the first record, so the order of nudges matters, while a north or
 * south step needs no latitude. Refused nudges and empty tracks must leave records and bounds as
 * they were.
 */
#include "correct/nudge.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/errors.h"
#include "common/ground.h"
#include "test_files.h"

namespace velmora {
namespace {

using testing::MakeRecord;

constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

// Reference steps in degrees, worked out to 40 digits with mpmath from
// d * 180 / (6367444.5 * pi * cos(phi0)), independently of the code.
constexpr Extended kOneMetreLat = 8.998237756619994234232925754453795448457e-6L;
constexpr Extended kTenCmLat = 8.998237756619994234232925754453795448458e-7L;
constexpr Extended kTenMetreLat = 8.998237756619994234232925754453795448457e-5L;
// A longitude step is the latitude step divided by the cosine of the latitude: 30 m is about
// 2.6995e-4 degrees north, and dividing by cos 35.5 = 0.81412 gives 3.3158e-4.
constexpr Extended kThirtyMetreLonAt35_5 = 3.315833276874723752028312697211108531445e-4L;
constexpr Extended kOneMetreLonAt35_5 = 1.105277758958241250676104232403702843815e-5L;
constexpr Extended kHalfMetreLonAt45 = 6.362714936434824540674671541354357500863e-6L;
// The cosine of -60 degrees is one half, so 5 m east spans as many degrees as 10 m north, and the
// digits equal those of kTenMetreLat.
constexpr Extended kFiveMetreLonAtMinus60 = 8.998237756619994234232925754453795448457e-5L;
// 30 m east at 60 degrees, and at 60 degrees plus 30 m north.
constexpr Extended kThirtyMetreLonAt60 = 5.398942653971996540539755452672277269074e-4L;
// 30 m north turns latitude 60 into about 60.00027, where the cosine is slightly smaller and the
// step therefore slightly longer.
constexpr Extended kThirtyMetreLonAt60Plus30North = 5.398986712457377462545409104114920404418e-4L;

// True when got lies within n units in the last place of want.
bool WithinUlps(Extended got, Extended want, int n) {
  // Walking outwards one representable value at a time lets the tolerance follow the magnitude of
  // want, so the same n suits a step of 1e-7 and a longitude of 139.
  Extended lo = want;
  Extended hi = want;
  for (int i = 0; i < n; ++i) {
    lo = std::nextafterl(lo, -kInf);
    hi = std::nextafterl(hi, kInf);
  }
  // A NaN in got fails both comparisons, so it can never pass as close.
  return lo <= got && got <= hi;
}

// Indices 0 to 5 select from the list, and the other values tried fall back to 1 m, the same as
// index 2. The extreme integers guard against arithmetic on the index before its range is checked.
// Equality is exact, so the fractional steps need the L suffix: a double 0.1 is a different
// number.
TEST(Nudge, StepMetresForEachListIndex) {
  const struct {
    int index;
    Extended metres;
  } cases[] = {{0, 0.1L}, {1, 0.5L}, {2, 1},     {3, 5},       {4, 10},       {5, 30},
               {-1, 1},   {6, 1},    {7, 1},     {1000, 1},    {-2, 1},       {INT_MIN, 1},
               {INT_MAX, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(StepMetres(c.index), c.metres);
  }
}

TEST(Nudge, StepsInDegreesMatchHighPrecisionValues) {
  const struct {
    const char* name;
    bool east;
    Extended phi0;
    Extended metres;
    Extended degrees;
  } cases[] = {
      {"1 m east at the equator", true, 0, 1, kOneMetreLat},
      {"1 m north", false, 0, 1, kOneMetreLat},
      {"10 cm north", false, 0, 0.1L, kTenCmLat},
      {"10 m north", false, 0, 10, kTenMetreLat},
      {"30 m east at 35.5", true, 35.5L, 30, kThirtyMetreLonAt35_5},
      {"1 m east at 35.5", true, 35.5L, 1, kOneMetreLonAt35_5},
      {"0.5 m east at 45", true, 45, 0.5L, kHalfMetreLonAt45},
      {"5 m east at -60", true, -60, 5, kFiveMetreLonAtMinus60},
      {"30 m east at 60", true, 60, 30, kThirtyMetreLonAt60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Extended got = c.east ? LonDegreesOf(c.phi0, c.metres) : LatDegreesOf(c.metres);
    // Four units leave room for the rounding of the few operations in the formula, yet still
    // expose a constant or an intermediate held only in double precision.
    EXPECT_TRUE(WithinUlps(got, c.degrees, 4)) << got << " vs " << c.degrees;
  }
}

TEST(Nudge, EastStepIsTwiceTheNorthStepAtSixtyDegrees) {
  for (int index = 0; index < 6; ++index) {
    const Extended d = StepMetres(index);
    SCOPED_TRACE(index);
    // With cos 60 = 1/2, 30 m gives about 5.3989e-4 degrees east against 2.6995e-4 north. The
    // tolerance is needed because 60 degrees has no exact value in radians.
    EXPECT_TRUE(WithinUlps(LonDegreesOf(60, d), 2 * LatDegreesOf(d), 4));
    EXPECT_TRUE(WithinUlps(LonDegreesOf(-60, d), 2 * LatDegreesOf(d), 4));
  }
}

TEST(Nudge, AtTheEquatorEastAndNorthStepsAreIdentical) {
  // cos 0 is exactly 1, so the two formulas must agree to the last bit.
  for (int index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(LonDegreesOf(0, StepMetres(index)), LatDegreesOf(StepMetres(index)));
  }
  // And through a whole nudge: from (0, 0) each axis ends on the step itself.
  for (int index : {0, 2, 5}) {
    SCOPED_TRACE(index);
    TLapDtRec east = testing::TrackOf({MakeRecord(0, 0, 0)});
    TLapDtRec north = testing::TrackOf({MakeRecord(0, 0, 0)});
    NudgeTrack(east, TNudge::East, index);
    NudgeTrack(north, TNudge::North, index);
    // Adding the step to zero is exact, so the stored coordinate is the step itself and the two
    // axes can be compared without tolerance.
    EXPECT_EQ(east.Data[0].Lon(), north.Data[0].Lat());
    EXPECT_EQ(east.Data[0].Lat(), 0);
    EXPECT_EQ(north.Data[0].Lon(), 0);
  }
  TLapDtRec east = testing::TrackOf({MakeRecord(0, 0, 0)});
  NudgeTrack(east, TNudge::East, 2);
  EXPECT_TRUE(WithinUlps(east.Data[0].Lon(), kOneMetreLat, 4));
}

// Three records whose bounds in the slot are stale on purpose: the longitude
// bounds wider than the data, the latitude bounds narrower. Only the moved
// axis may have its bounds replaced, with those of the moved data.
class NudgeTrackTest : public ::testing::Test {
 protected:
  NudgeTrackTest() {
    track_ = testing::TrackOf({MakeRecord(0, 35.5L, 139.5L), MakeRecord(1, 35.25L, 139.0L),
                               MakeRecord(2, 35.75L, 139.75L)});
    track_.FileName = "target.rvx";
    track_.LapTime = 0.0625;
    track_.LapDist = 12.5L;
    track_.MaxSpeed = 140.25L;
    track_.MinSpeed = 3.5L;
    track_.AvgSpeed = 8.25L;
    // The latitudes in the data run from 35.25 to 35.75, so these bounds lie inside them, while
    // 100 to 170 lies well outside the longitudes. Merely shifting old bounds, or widening them
    // with the new data, would give wrong results that the tests can see.
    track_.MinLat = 35.375L;
    track_.MaxLat = 35.625L;
    track_.MinLon = 100;
    track_.MaxLon = 170;
    track_.MinAlt = -4.5L;
    track_.MaxAlt = 812.75L;
    // Taken last, so that it holds the summary fields and stale bounds as well as the records;
    // each case starts again from it.
    before_ = track_;
  }

  // Every byte outside [offset, offset + 10) of every record is as before.
  void ExpectOnlyFieldChanged(std::size_t offset) const {
    // A fatal failure leaves only this helper, but it keeps the loops below from indexing records
    // that one of the tracks lacks.
    ASSERT_EQ(track_.Data.size(), before_.Data.size());
    for (std::size_t i = 0; i < track_.Data.size(); ++i) {
      for (std::size_t b = 0; b < TRunDtRec::kSize; ++b) {
        if (b >= offset && b < offset + kExtendedBytes) continue;
        EXPECT_EQ(track_.Data.Record(i).Bytes[b], before_.Data.Record(i).Bytes[b]) << "record " << i << " byte " << b;
      }
    }
  }

  // The latitude and longitude bounds are left out because one pair is meant to change; the caller
  // checks both pairs itself.
  void ExpectSummaryUnchanged() const {
    EXPECT_EQ(track_.FileName, before_.FileName);
    EXPECT_EQ(track_.Count, before_.Count);
    EXPECT_EQ(track_.LapTime, before_.LapTime);
    EXPECT_EQ(track_.LapDist, before_.LapDist);
    EXPECT_EQ(track_.MaxSpeed, before_.MaxSpeed);
    EXPECT_EQ(track_.MinSpeed, before_.MinSpeed);
    EXPECT_EQ(track_.AvgSpeed, before_.AvgSpeed);
    EXPECT_EQ(track_.MinAlt, before_.MinAlt);
    EXPECT_EQ(track_.MaxAlt, before_.MaxAlt);
  }

  TLapDtRec track_;
  TLapDtRec before_;
};

TEST_F(NudgeTrackTest, MovesOnlyItsAxisAndRecomputesItsBounds) {
  const struct {
    const char* name;
    TNudge direction;
    int stepIndex;
    Extended signedDegrees;  // expected change of the moved coordinate
  } cases[] = {
      {"east 30 m", TNudge::East, 5, kThirtyMetreLonAt35_5},
      {"west with no step selected", TNudge::West, -1, -kOneMetreLonAt35_5},
      {"east with an index past the list", TNudge::East, 6, kOneMetreLonAt35_5},
      {"south 10 m", TNudge::South, 4, -kTenMetreLat},
      {"north 10 cm", TNudge::North, 0, kTenCmLat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset the moves would add up, and a north or south case would also alter the
    // latitude used by a later east or west case.
    track_ = before_;
    NudgeTrack(track_, c.direction, c.stepIndex);

    const bool alongLon = c.direction == TNudge::East || c.direction == TNudge::West;
    ExpectOnlyFieldChanged(alongLon ? TRunDtRec::kLonOffset : TRunDtRec::kLatOffset);
    ExpectSummaryUnchanged();
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const Extended old = alongLon ? before_.Data[i].Lon() : before_.Data[i].Lat();
      const Extended now = alongLon ? track_.Data[i].Lon() : track_.Data[i].Lat();
      // One unit is enough here: neighbouring values near 139 are about 1.4e-17 apart, so an error
      // of a few units in a step of 3e-4 disappears when the sum is rounded.
      EXPECT_TRUE(WithinUlps(now, old + c.signedDegrees, 1)) << now << " from " << old;
    }
    if (alongLon) {
      // Record 1 holds the smallest longitude, record 2 the largest.
      EXPECT_EQ(track_.MinLon, track_.Data[1].Lon());
      EXPECT_EQ(track_.MaxLon, track_.Data[2].Lon());
      EXPECT_EQ(track_.MinLat, before_.MinLat);
      EXPECT_EQ(track_.MaxLat, before_.MaxLat);
    } else {
      EXPECT_EQ(track_.MinLat, track_.Data[1].Lat());
      EXPECT_EQ(track_.MaxLat, track_.Data[2].Lat());
      EXPECT_EQ(track_.MinLon, before_.MinLon);
      EXPECT_EQ(track_.MaxLon, before_.MaxLon);
    }
  }
}

TEST(NudgeTrack, BoundsOfASingleRecordTrackAreItsOwnValues) {
  // One record: both bounds are that record, not a leftover start value.
  TLapDtRec one = testing::TrackOf({MakeRecord(0, -33.75L, -70.5L)});
  // Both coordinates are negative, so a maximum that started from these zeros would stay at 0
  // instead of becoming -70.5 or -33.75 less the step.
  one.MinLat = one.MaxLat = one.MinLon = one.MaxLon = 0;
  NudgeTrack(one, TNudge::West, 3);
  EXPECT_EQ(one.MinLon, one.Data[0].Lon());
  EXPECT_EQ(one.MaxLon, one.Data[0].Lon());
  EXPECT_LT(one.Data[0].Lon(), -70.5L);
  NudgeTrack(one, TNudge::South, 3);
  EXPECT_EQ(one.MinLat, one.Data[0].Lat());
  EXPECT_EQ(one.MaxLat, one.Data[0].Lat());
  EXPECT_LT(one.Data[0].Lat(), -33.75L);
}

TEST(NudgeTrack, EastStepFollowsTheMovedFirstLatitude) {
  // Longitude 0, so the new longitude is the step itself, to the last bit.
  TLapDtRec track = testing::TrackOf({MakeRecord(0, 60, 0), MakeRecord(1, 10, 0)});
  NudgeTrack(track, TNudge::North, 5);
  NudgeTrack(track, TNudge::East, 5);
  const Extended step = track.Data[0].Lon();
  // The tolerance is wider than for a direct call because the moved latitude was itself rounded
  // before its cosine was taken.
  EXPECT_TRUE(WithinUlps(step, kThirtyMetreLonAt60Plus30North, 16)) << step;
  // The two candidate steps differ by about 4.4e-9 degrees, vastly more than 1000 units in the
  // last place, so this tells them apart clearly.
  EXPECT_FALSE(WithinUlps(step, kThirtyMetreLonAt60, 1000)) << "step taken at the latitude before the move";
  // Every record moves by the first record's step, whatever its own latitude.
  EXPECT_EQ(track.Data[1].Lon(), step);
}

TEST(NudgeTrack, EastThenWestRestoresEachLongitude) {
  const Extended lons[] = {139.5L, -0.1L, 179.9999L, -179.9999L, 1.5L, -73.123456789L, 12.000001L};
  std::vector<TRunDtRec> records;
  for (int i = 0; i < static_cast<int>(std::size(lons)); ++i) records.push_back(MakeRecord(i, 35.5L, lons[i]));
  // The range runs one past each end of the list, so the 1 m fallback is covered on both sides.
  for (int index = -1; index <= 6; ++index) {
    SCOPED_TRACE(index);
    TLapDtRec track = testing::TrackOf(records);
    NudgeTrack(track, TNudge::East, index);
    NudgeTrack(track, TNudge::West, index);
    for (std::size_t i = 0; i < std::size(lons); ++i) {
      SCOPED_TRACE(i);
      // The latitude is unchanged between the two calls, so both steps have the same size and only
      // the two additions can round. At index 5 the longitude 179.9999 passes 180, to about
      // 180.00023, and must still come back.
      EXPECT_TRUE(WithinUlps(track.Data[i].Lon(), lons[i], 1)) << track.Data[i].Lon();
      EXPECT_EQ(0, std::memcmp(track.Data.Record(i).Bytes + TRunDtRec::kLatOffset,
                               records[i].Bytes + TRunDtRec::kLatOffset, kExtendedBytes));
    }
  }
}

TEST(NudgeTrack, NonFiniteFirstLatitudeRefusesEastAndWest) {
  for (Extended badLat : {kNaN, kInf, -kInf}) {
    for (TNudge direction : {TNudge::East, TNudge::West}) {
      SCOPED_TRACE(static_cast<double>(badLat));
      SCOPED_TRACE(direction == TNudge::East ? "east" : "west");
      TLapDtRec track = testing::TrackOf(
          {MakeRecord(0, badLat, 139.5L), MakeRecord(1, 35.25L, 139.0L), MakeRecord(2, 35.75L, 139.75L)});
      track.MinLat = 35.25L;
      track.MaxLat = 35.75L;
      track.MinLon = 139.0L;
      track.MaxLon = 139.75L;
      const TLapDtRec before = track;

      bool raised = false;
      // Caught by hand rather than through ErrorTextOf, since the fault kind is checked as well as
      // the text.
      try {
        NudgeTrack(track, direction, 5);
      } catch (const FloatError& error) {
        raised = true;
        EXPECT_EQ(error.Fault(), FloatFault::InvalidOp);
        EXPECT_STREQ(error.what(), "不正な浮動小数点数演算命令");
      }
      EXPECT_TRUE(raised);
      // Bytes are compared because a NaN latitude is unequal even to itself. The refusal has to
      // come before the first write, or some longitudes would already have moved.
      EXPECT_EQ(testing::TrackBytes(track), testing::TrackBytes(before));
      EXPECT_EQ(track.MinLat, before.MinLat);
      EXPECT_EQ(track.MaxLat, before.MaxLat);
      EXPECT_EQ(track.MinLon, before.MinLon);
      EXPECT_EQ(track.MaxLon, before.MaxLon);
    }
  }
}

TEST(NudgeTrack, NorthAndSouthIgnoreANaNFirstLatitude) {
  // The latitude step does not depend on any latitude: the good records move
  // and the NaN stays out of the bounds.
  for (TNudge direction : {TNudge::North, TNudge::South}) {
    SCOPED_TRACE(direction == TNudge::North ? "north" : "south");
    const Extended sign = direction == TNudge::North ? 1 : -1;
    TLapDtRec track = testing::TrackOf(
        {MakeRecord(0, kNaN, 139.5L), MakeRecord(1, 35.25L, 139.0L), MakeRecord(2, 35.75L, 139.75L)});
    track.MinLat = 35.25L;
    track.MaxLat = 35.75L;
    const std::string raised = testing::ErrorTextOf([&] { NudgeTrack(track, direction, 4); }, "");
    EXPECT_EQ(raised, "");
    EXPECT_TRUE(std::isnan(track.Data[0].Lat()));
    EXPECT_TRUE(WithinUlps(track.Data[1].Lat(), 35.25L + sign * kTenMetreLat, 1));
    EXPECT_TRUE(WithinUlps(track.Data[2].Lat(), 35.75L + sign * kTenMetreLat, 1));
    // The NaN sits in record 0, so bounds that simply started from the first record would stay
    // NaN, as every later comparison with it is false.
    EXPECT_EQ(track.MinLat, track.Data[1].Lat());
    EXPECT_EQ(track.MaxLat, track.Data[2].Lat());
  }
}

TEST(NudgeTrack, EmptyTrackIsLeftAlone) {
  // A slot reset to no records may still hold stale records beyond Count.
  TLapDtRec track = testing::TrackOf({MakeRecord(0, 35.5L, 139.5L)});
  // The record stays in Data, so this shows that Count, not the container size, decides whether
  // there is anything to move.
  track.Count = 0;
  track.MinLat = 1;
  track.MaxLat = 2;
  track.MinLon = 3;
  track.MaxLon = 4;
  const TLapDtRec before = track;
  for (TNudge direction : {TNudge::East, TNudge::West, TNudge::South, TNudge::North}) {
    NudgeTrack(track, direction, 5);
  }
  EXPECT_EQ(0, std::memcmp(track.Data.Record(0).Bytes, before.Data.Record(0).Bytes, TRunDtRec::kSize));
  EXPECT_EQ(track.Count, 0);
  EXPECT_EQ(track.MinLat, 1);
  EXPECT_EQ(track.MaxLat, 2);
  EXPECT_EQ(track.MinLon, 3);
  EXPECT_EQ(track.MaxLon, 4);

  // Here Data itself is empty, so an east nudge must return before it reads the latitude of a
  // first record.
  TLapDtRec none;
  none.MinLon = 7;
  NudgeTrack(none, TNudge::East, 2);
  EXPECT_EQ(none.MinLon, 7);
  EXPECT_TRUE(none.Data.empty());
}

}  // namespace
}  // namespace velmora
