// Runs long enough to be loaded, shifted and shifted back on several cores
// at once give exactly what one pass in record order gives: the same bounds
// (strict comparisons, the first of equal values winning, a NaN never), the
// same bytes, and an undo that finds every kept record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/extended.h"
#include "correct/axis_shift.h"
#include "rundata/lap_track.h"
#include "table_row.h"
#include "test_files.h"

namespace velmora {
namespace {

using testing::Bytes;

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
// More than two shares' worth for a load and for a shift.
constexpr int kRecords = 300'000;

struct Special {
  int index;
  Extended lat;
  Extended lon;
};

struct SharesCase {
  std::string name;
  std::vector<Special> specials;
};

std::ostream& operator<<(std::ostream& out, const SharesCase& c) { return out << c.name; }

// The run: latitudes and longitudes wander a little; speed and altitude
// follow the index so their bounds come from both ends.
std::vector<TRunDtRec> LongRun(const std::vector<Special>& specials) {
  std::vector<TRunDtRec> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    const Extended wave = static_cast<Extended>(i % 2000 - 1000) / 1000;
    records.push_back(testing::MakeRecord(i, 35 + wave * 0.01L, 139 + wave * 0.02L, 0.001 * (i + 1), 1.5L,
                                          40 + (i % 977), 12 - (i % 331)));
  }
  for (const Special& s : specials) {
    records[static_cast<std::size_t>(s.index)].SetLat(s.lat);
    records[static_cast<std::size_t>(s.index)].SetLon(s.lon);
  }
  return records;
}

// Bounds of one pass in record order from the starting bounds.
struct Bounds {
  Extended min;
  Extended max;
};

Bounds OnePass(const std::vector<TRunDtRec>& records, Extended (TRunDtRec::*field)() const, Extended min,
               Extended max) {
  Bounds b{min, max};
  for (const TRunDtRec& r : records) {
    const Extended v = (r.*field)();
    if (v < b.min) b.min = v;
    if (v > b.max) b.max = v;
  }
  return b;
}

// The same value and the same encoding (a zero's sign counts).
void ExpectSameBits(Extended actual, Extended expected, const char* what) {
  EXPECT_EQ(std::memcmp(&actual, &expected, kExtendedBytes), 0)
      << what << ": " << static_cast<double>(actual) << " against " << static_cast<double>(expected);
}

class LongRunShares : public ::testing::TestWithParam<SharesCase> {};

TEST_P(LongRunShares, LoadShiftAndUndoAsOnePass) {
  testing::ScratchDir dir;
  const std::string path = dir.File("long.rvx");
  const std::vector<TRunDtRec> records = LongRun(GetParam().specials);
  const Bytes fileBytes = testing::RecordsToBytes(records);
  testing::WriteBytes(path, fileBytes);

  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(path, slot, loaded);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(slot.Count, kRecords);
  EXPECT_EQ(testing::TrackBytes(slot), fileBytes);
  const Bounds lat = OnePass(records, &TRunDtRec::Lat, 90, -90);
  const Bounds lon = OnePass(records, &TRunDtRec::Lon, 180, -180);
  const Bounds speed = OnePass(records, &TRunDtRec::Speed, kStartMinSpeed, 0);
  const Bounds alt = OnePass(records, &TRunDtRec::Alt, kStartMinAlt, kStartMaxAlt);
  ExpectSameBits(slot.MinLat, lat.min, "MinLat");
  ExpectSameBits(slot.MaxLat, lat.max, "MaxLat");
  ExpectSameBits(slot.MinLon, lon.min, "MinLon");
  ExpectSameBits(slot.MaxLon, lon.max, "MaxLon");
  ExpectSameBits(slot.MinSpeed, speed.min, "MinSpeed");
  ExpectSameBits(slot.MaxSpeed, speed.max, "MaxSpeed");
  ExpectSameBits(slot.MinAlt, alt.min, "MinAlt");
  ExpectSameBits(slot.MaxAlt, alt.max, "MaxAlt");

  // A step whose sums leave the zeros' and denormals' binades: those
  // records are kept for the undo, in every share.
  const Extended delta = 4.5e-6L;
  TAxisShift shift;
  ShiftAxis(slot, TAxis::Lat, delta, &shift);
  std::vector<TRunDtRec> shifted = records;
  for (TRunDtRec& r : shifted) r.SetLat(r.Lat() + delta);
  EXPECT_EQ(testing::TrackBytes(slot), testing::RecordsToBytes(shifted));
  const Bounds shiftedLat = OnePass(shifted, &TRunDtRec::Lat, 90, -90);
  ExpectSameBits(slot.MinLat, shiftedLat.min, "shifted MinLat");
  ExpectSameBits(slot.MaxLat, shiftedLat.max, "shifted MaxLat");
  EXPECT_TRUE(std::is_sorted(shift.SavedIndex.begin(), shift.SavedIndex.end()));

  UnshiftAxis(slot, shift);
  EXPECT_EQ(testing::TrackBytes(slot), fileBytes);
  ExpectSameBits(slot.MinLat, lat.min, "MinLat after the undo");
  ExpectSameBits(slot.MaxLat, lat.max, "MaxLat after the undo");
}

constexpr int kLate = kRecords - 1000;  // in the last share
constexpr int kMiddle = kRecords / 2;   // where two shares meet

INSTANTIATE_TEST_SUITE_P(
    Rows, LongRunShares,
    ::testing::Values(
        SharesCase{"bounds in the last share", {{kLate, 34.5L, 139.5L}, {kLate + 1, 35.5L, 138.5L}}},
        SharesCase{"bounds on both sides of a share boundary",
                   {{kMiddle - 1, 34.5L, 138.5L}, {kMiddle, 35.5L, 139.5L}}},
        // Equal minima of two encodings: the first in record order is the bound.
        SharesCase{"minus zero first", {{10, -0.0L, -0.0L}, {kLate, 0.0L, 0.0L}}},
        SharesCase{"plus zero first", {{10, 0.0L, 0.0L}, {kLate, -0.0L, -0.0L}}},
        SharesCase{"NaN in every share never becomes a bound", {{5, kNaN, kNaN}, {kMiddle + 3, kNaN, kNaN}, {kLate, kNaN, kNaN}}},
        SharesCase{"denormals in every share",
                   {{7, 0x1p-16400L, -0x1p-16400L}, {kMiddle + 9, -0x1p-16390L, 0x1p-16390L}, {kLate, 0x1p-16440L, 0.0L}}}),
    testing::RowName<SharesCase>);

}  // namespace
}  // namespace velmora
