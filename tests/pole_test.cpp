// East and west steps near a pole, where the metres-per-degree of longitude
// fall to a rounding remnant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/ground.h"
#include "correct/nudge.h"
#include "test_files.h"

namespace velmora {
namespace {

using testing::MakeRecord;

// The one latitude is given to all three records of the track, and refused selects which half of
// the test applies.
struct PoleCase {
  const char* name;
  Extended firstLat;
  int stepIndex;
  TNudge direction;
  bool refused;
};

class PoleStep : public ::testing::TestWithParam<PoleCase> {};

TEST_P(PoleStep, StepPastHalfTheGlobeIsRefusedAndMovesNothing) {
  const PoleCase& c = GetParam();
  const std::vector<TRunDtRec> records = {MakeRecord(0, c.firstLat, 10.5L), MakeRecord(1, c.firstLat, -170.25L),
                                          MakeRecord(2, c.firstLat, 179.75L)};
  TLapDtRec track = testing::TrackOf(records);
  track.MinLon = -170.25L;
  track.MaxLon = 179.75L;

  const std::string raised = testing::ErrorTextOf([&] { NudgeTrack(track, c.direction, c.stepIndex); }, "");
  if (c.refused) {
    EXPECT_EQ(raised, "不正な浮動小数点数演算命令");
    // Compared with the source records, so a refusal that came after some longitudes were written
    // would show.
    EXPECT_EQ(testing::TrackBytes(track), testing::RecordsToBytes(records));
    EXPECT_EQ(track.MinLon, -170.25L);
    EXPECT_EQ(track.MaxLon, 179.75L);
    return;
  }
  EXPECT_EQ(raised, "");
  const Extended step = LonDegreesOf(c.firstLat, StepMetres(c.stepIndex));
  // Checks the table itself: a case marked as accepted must have a finite step of at most half a
  // turn. The absolute value matters because the cosine remnant near a pole may have either sign.
  ASSERT_TRUE(std::fabs(step) <= 180) << static_cast<double>(step);
  const Extended delta = c.direction == TNudge::East ? step : -step;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Equality is exact because the expected value repeats the same step calculation and one
    // addition. The sum is not wrapped: 10 cm at 89.99995 degrees is about 1.03 degrees, which
    // takes 179.75 to about 180.78. At that latitude 30 m would be about 309 degrees, hence the
    // refusal.
    EXPECT_EQ(track.Data[i].Lon(), records[i].Lon() + delta) << i;
    // The latitude must keep its exact bytes, since the next east or west step would be derived
    // from it.
    EXPECT_EQ(0, std::memcmp(track.Data.Record(i).Bytes + TRunDtRec::kLatOffset, records[i].Bytes + TRunDtRec::kLatOffset,
                             kExtendedBytes));
  }
}

// The step in degrees is d / (cos(lat) * R * pi) * 180: 30 m passes 180
// degrees within about 8.6e-5 degrees of a pole, 10 cm within about 2.9e-7.
INSTANTIATE_TEST_SUITE_P(
    FirstLatitudes, PoleStep,
    ::testing::Values(PoleCase{"NorthPoleEast", 90, 2, TNudge::East, true},
                      PoleCase{"NorthPoleWest", 90, 2, TNudge::West, true},
                      PoleCase{"SouthPoleEastTenCentimetres", -90, 0, TNudge::East, true},
                      PoleCase{"SouthPoleWestThirtyMetres", -90, 5, TNudge::West, true},
                      PoleCase{"ThirtyMetresFiveHundredThousandthsFromThePole", 89.99995L, 5, TNudge::East, true},
                      PoleCase{"TenCentimetresFiveHundredThousandthsFromThePole", 89.99995L, 0, TNudge::East, false},
                      PoleCase{"ThirtyMetresADegreeFromTheSouthPole", -89, 5, TNudge::West, false}),
    [](const ::testing::TestParamInfo<PoleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
