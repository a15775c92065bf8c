/*
 * Writes run files into a scratch directory, passes them to LoadTrack and checks the slot, the
 * loaded flag and any raised error afterwards. The table tests tell the possible endings apart by
 * starting from a slot that already holds two records under another file name. Further tests cover
 * the summary and bounds, malformed floating-point values, file permissions, memory that cannot be
 * had and sizes past 32 bits. Loads that need another user's rights or a lower address-space limit
 * run through helpers that hand back one string, which is compared whole.
 */
#include "rundata/lap_track.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <cstring>
#include <optional>

#include "common/errors.h"
#include "common/memory.h"
#include "descriptor_check.h"
#include "table_row.h"
#include "test_files.h"

namespace velmora {
namespace {

using testing::Bytes;
using testing::MakeRecord;
using testing::RecordsToBytes;
using testing::ScratchDir;
using testing::VmSizeBytes;

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// A slot that already holds a loaded two-record file, so each case shows
// whether a failed load keeps, resets or replaces it.
TLapDtRec PreviouslyLoaded(const ScratchDir& dir) {
  // Name, count and bounds differ from those the table's own files give: two records, minimum
  // latitude 10, "previous.rvx".
  const std::string path = dir.File("previous.rvx");
  testing::WriteBytes(path, RecordsToBytes({MakeRecord(0, 10, 20), MakeRecord(1, 11, 21)}));
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(path, slot, loaded);
  // EXPECT, not ASSERT: an ASSERT returns from the function without a value, which does not
  // compile where a slot has to be returned.
  EXPECT_TRUE(loaded);
  return slot;
}

// Raised is not Reset: the records have been read and stay in the slot, but an error came out and
// loaded is false. Reset leaves no records and the bounds at their starting values, under the new
// file's name.
enum class Outcome { Loaded, KeptPrevious, Reset, Raised };

struct LoadCase {
  const char* name;
  std::optional<Bytes> content;  // nullopt: nothing at the path
  bool directory;
  Outcome outcome;
  // For KeptPrevious this is the 2 of the earlier file, not a count of anything at the new path.
  std::int64_t count;       // records held afterwards
  const char* error;        // text raised, for Outcome::Raised
};

Bytes Records(std::initializer_list<TRunDtRec> records) { return RecordsToBytes(records); }

// Each row also checks that the load, whichever way it ends, leaves no file
// open.
class LoadTable : public testing::NoFileLeftOpen, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTable, LoadsKeepsResetsOrRaises) {
  const LoadCase& c = GetParam();
  ScratchDir dir;
  TLapDtRec slot = PreviouslyLoaded(dir);
  const std::string path = dir.File("run file.rvx");
  if (c.content) testing::WriteBytes(path, *c.content);
  if (c.directory) {
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0755));
  }

  // Starts true, so a false afterwards must have been written by LoadTrack, also when it leaves by
  // an exception.
  bool loaded = true;
  const std::string raised = testing::ErrorTextOf([&] { LoadTrack(path, slot, loaded); }, "");

  EXPECT_EQ(loaded, c.outcome == Outcome::Loaded);
  EXPECT_EQ(slot.Count, c.count);
  EXPECT_EQ(raised, c.error ? c.error : "");
  if (c.outcome == Outcome::KeptPrevious) {
    EXPECT_EQ(slot.FileName, "previous.rvx");
    EXPECT_EQ(slot.MinLat, 10);
  } else {
    EXPECT_EQ(slot.FileName, "run file.rvx");
    // A record takes 128 bytes, so 256 bytes must give 2. Each row that gets here needs content: a
    // row with nullopt and an outcome other than KeptPrevious would dereference an empty optional.
    EXPECT_EQ(slot.Data.size(), c.content->size() / 128);
  }
  // The starting bounds are inverted, minimum 90 above maximum -90, so the first ordinary latitude
  // compared with them replaces both.
  if (c.outcome == Outcome::Reset) {
    EXPECT_EQ(slot.MinLat, 90);
    EXPECT_EQ(slot.MaxLat, -90);
    EXPECT_EQ(slot.MinLon, 180);
    EXPECT_EQ(slot.MaxLon, -180);
    EXPECT_EQ(slot.MinSpeed, 9999.9L);
    EXPECT_EQ(slot.MaxAlt, -999.9L);
    EXPECT_EQ(slot.LapTime, 0);
  }
  if (c.outcome == Outcome::Loaded || c.outcome == Outcome::Raised) {
    // Every record was read, byte for byte.
    EXPECT_EQ(testing::TrackBytes(slot), *c.content);
  }
}

// 130 bytes is one record and 2 bytes over, so the file is passed over and the old slot stays. The
// two raising rows depend on the last record's time and distance: 1.25 / (0 * 24) is a division by
// zero, while 0 / (0 * 24) has no defined result and raises the other text.
INSTANTIATE_TEST_SUITE_P(
    LoadTrack, LoadTable,
    ::testing::Values(
        LoadCase{"empty file", Bytes{}, false, Outcome::Reset, 0, nullptr},
        LoadCase{"one record", Records({MakeRecord(0, 35.5L, 139.25L)}), false, Outcome::Loaded, 1, nullptr},
        LoadCase{"130 bytes", Bytes(130, 0x11), false, Outcome::KeptPrevious, 2, nullptr},
        LoadCase{"two records", Records({MakeRecord(0, 35.5L, 139.25L), MakeRecord(1, 35.25L, 139.75L)}), false,
                 Outcome::Loaded, 2, nullptr},
        LoadCase{"missing file", std::nullopt, false, Outcome::KeptPrevious, 2, nullptr},
        LoadCase{"directory", std::nullopt, true, Outcome::KeptPrevious, 2, nullptr},
        LoadCase{"zero time with distance",
                 Records({MakeRecord(0, 1, 2, 0.001, 0.5L), MakeRecord(1, 1, 2, 0.0, 1.25L)}), false,
                 Outcome::Raised, 2, "0 による浮動小数点数除算"},
        LoadCase{"zero time without distance", Records({MakeRecord(0, 1, 2, 0.0, 0.0L)}), false, Outcome::Raised,
                 1, "不正な浮動小数点数演算命令"}),
    testing::RowName<LoadCase>);

TEST(LoadTrack, SummaryAndBoundsOfARun) {
  ScratchDir dir;
  const std::string path = dir.File("run.rvx");
  // The extremes are spread over the records: record 0 has the highest latitude, record 1 the
  // lowest latitude and highest longitude, record 2 the lowest longitude. A bound taken from just
  // the first or last record would show.
  testing::WriteBytes(path, Records({
                                MakeRecord(0, 35.30L, 139.10L, 0.0, 0.0L, 0.0L, 50),
                                MakeRecord(1, 35.10L, 139.40L, 0.01, 4.0L, 120.5L, -3),
                                MakeRecord(2, 35.20L, 139.00L, 0.02, 8.0L, 60.25L, 20),
                            }));
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(path, slot, loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(slot.Count, 3);
  EXPECT_EQ(slot.MinLat, 35.10L);
  EXPECT_EQ(slot.MaxLat, 35.30L);
  EXPECT_EQ(slot.MinLon, 139.00L);
  EXPECT_EQ(slot.MaxLon, 139.40L);
  EXPECT_EQ(slot.MinSpeed, 0.0L);
  EXPECT_EQ(slot.MaxSpeed, 120.5L);
  EXPECT_EQ(slot.MinAlt, -3);
  EXPECT_EQ(slot.MaxAlt, 50);
  EXPECT_EQ(slot.LapTime, 0.02);
  EXPECT_EQ(slot.LapDist, 8.0L);
  // 0.02 * 24 = 0.48, and 8.0 / 0.48 is about 16.67. The comparison is exact, so 0.02 has to be
  // the double that the record stores, widened before it is multiplied; 0.02L is a different
  // number.
  EXPECT_EQ(slot.AvgSpeed, 8.0L / (static_cast<long double>(0.02) * 24));
}

TEST(LoadTrack, NaNAndMalformedValuesNeverBecomeBounds) {
  ScratchDir dir;
  const std::string path = dir.File("odd.rvx");
  // Comes first, so a loader that took its starting bounds from the first record would carry NaN
  // through the rest.
  TRunDtRec nanLat = MakeRecord(0, kNaN, kNaN, 0.01, 1, kNaN, kNaN);
  // An unnormal (integer bit clear) and a pseudo-infinity in the other fields.
  TRunDtRec malformed = MakeRecord(1, 0, 0);
  // The exponent 0x3FFF is that of 1.0, but bit 63 of the significand is clear, which x87
  // arithmetic treats as an invalid operand.
  malformed.SetLat(ExtendedFromBits(0x4000000000000000ull, 0x3FFF));
  malformed.SetLon(ExtendedFromBits(0, 0x7FFF));
  malformed.SetSpeed(ExtendedFromBits(0x0000000000000001ull, 0x0000));  // denormal
  // The last record supplies the lap's time and distance, so it holds ordinary values and the
  // average can be computed without raising.
  TRunDtRec good = MakeRecord(2, 35.5L, 139.5L, 0.02, 2);
  const Bytes bytes = Records({nanLat, malformed, good});
  testing::WriteBytes(path, bytes);

  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(path, slot, loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(slot.MaxLat, 35.5L);
  EXPECT_EQ(slot.MaxLon, 139.5L);
  EXPECT_FALSE(std::isnan(slot.MinLat));
  EXPECT_FALSE(std::isnan(slot.MinLon));
  EXPECT_FALSE(std::isnan(slot.MinAlt));
  // Bytes are compared because NaN equals nothing, itself included, and because a trip through a
  // floating-point register could alter a malformed pattern.
  EXPECT_EQ(testing::TrackBytes(slot), bytes);
}

// File permissions, as an ordinary user meets them: a read-only file loads,
// an unreadable one raises access denied and leaves the slot reset, named
// after it.
struct PermissionCase {
  const char* name;
  mode_t mode;
  // The error text and a space come first if something was raised, so one comparison covers the
  // error, the flag, the count and the name.
  const char* outcome;  // error, "loaded" or "not loaded", count and file name
};

class LoadWithPermissions : public testing::NoFileLeftOpen, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(LoadWithPermissions, AsAnOrdinaryUser) {
  const PermissionCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("run.rvx");
  testing::WriteBytes(path, Records({MakeRecord(0, 1, 2)}));
  // The mode is set after writing, since 0000 would keep an ordinary user from opening the file to
  // fill it.
  ASSERT_EQ(0, ::chmod(path.c_str(), c.mode));
  // Root passes over the permission bits, so without giving up that privilege the unreadable row
  // would load.
  const std::string result = testing::RunUnprivileged([&] {
    TLapDtRec slot;
    bool loaded = true;
    const std::string error = testing::ErrorTextOf([&] { LoadTrack(path, slot, loaded); }, "");
    return (error.empty() ? "" : error + " ") + (loaded ? "loaded" : "not loaded") + " count " +
           std::to_string(slot.Count) + " " + slot.FileName;
  });
  EXPECT_EQ(result, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    LoadTrack, LoadWithPermissions,
    ::testing::Values(PermissionCase{"ReadOnly", 0444, "loaded count 1 run.rvx"},
                      PermissionCase{"Unreadable", 0000,
                                     "ファイルへのアクセスが拒否されました not loaded count 0 run.rvx"}),
    testing::RowName<PermissionCase>);

TEST(LoadTrack, FileTooLargeForMemoryFailsCleanly) {
  // A sparse file far larger than this machine's memory.
  ScratchDir dir;
  const std::string path = dir.File("huge.rvx");
  testing::WriteBytes(path, {});
  // Extending by truncate allocates no blocks: 1 << 42 is 4 TiB in size, or 2^35 records, and
  // takes almost no disk.
  ASSERT_EQ(0, ::truncate(path.c_str(), off_t{1} << 42));
  TLapDtRec slot;
  bool loaded = true;
  try {
    LoadTrack(path, slot, loaded);
    ADD_FAILURE() << "a 4 TiB run loaded";
  } catch (const OutOfMemoryError& error) {
    EXPECT_STREQ(error.what(), "メモリが不足しています");
  }
  EXPECT_FALSE(loaded);
  EXPECT_EQ(slot.Count, 0);
}

// A limit on the address space is memory that cannot be had, whatever the
// machine holds: the load must stop before it asks for the pages.
TEST(LoadTrack, RunBeyondTheAddressSpaceLimitFailsCleanly) {
  ScratchDir dir;
  const std::string path = dir.File("long.rvx");
  testing::WriteBytes(path, RecordsToBytes({MakeRecord(0, 35, 139)}));
  // 512 MiB, four times the headroom left below, so the records cannot fit under the limit even on
  // a machine with plenty of memory.
  ASSERT_EQ(0, ::truncate(path.c_str(), off_t{512} << 20));
  // A lowered limit lasts as long as the process, so it is set in a child and the later tests keep
  // theirs.
  const std::string result = testing::RunInChild([&] {
    // Loaded before the limit drops; the expected "count 0 held 0" then shows that the two earlier
    // records were let go.
    TLapDtRec slot = PreviouslyLoaded(dir);
    const std::uint64_t headroom = std::uint64_t{128} << 20;
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    // Counted from what the process has mapped already, since a fixed figure could lie below that.
    // The hard limit stays as getrlimit gave it.
    limit.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + headroom);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("<setrlimit failed>");
    bool loaded = true;
    const std::string error = testing::ErrorTextOf([&] { LoadTrack(path, slot, loaded); });
    return error + (loaded ? " loaded" : " not loaded") + " count " + std::to_string(slot.Count) +
           " held " + std::to_string(slot.Data.size());
  });
  EXPECT_EQ(result, "メモリが不足しています not loaded count 0 held 0");
}

// Sizes are 64-bit all the way: a run past 2 GiB (and past 2^24 records)
// loads whole where the memory is there.
TEST(LoadTrack, RunPastTwoGibibytesLoadsWhole) {
  // 16,777,218 records of 128 bytes make 2,147,483,904 bytes, 256 more than 2^31, so a signed
  // 32-bit size would overflow.
  const std::int64_t records = (std::int64_t{1} << 24) + 2;
  const std::uint64_t bytes = static_cast<std::uint64_t>(records) * TRunDtRec::kSize;
  // Asks for 1 GiB beyond the records themselves; with less the test is skipped, not failed.
  if (AvailableMemoryBytes() < bytes + (std::uint64_t{1} << 30)) {
    GTEST_SKIP() << "needs " << (bytes >> 20) + 1024 << " MiB of free memory";
  }
  ScratchDir dir;
  const std::string path = dir.File("long.rvx");
  const TRunDtRec first = MakeRecord(0, 35.5L, 139.25L, 0.001, 0.5L);
  const TRunDtRec last = MakeRecord(1, -12.5L, 140.75L, 0.75, 9876.5L, 150, 900);
  testing::WriteBytes(path, RecordsToBytes({first}));
  // Leaves the file one record short: the first record, then 2^24 records of zeros from the hole.
  // Append mode below puts the last record right after them.
  ASSERT_EQ(0, ::truncate(path.c_str(), static_cast<off_t>(bytes - TRunDtRec::kSize)));
  {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(last.Bytes, 1, TRunDtRec::kSize, file), TRunDtRec::kSize);
    std::fclose(file);
  }

  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(path, slot, loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(slot.Count, records);
  EXPECT_EQ(0, std::memcmp(slot.Data.Record(records - 1).Bytes, last.Bytes, TRunDtRec::kSize));
  EXPECT_EQ(0, std::memcmp(slot.Data.Record(0).Bytes, first.Bytes, TRunDtRec::kSize));
  EXPECT_EQ(slot.LapTime, 0.75);
  EXPECT_EQ(slot.LapDist, 9876.5L);
  // The zero records between count too.
  EXPECT_EQ(slot.MinLat, -12.5L);
  // The zero records show in the minimum longitude: the two written ones have 139.25 and 140.75,
  // yet 0 is expected.
  EXPECT_EQ(slot.MaxLat, 35.5L);
  EXPECT_EQ(slot.MinLon, 0);
  EXPECT_EQ(slot.MaxLon, 140.75L);
  EXPECT_EQ(slot.MaxAlt, 900);
}

}  // namespace
}  // namespace velmora
