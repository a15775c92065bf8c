// Project takes most pixels from double arithmetic; it must give exactly
// what the 80-bit formula gives, for random points and for points chosen to
// lie within a few units in the last place of a pixel boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "view/projection.h"
#include "vector_units.h"

namespace velmora {
namespace {

struct ExtentCase {
  const char* name;
  TViewExtent extent;
  Extended refLat;
  int width, height;
};
// Named by its row, in test names and failure messages.
void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.name; }

// The answer of one projection as a comparable value.
struct Answer {
  bool ok;
  TPixel pixel;
  friend bool operator==(const Answer&, const Answer&) = default;
};

Answer Fast(const TProjection& p, Extended lat, Extended lon) {
  Answer a{false, {}};
  a.ok = p.Project(lat, lon, a.pixel);
  return a;
}
Answer Exact(const TProjection& p, Extended lat, Extended lon) {
  Answer a{false, {}};
  a.ok = p.ProjectExact(lat, lon, a.pixel);
  return a;
}

// The same point as stored in a record, read from its bytes.
Answer FromRecord(const TProjection& p, Extended lat, Extended lon) {
  TRunDtRec record{};
  EncodeExtended(record.Bytes + TRunDtRec::kLatOffset, lat);
  EncodeExtended(record.Bytes + TRunDtRec::kLonOffset, lon);
  Answer a{false, {}};
  a.ok = p.ProjectRecord(record, a.pixel);
  return a;
}

class FastProjectionTest : public ::testing::TestWithParam<ExtentCase> {
 protected:
  void ExpectSame(const TProjection& p, Extended lat, Extended lon) {
    const Answer exact = Exact(p, lat, lon);
    for (const Answer& fast : {Fast(p, lat, lon), FromRecord(p, lat, lon)}) {
      ASSERT_EQ(fast, exact) << std::hexfloat << "lat " << static_cast<double>(lat) << " lon "
                             << static_cast<double>(lon) << " (" << fast.pixel.X << "," << fast.pixel.Y
                             << " against " << exact.pixel.X << "," << exact.pixel.Y << ")";
    }
    // Block projection too, in blocks of a few hundred points.
    if (!blockOf_ || !blockOf_->SameMapping(p)) {
      FlushBlock();
      blockOf_.emplace(p);
    }
    TRunDtRec& record = block_.emplace_back();
    EncodeExtended(record.Bytes + TRunDtRec::kLatOffset, lat);
    EncodeExtended(record.Bytes + TRunDtRec::kLonOffset, lon);
    blockExact_.push_back(exact);
    if (block_.size() == 317) FlushBlock();
  }

  void FlushBlock() {
    const int n = static_cast<int>(block_.size());
    std::vector<TPixel> pixels(block_.size());
    std::unique_ptr<bool[]> valid(new bool[block_.size()]);
    if (n > 0) {
      blockOf_->ProjectStoredBlock(block_[0].Bytes + TRunDtRec::kLatOffset, block_[0].Bytes + TRunDtRec::kLonOffset,
                                   TRunDtRec::kSize, n, pixels.data(), valid.get());
    }
    // The narrow projection on every vector path, from records, from
    // columns of 16-byte slots as the run store keeps them, and from points
    // as a course map keeps them (latitude and longitude side by side, 32
    // bytes a point). The points end where their memory does, so a read
    // beyond the last slot shows under the address sanitizer.
    std::vector<std::uint8_t> latColumn(block_.size() * 16 + 1), lonColumn(block_.size() * 16 + 1);
    std::unique_ptr<std::uint8_t[]> points(new std::uint8_t[block_.size() * 32]);
    for (int i = 0; i < n; ++i) {
      std::memcpy(&latColumn[i * 16], block_[i].Bytes + TRunDtRec::kLatOffset, 16);
      std::memcpy(&lonColumn[i * 16], block_[i].Bytes + TRunDtRec::kLonOffset, 16);
      std::memcpy(&points[i * 32], block_[i].Bytes + TRunDtRec::kLatOffset, 16);
      std::memcpy(&points[i * 32 + 16], block_[i].Bytes + TRunDtRec::kLonOffset, 16);
    }
    struct Layout {
      const char* name;
      const std::uint8_t* lat;
      const std::uint8_t* lon;
      std::ptrdiff_t stride;
    };
    const Layout layouts[] = {
        {"records", block_.empty() ? nullptr : block_[0].Bytes + TRunDtRec::kLatOffset,
         block_.empty() ? nullptr : block_[0].Bytes + TRunDtRec::kLonOffset, TRunDtRec::kSize},
        {"columns", latColumn.data(), lonColumn.data(), 16},
        {"points", points.get(), points.get() + 16, 32},
    };
    for (TVectorUnit unit : testing::UnitsOfThisProcessor()) {
      const testing::UnitChoice choice(unit);
      for (const Layout& layout : layouts) {
        std::vector<std::int32_t> x(block_.size()), y(block_.size());
        std::vector<std::uint8_t> where(block_.size());
        if (n > 0) blockOf_->ProjectStoredBlockNarrow(layout.lat, layout.lon, layout.stride, n, x.data(), y.data(), where.data());
        ExpectNarrow(x, y, where, testing::NameOf(unit), layout.name);
      }
    }
    for (int i = 0; i < n; ++i) {
      const Answer block{valid[i], valid[i] ? pixels[i] : TPixel{}};
      const Answer exact{blockExact_[i].ok, blockExact_[i].ok ? blockExact_[i].pixel : TPixel{}};
      ASSERT_EQ(block, exact) << std::hexfloat << "block point " << i << " lat "
                              << static_cast<double>(block_[i].Lat()) << " lon " << static_cast<double>(block_[i].Lon());
    }
    block_.clear();
    blockExact_.clear();
  }

  // In 32 bits: the pixel where it fits, marked far where it does not.
  void ExpectNarrow(const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                    const std::vector<std::uint8_t>& where, const char* unit, const char* layout) {
    for (std::size_t i = 0; i < block_.size(); ++i) {
      const Answer& exact = blockExact_[i];
      const bool fits = exact.pixel.X == static_cast<std::int32_t>(exact.pixel.X) &&
                        exact.pixel.Y == static_cast<std::int32_t>(exact.pixel.Y);
      const int expectedWhere = !exact.ok ? 0 : fits ? 1 : 2;
      ASSERT_EQ(where[i], expectedWhere) << "narrow block point " << i << ", " << unit << ", " << layout;
      if (expectedWhere == 1) {
        ASSERT_EQ((TPixel{x[i], y[i]}), exact.pixel) << "narrow block point " << i << ", " << unit << ", "
                                                     << layout;
      }
    }
    farSeen_ += std::count(where.begin(), where.end(), 2);
  }

  void TearDown() override { FlushBlock(); }

 private:
  std::optional<TProjection> blockOf_;  // a copy: the test's own may be gone by TearDown
  std::vector<TRunDtRec> block_;
  std::vector<Answer> blockExact_;

 protected:
  std::int64_t farSeen_ = 0;  // points whose pixel lies beyond 32 bits
};

TEST_P(FastProjectionTest, RandomPointsInAndAroundTheExtent) {
  const ExtentCase c = GetParam();
  const TProjection p(c.extent, c.refLat, c.width, c.height);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<long double> spread(-0.5L, 1.5L);
  for (int i = 0; i < 200000; ++i) {
    const Extended lat = p.MinLat() + p.DLat() * spread(random);
    const Extended lon = p.MinLon() + p.DLon() * spread(random);
    ExpectSame(p, lat, lon);
  }
}

// Up to sixty surfaces beyond the extent's corner, mostly with the
// corner's exponent: beyond what the fixed-point form reaches, so it must
// hand them on. Each group of fixes then lies wholly on the far side, as
// the fixes of a run do.
TEST_P(FastProjectionTest, RandomPointsTensOfSurfacesOff) {
  const ExtentCase c = GetParam();
  const TProjection p(c.extent, c.refLat, c.width, c.height);
  std::mt19937_64 random(5);
  std::uniform_real_distribution<long double> spread(0.0L, 60.0L);
  for (int i = 0; i < 20000; ++i) {
    ExpectSame(p, p.MinLat() + p.DLat() * spread(random), p.MinLon() + p.DLon() * spread(random));
  }
}

// Points a few units in the last place either side of where the 80-bit
// quotient crosses an integer, on both axes. A plain double computation
// gets some of them wrong; Project must not.
TEST_P(FastProjectionTest, PointsAtPixelBoundaries) {
  const ExtentCase c = GetParam();
  const TProjection p(c.extent, c.refLat, c.width, c.height);
  if (p.PxW() == 0 || p.PxH() == 0) GTEST_SKIP() << "no pixels across: every point has the one pixel";
  int plainDoubleWrong = 0;
  auto plainTrunc = [](Extended c0, Extended min, Extended d, int px) {
    return std::trunc((static_cast<double>(c0) - static_cast<double>(min)) / static_cast<double>(d) * px);
  };
  for (int k = -40; k <= std::max(p.PxW(), p.PxH()) + 40; k += 3) {
    const Extended lonK = p.MinLon() + k * p.DLon() / p.PxW();
    const Extended latK = p.MinLat() + k * p.DLat() / p.PxH();
    for (int steps = -4; steps <= 4; ++steps) {
      Extended lon = lonK;
      Extended lat = latK;
      for (int s = 0; s < std::abs(steps); ++s) {
        lon = std::nextafter(lon, steps < 0 ? -INFINITY : INFINITY);
        lat = std::nextafter(lat, steps < 0 ? -INFINITY : INFINITY);
      }
      ExpectSame(p, lat, lon);
      ExpectSame(p, latK, lon);
      ExpectSame(p, lat, lonK);
      const Extended exactAcross = std::trunc((lon - p.MinLon()) / p.DLon() * p.PxW());
      plainDoubleWrong += plainTrunc(lon, p.MinLon(), p.DLon(), p.PxW()) != static_cast<double>(exactAcross);
    }
  }
  EXPECT_GT(plainDoubleWrong, 0) << "the points chosen do not reach a boundary";
}

TEST_P(FastProjectionTest, PointsWithoutAPixelOrFarOff) {
  const ExtentCase c = GetParam();
  const TProjection p(c.extent, c.refLat, c.width, c.height);
  constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
  constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
  const Extended odd[] = {kInf,
                          -kInf,
                          kNaN,
                          0,
                          -0.0L,
                          std::numeric_limits<Extended>::denorm_min(),
                          std::numeric_limits<Extended>::min(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<Extended>::max(),
                          1e300L,
                          -1e300L,
                          1e4000L,
                          p.MinLon() + p.DLon() * 1e7L,
                          p.MinLon() - p.DLon() * 3e6L,
                          p.MinLat() + p.DLat() * 4e6L,
                          p.MinLat() - p.DLat() * 1e9L,
                          p.MinLon(),
                          p.MinLat(),
                          p.MinLon() + p.DLon(),
                          p.MinLat() + p.DLat()};
  const Extended midLat = p.MinLat() + p.DLat() / 2;
  const Extended midLon = p.MinLon() + p.DLon() / 2;
  for (Extended v : odd) {
    ExpectSame(p, v, midLon);
    ExpectSame(p, midLat, v);
    for (Extended w : odd) ExpectSame(p, v, w);
  }
}

// Encodings the x87 refuses (an integer bit of 0 under a normal exponent)
// have no pixel, also when stored with the extent corner's exponent. Two
// kinds: a point inside with that bit cleared, and, where the extent spans
// a power of two, all ones under a cleared bit with that power's exponent.
// Read as integers, the second lies just below the power: beside a
// negative corner just beyond it, within a few pixels.
TEST_P(FastProjectionTest, UnnormalStoredValuesHaveNoPixel) {
  const ExtentCase c = GetParam();
  const TProjection p(c.extent, c.refLat, c.width, c.height);
  for (Extended corner : {p.MinLat(), p.MinLon()}) {
    const Extended span = corner == p.MinLat() ? p.DLat() : p.DLon();
    std::vector<Extended> unnormals;
    std::uint8_t bytes[kExtendedBytes];
    EncodeExtended(bytes, corner + span / 3);
    bytes[7] &= 0x7F;  // clears the explicit integer bit
    unnormals.push_back(DecodeExtended(bytes));
    if (corner != 0) {
      const int below = static_cast<int>(std::floor(std::log2(std::fabs(corner))));
      for (int e : {below, below + 1}) {
        const Extended power = std::copysign(std::ldexp(1.0L, e), corner);
        if (power < corner || power > corner + span) continue;
        EncodeExtended(bytes, power);
        std::memset(bytes, 0xFF, 8);
        bytes[7] = 0x7F;
        unnormals.push_back(DecodeExtended(bytes));
      }
    }
    for (Extended unnormal : unnormals) {
      // Everything else off any pixel boundary, so that the rest of a
      // group settles beside the unnormal (a third of a surface 468 pixels
      // high is one).
      const Extended offLat = p.MinLat() + p.DLat() * 0.3183L;
      const Extended offLon = p.MinLon() + p.DLon() * 0.3183L;
      const Extended lat = corner == p.MinLat() ? unnormal : offLat;
      const Extended lon = corner == p.MinLat() ? offLon : unnormal;
      EXPECT_FALSE(FromRecord(p, lat, lon).ok);
      // Among ordinary points, in every lane of the block paths' groups.
      for (int k = 0; k < 24; ++k) {
        ExpectSame(p, lat, lon);
        for (int j = 0; j < k % 5; ++j) ExpectSame(p, offLat, offLon);
      }
    }
  }
}

// Zoomed in, most pixels lie far off the surface, some beyond 32 bits.
TEST_P(FastProjectionTest, ZoomedInPoints) {
  const ExtentCase c = GetParam();
  for (Extended zoom : {1e2L, 1e5L, 1e9L}) {
    TProjection p(c.extent, c.refLat, c.width, c.height);
    if (!p.ZoomTo(p.MetresPerPixel() / zoom, p.MinLat() + p.DLat() / 3, p.MinLon() + p.DLon() / 3)) continue;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<long double> spread(-0.5L, 1.5L);
    for (int i = 0; i < 20000; ++i) {
      ExpectSame(p, p.MinLat() + p.DLat() * spread(random), p.MinLon() + p.DLon() * spread(random));
    }
    FlushBlock();
  }
}

const Extended kTinySpan = 1e-12L;

INSTANTIATE_TEST_SUITE_P(
    Extents, FastProjectionTest,
    ::testing::Values(
        ExtentCase{"CircuitOnTheDesignedSurface", {35.36L, 35.3735L, 138.92L, 138.937L}, 35.36L, 854, 562},
        ExtentCase{"TallerThanWide", {35.0L, 35.02L, 139.0L, 139.001L}, 35.0L, 854, 562},
        ExtentCase{"FullScreen", {-33.9L, -33.85L, 151.1L, 151.25L}, -33.9L, 2540, 1380},
        ExtentCase{"SouthAndWest", {-23.62L, -23.5L, -46.75L, -46.6L}, -23.62L, 854, 562},
        ExtentCase{"AcrossAPowerOfTwo", {31.995L, 32.005L, 127.99L, 128.01L}, 31.995L, 854, 562},
        ExtentCase{"SouthAndWestAcrossAPowerOfTwo", {-32.005L, -31.995L, -128.01L, -127.99L}, -32.005L, 854, 562},
        ExtentCase{"AcrossTheEquatorAndTheMeridian", {-0.003L, 0.002L, -0.004L, 0.001L}, -0.003L, 854, 562},
        ExtentCase{"NearTheDateLine", {64.0L, 64.5L, 179.2L, 179.9999L}, 64.0L, 854, 562},
        ExtentCase{"CentimetresAcross", {35.0L, 35.0L + 9e-8L, 139.0L, 139.0L + 9e-8L}, 35.0L, 854, 562},
        ExtentCase{"AFixAlone", {35.5L, 35.5L, 139.5L, 139.5L}, 35.5L, 854, 562},
        ExtentCase{"AlongAMeridian", {35.0L, 35.01L, 139.0L, 139.0L}, 35.0L, 854, 562},
        ExtentCase{"APicometreOfDegree", {10.0L, 10.0L + kTinySpan, 20.0L, 20.0L + kTinySpan}, 10.0L, 854, 562},
        ExtentCase{"TheWholeEarth", {-90.0L, 90.0L, -180.0L, 180.0L}, 0, 854, 562},
        ExtentCase{"NoWidthForAGrid", {35.0L, 35.01L, 139.0L, 139.01L}, 35.0L, 60, 400}),
    [](const ::testing::TestParamInfo<ExtentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
