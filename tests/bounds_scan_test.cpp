// The loader's fast bounds scan against a plain record-by-record reading of
// random runs with values of every kind, through whole loads so every way
// the blocks can fall is walked.
#include "rundata/bounds_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "test_files.h"

namespace velmora {
namespace {

using testing::Bytes;
using testing::ScratchDir;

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

TEST(BoundsScan, MatchesARecordByRecordReadingOfAnyValues) {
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
