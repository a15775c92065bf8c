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
#include <random>

#include "common/errors.h"
#include "common/memory.h"
#include "test_files.h"

namespace velmora {
namespace {

using testing::Bytes;
using testing::MakeRecord;
using testing::RecordsToBytes;
using testing::ScratchDir;

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

std::uint64_t VmSizeBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  unsigned long long kib = 0;
  while (status && std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1) break;
  }
  if (status) std::fclose(status);
  return kib * 1024;
}

// A slot that already holds a loaded two-record file, so each case shows
// whether a failed load keeps, resets or replaces it.
TLapDtRec PreviouslyLoaded(const ScratchDir& dir) {
  const std::string path = dir.File("previous.rvx");
  testing::WriteBytes(path, RecordsToBytes({MakeRecord(0, 10, 20), MakeRecord(1, 11, 21)}));
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(path, slot, loaded);
  EXPECT_TRUE(loaded);
  return slot;
}

enum class Outcome { Loaded, KeptPrevious, Reset, Raised };

struct LoadCase {
  const char* name;
  std::optional<Bytes> content;  // nullopt: nothing at the path
  bool directory;
  Outcome outcome;
  std::int64_t count;       // records held afterwards
  const char* error;        // text raised, for Outcome::Raised
};

Bytes Records(std::initializer_list<TRunDtRec> records) { return RecordsToBytes(records); }

TEST(LoadTrack, TableOfFiles) {
  const LoadCase cases[] = {
      {"empty file", Bytes{}, false, Outcome::Reset, 0, nullptr},
      {"one record", Records({MakeRecord(0, 35.5L, 139.25L)}), false, Outcome::Loaded, 1, nullptr},
      {"130 bytes", Bytes(130, 0x11), false, Outcome::KeptPrevious, 2, nullptr},
      {"two records", Records({MakeRecord(0, 35.5L, 139.25L), MakeRecord(1, 35.25L, 139.75L)}), false,
       Outcome::Loaded, 2, nullptr},
      {"missing file", std::nullopt, false, Outcome::KeptPrevious, 2, nullptr},
      {"directory", std::nullopt, true, Outcome::KeptPrevious, 2, nullptr},
      {"zero time with distance",
       Records({MakeRecord(0, 1, 2, 0.001, 0.5L), MakeRecord(1, 1, 2, 0.0, 1.25L)}), false, Outcome::Raised,
       2, "0 による浮動小数点数除算"},
      {"zero time without distance", Records({MakeRecord(0, 1, 2, 0.0, 0.0L)}), false, Outcome::Raised, 1,
       "不正な浮動小数点数演算命令"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    TLapDtRec slot = PreviouslyLoaded(dir);
    const std::string path = dir.File("run file.rvx");
    if (c.content) testing::WriteBytes(path, *c.content);
    if (c.directory) {
      ASSERT_EQ(0, ::mkdir(path.c_str(), 0755));
    }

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
      EXPECT_EQ(slot.Data.size(), c.content->size() / 128);
    }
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
      EXPECT_EQ(0, std::memcmp(slot.Data.data(), c.content->data(), c.content->size()));
    }
  }
}

TEST(LoadTrack, SummaryAndBoundsOfARun) {
  ScratchDir dir;
  const std::string path = dir.File("run.rvx");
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
  EXPECT_EQ(slot.AvgSpeed, 8.0L / (static_cast<long double>(0.02) * 24));
}

TEST(LoadTrack, NaNAndMalformedValuesNeverBecomeBounds) {
  ScratchDir dir;
  const std::string path = dir.File("odd.rvx");
  TRunDtRec nanLat = MakeRecord(0, kNaN, kNaN, 0.01, 1, kNaN, kNaN);
  // An unnormal (integer bit clear) and a pseudo-infinity in the other fields.
  TRunDtRec malformed = MakeRecord(1, 0, 0);
  malformed.SetLat(ExtendedFromBits(0x4000000000000000ull, 0x3FFF));
  malformed.SetLon(ExtendedFromBits(0, 0x7FFF));
  malformed.SetSpeed(ExtendedFromBits(0x0000000000000001ull, 0x0000));  // denormal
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
  EXPECT_EQ(0, std::memcmp(slot.Data.data(), bytes.data(), bytes.size()));
}

TEST(LoadTrack, ReadOnlyFileLoadsForAnOrdinaryUser) {
  ScratchDir dir;
  const std::string path = dir.File("locked.rvx");
  testing::WriteBytes(path, Records({MakeRecord(0, 1, 2)}));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
  const std::string result = testing::RunUnprivileged([&] {
    TLapDtRec slot;
    bool loaded = false;
    const std::string error = testing::ErrorTextOf([&] { LoadTrack(path, slot, loaded); }, "");
    return error.empty() ? std::string(loaded ? "loaded" : "not loaded") : error;
  });
  EXPECT_EQ(result, "loaded");
}

TEST(LoadTrack, UnreadableFileRaisesAccessDenied) {
  ScratchDir dir;
  const std::string path = dir.File("secret.rvx");
  testing::WriteBytes(path, Records({MakeRecord(0, 1, 2)}));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0000));
  const std::string result = testing::RunUnprivileged([&] {
    TLapDtRec slot;
    bool loaded = true;
    const std::string error = testing::ErrorTextOf([&] { LoadTrack(path, slot, loaded); });
    return error + (loaded ? " loaded" : " not loaded") + " count " + std::to_string(slot.Count) + " " +
           slot.FileName;
  });
  EXPECT_EQ(result, "ファイルへのアクセスが拒否されました not loaded count 0 secret.rvx");
}

TEST(LoadTrack, FileTooLargeForMemoryFailsCleanly) {
  // A sparse file far larger than this machine's memory.
  ScratchDir dir;
  const std::string path = dir.File("huge.rvx");
  testing::WriteBytes(path, {});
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
  ASSERT_EQ(0, ::truncate(path.c_str(), off_t{512} << 20));
  const std::string result = testing::RunInChild([&] {
    TLapDtRec slot = PreviouslyLoaded(dir);
    const std::uint64_t headroom = std::uint64_t{128} << 20;
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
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
  const std::int64_t records = (std::int64_t{1} << 24) + 2;
  const std::uint64_t bytes = static_cast<std::uint64_t>(records) * TRunDtRec::kSize;
  if (AvailableMemoryBytes() < bytes + (std::uint64_t{1} << 30)) {
    GTEST_SKIP() << "needs " << (bytes >> 20) + 1024 << " MiB of free memory";
  }
  ScratchDir dir;
  const std::string path = dir.File("long.rvx");
  const TRunDtRec first = MakeRecord(0, 35.5L, 139.25L, 0.001, 0.5L);
  const TRunDtRec last = MakeRecord(1, -12.5L, 140.75L, 0.75, 9876.5L, 150, 900);
  testing::WriteBytes(path, RecordsToBytes({first}));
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
  EXPECT_EQ(0, std::memcmp(slot.Data[records - 1].Bytes, last.Bytes, TRunDtRec::kSize));
  EXPECT_EQ(0, std::memcmp(slot.Data[0].Bytes, first.Bytes, TRunDtRec::kSize));
  EXPECT_EQ(slot.LapTime, 0.75);
  EXPECT_EQ(slot.LapDist, 9876.5L);
  // The zero records between count too.
  EXPECT_EQ(slot.MinLat, -12.5L);
  EXPECT_EQ(slot.MaxLat, 35.5L);
  EXPECT_EQ(slot.MinLon, 0);
  EXPECT_EQ(slot.MaxLon, 140.75L);
  EXPECT_EQ(slot.MaxAlt, 900);
}


// The summary read straight from the bytes, record after record, with the
// same strict comparisons: the loader must give exactly these bounds however
// it walks the blocks.
struct TReferenceBounds {
  Extended min[4], max[4];
};

TReferenceBounds ReferenceBounds(const Bytes& file) {
  TReferenceBounds b{{kStartMinSpeed, 90, 180, kStartMinAlt}, {0, -90, -180, kStartMaxAlt}};
  const std::size_t offsets[4] = {TRunDtRec::kSpeedOffset, TRunDtRec::kLatOffset, TRunDtRec::kLonOffset,
                                  TRunDtRec::kAltOffset};
  for (std::size_t r = 0; r + TRunDtRec::kSize <= file.size(); r += TRunDtRec::kSize) {
    for (int f = 0; f < 4; ++f) {
      const Extended v = DecodeExtended(file.data() + r + offsets[f]);
      if (v < b.min[f]) b.min[f] = v;
      if (v > b.max[f]) b.max[f] = v;
    }
  }
  return b;
}

// Ten bytes of an extended value: significand, then sign and exponent.
void PutRaw(std::uint8_t* at, std::uint64_t significand, std::uint16_t signExponent) {
  std::memcpy(at, &significand, 8);
  std::memcpy(at + 8, &signExponent, 2);
}

// Values of every kind the x87 knows, ordinary ones far more often: normals
// of both signs near a circuit and far off, the lowest binade, zeros,
// denormals, pseudo-denormals, unnormals, infinities, NaNs.
void PutAnyValue(std::mt19937_64& rng, std::uint8_t* at, Extended centre) {
  const std::uint64_t bits = rng();
  const std::uint16_t sign = (rng() & 1) ? 0x8000 : 0;
  switch (rng() % 16) {
    case 0: PutRaw(at, bits | (std::uint64_t{1} << 63), sign | 1); break;            // lowest binade
    case 1: PutRaw(at, 0, sign); break;                                              // ±0
    case 2: PutRaw(at, bits >> 1, sign); break;                                      // denormal
    case 3: PutRaw(at, bits | (std::uint64_t{1} << 63), sign); break;                // pseudo-denormal
    case 4: PutRaw(at, bits >> 1, sign | static_cast<std::uint16_t>(rng() % 0x7FFF)); break;  // unnormal
    case 5: PutRaw(at, std::uint64_t{1} << 63, sign | 0x7FFF); break;                // ±inf
    case 6: PutRaw(at, bits | (std::uint64_t{1} << 63), sign | 0x7FFF); break;       // NaN (or inf)
    case 7: EncodeExtended(at, (sign ? -1 : 1) * static_cast<Extended>(bits % 100000) / 7); break;
    case 8:
    case 9: {
      // At the edge of the ordinary values, differing from it only in the
      // lowest bits, where a bound may move by a last place or two.
      EncodeExtended(at, centre + (bits & 1 ? 0.2499L : -0.01L));
      at[0] = static_cast<std::uint8_t>(bits >> 8);
      at[1] = static_cast<std::uint8_t>(bits >> 16);
      break;
    }
    default: EncodeExtended(at, centre + static_cast<Extended>(static_cast<std::int64_t>(bits % 2001) - 1000) / 1e5L);
  }
}

TEST(LoadTrack, BoundsMatchARecordByRecordReadingOfAnyValues) {
  ScratchDir dir;
  std::mt19937_64 rng(20261215);
  const std::size_t offsets[4] = {TRunDtRec::kSpeedOffset, TRunDtRec::kLatOffset, TRunDtRec::kLonOffset,
                                  TRunDtRec::kAltOffset};
  const Extended centres[4] = {80, 35.5L, -139.25L, 0};
  // Runs long enough for several read blocks; the rate of odd values from
  // none to every record.
  for (const int oddInEvery : {0, 10000, 500, 20, 1}) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(::testing::Message() << "1 odd in " << oddInEvery << ", trial " << trial);
      const std::size_t records = 1 + rng() % 30000;
      Bytes file(records * TRunDtRec::kSize);
      for (std::size_t r = 0; r < records; ++r) {
        std::uint8_t* rec = file.data() + r * TRunDtRec::kSize;
        for (std::size_t i = 0; i < TRunDtRec::kSize; ++i) rec[i] = static_cast<std::uint8_t>(rng());
        const double time = 0.001 * static_cast<double>(r + 1);
        std::memcpy(rec + TRunDtRec::kTimeOffset, &time, 8);
        EncodeExtended(rec + TRunDtRec::kDistOffset, static_cast<Extended>(r));
        for (int f = 0; f < 4; ++f) {
          const bool odd = oddInEvery != 0 && rng() % oddInEvery == 0;
          if (odd) {
            PutAnyValue(rng, rec + offsets[f], centres[f]);
          } else {
            const Extended wobble = static_cast<Extended>(static_cast<std::int64_t>(rng() % 2001) - 1000) / 1e5L;
            EncodeExtended(rec + offsets[f], centres[f] + wobble + static_cast<Extended>(r % 2400) / 1e4L);
          }
        }
      }
      const std::string path = dir.File("run.rvx");
      testing::WriteBytes(path, file);
      TLapDtRec slot;
      bool loaded = false;
      LoadTrack(path, slot, loaded);
      ASSERT_TRUE(loaded);
      const TReferenceBounds want = ReferenceBounds(file);
      const Extended got[8] = {slot.MinSpeed, slot.MinLat, slot.MinLon, slot.MinAlt,
                               slot.MaxSpeed, slot.MaxLat, slot.MaxLon, slot.MaxAlt};
      const Extended expected[8] = {want.min[0], want.min[1], want.min[2], want.min[3],
                                    want.max[0], want.max[1], want.max[2], want.max[3]};
      for (int k = 0; k < 8; ++k) {
        std::uint8_t a[10], b[10];
        EncodeExtended(a, got[k]);
        EncodeExtended(b, expected[k]);
        EXPECT_EQ(0, std::memcmp(a, b, 10)) << "bound " << k << ": " << static_cast<double>(got[k]) << " vs "
                                             << static_cast<double>(expected[k]);
      }
    }
  }
}

}  // namespace
}  // namespace velmora
