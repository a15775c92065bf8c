// Sorting a block's segments for drawing: every segment DrawLine would draw
// as one or two pixels inside the raster becomes exactly those pixels'
// offsets, and every other segment with pixels at both ends is handed on,
// in order; on every vector path and one at a time alike, for ends anywhere
// in the 32-bit range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/extended.h"
#include "view/course_steps.h"
#include "view/projection.h"
#include "view/raster.h"
#include "view/segment_sort.h"
#include "vector_units.h"

namespace velmora {
namespace {

// Rows Stride apart, wider than the picture, so a mix-up of the two shows.
const TRaster kRaster{nullptr, 854, 562, 860};

struct Block {
  std::vector<std::int32_t> x, y;
  std::vector<std::uint8_t> where;
};

struct Sorted {
  std::vector<std::int32_t> plots;  // ascending: the order is free
  std::vector<std::int32_t> others;
  friend bool operator==(const Sorted&, const Sorted&) = default;
};

// From the line's own pixels: a segment of at most two, all inside, is
// plotted; any other goes on.
Sorted Expected(const Block& b) {
  Sorted out;
  for (std::size_t j = 1; j < b.x.size(); ++j) {
    if (b.where[j - 1] == 0 || b.where[j] == 0) continue;
    const TPixel from{b.x[j - 1], b.y[j - 1]};
    const TPixel to{b.x[j], b.y[j]};
    if (b.where[j - 1] == 2 || b.where[j] == 2) {
      out.others.push_back(static_cast<std::int32_t>(j));
      continue;
    }
    if (from == to) continue;
    const std::int64_t length = std::max(std::abs(to.X - from.X), std::abs(to.Y - from.Y));
    if (length > 2) {
      out.others.push_back(static_cast<std::int32_t>(j));
      continue;
    }
    std::vector<TPixel> pixels;
    ForEachLinePixel(from, to, [&](std::int64_t px, std::int64_t py) { pixels.push_back(TPixel{px, py}); });
    const bool inside =
        std::all_of(pixels.begin(), pixels.end(), [](TPixel p) { return kRaster.Contains(p); });
    if (inside) {
      for (TPixel p : pixels) out.plots.push_back(static_cast<std::int32_t>(p.Y * kRaster.Stride + p.X));
    } else {
      out.others.push_back(static_cast<std::int32_t>(j));
    }
  }
  std::sort(out.plots.begin(), out.plots.end());
  return out;
}

template <typename Sort>
Sorted SortWith(const Block& b, Sort sort) {
  const int n = static_cast<int>(b.x.size());
  std::vector<std::int32_t> plots(2 * static_cast<std::size_t>(n) + 16), others(static_cast<std::size_t>(n) + 16);
  const TSortedSegments counts = sort(kRaster, b.x.data(), b.y.data(), b.where.data(), n, plots.data(), others.data());
  Sorted out;
  out.plots.assign(plots.begin(), plots.begin() + counts.Plots);
  out.others.assign(others.begin(), others.begin() + counts.Others);
  std::sort(out.plots.begin(), out.plots.end());
  return out;
}

struct SortCase {
  const char* name;
  // A coordinate and a where for fix i, from the generator.
  void (*make)(std::mt19937& random, int i, std::int32_t& x, std::int32_t& y, std::uint8_t& where);
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

// Short steps over the raster and a little beyond its edges.
void Wander(std::mt19937& random, int, std::int32_t& x, std::int32_t& y, std::uint8_t& where) {
  static std::int32_t px = 400, py = 280;
  std::uniform_int_distribution<int> step(-3, 3);
  px = std::clamp(px + step(random), -4, 858);
  py = std::clamp(py + step(random), -4, 566);
  x = px;
  y = py;
  where = random() % 50 == 0 ? 0 : 1;
}

// Fixes repeating their pixel, as a dense run does.
void Lingering(std::mt19937& random, int i, std::int32_t& x, std::int32_t& y, std::uint8_t& where) {
  Wander(random, i, x, y, where);
  x -= x % 3;
  y -= y % 2;
}

// Values at the edges of the raster and of the 32-bit range, where a
// difference wraps.
void Extremes(std::mt19937& random, int, std::int32_t& x, std::int32_t& y, std::uint8_t& where) {
  const std::int32_t values[] = {std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::min() + 1,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::max() - 1,
                                 -2, -1, 0, 1, 2, 852, 853, 854, 855, 560, 561, 562, 563, 859, 860, 861};
  x = values[random() % std::size(values)];
  y = values[random() % std::size(values)];
  where = static_cast<std::uint8_t>(random() % 7 == 0 ? random() % 3 : 1);
}

// Pixels beyond 32 bits (where 2) and none (0) among near ones.
void MixedWhere(std::mt19937& random, int i, std::int32_t& x, std::int32_t& y, std::uint8_t& where) {
  Wander(random, i, x, y, where);
  where = static_cast<std::uint8_t>(random() % 3);
}

class SegmentSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SegmentSortTest, VectorAndOneByOneGiveTheLinesOwnPixels) {
  std::mt19937 random(17);
  for (int round = 0; round < 400; ++round) {
    // Lengths around the eights and sixteens, and a whole block.
    const int n = round < 40 ? round : static_cast<int>(random() % 1100);
    Block b;
    b.x.resize(n);
    b.y.resize(n);
    b.where.resize(n);
    for (int i = 0; i < n; ++i) GetParam().make(random, i, b.x[i], b.y[i], b.where[i]);
    const Sorted expected = Expected(b);
    for (TVectorUnit unit : testing::UnitsOfThisProcessor()) {
      const testing::UnitChoice choice(unit);
      ASSERT_EQ(SortWith(b, SortSegments), expected) << "block " << round << " of " << n << ", " << testing::NameOf(unit);
    }
    ASSERT_EQ(SortWith(b, SortSegmentsOneByOne), expected) << "block " << round << " of " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, SegmentSortTest,
                         ::testing::Values(SortCase{"Wander", Wander}, SortCase{"Lingering", Lingering},
                                           SortCase{"Extremes", Extremes}, SortCase{"MixedWhere", MixedWhere}),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(SegmentSort, ARasterBeyond32BitOffsetsHandsEverySegmentOn) {
  const TRaster huge{nullptr, 70000, 70000, 70000};
  const std::int32_t x[] = {10, 11, 11, 12};
  const std::int32_t y[] = {10, 10, 10, 12};
  const std::uint8_t where[] = {1, 1, 1, 1};
  std::int32_t plots[24], others[24];
  const TSortedSegments sorted = SortSegments(huge, x, y, where, 4, plots, others);
  EXPECT_EQ(sorted.Plots, 0);
  ASSERT_EQ(sorted.Others, 2);  // the still one draws nothing
  EXPECT_EQ(others[0], 1);
  EXPECT_EQ(others[1], 3);
}

// Projecting a run store's block and sorting its segments in one pass gives
// what the two steps give one after the other: the same pixels and marks for
// every fix, the same plots, and the same segments handed on.
struct WalkCase {
  const char* name;
  // The surface position of fix i, or NaN for a fix without a pixel.
  void (*make)(std::mt19937& random, int i, long double& x, long double& y);
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// Steps of up to two pixels each way, inside the surface.
void ShortSteps(std::mt19937& random, int, long double& x, long double& y) {
  static long double px = 400.5L, py = 280.5L;
  std::uniform_real_distribution<double> step(-2.2, 2.2);
  px = std::clamp(px + static_cast<long double>(step(random)), 0.0L, 853.9L);
  py = std::clamp(py + static_cast<long double>(step(random)), 0.0L, 561.9L);
  x = px;
  y = py;
}

// Whole positions: every fix on a pixel boundary, where the fixed-point
// step leaves the answer to the exact one.
void OnBoundaries(std::mt19937& random, int i, long double& x, long double& y) {
  ShortSteps(random, i, x, y);
  x = std::floor(x);
  y = std::floor(y);
}

// Short steps across the surface's edges, with fixes that have no pixel.
void EdgesAndGaps(std::mt19937& random, int, long double& x, long double& y) {
  static long double px = 2, py = 2;
  std::uniform_real_distribution<double> step(-1.6, 1.6);
  px = std::clamp(px + static_cast<long double>(step(random)), -6.0L, 860.0L);
  py = std::clamp(py + static_cast<long double>(step(random)), -6.0L, 568.0L);
  if (random() % 40 == 0) px = random() % 2 ? -3 : 857;
  const bool gap = random() % 30 == 0;
  x = gap ? std::nanl("") : px;
  y = py;
}

// Anywhere on the surface and well beyond it.
void Jumps(std::mt19937& random, int, long double& x, long double& y) {
  std::uniform_real_distribution<double> spread(-3000, 3000);
  x = static_cast<long double>(spread(random));
  y = static_cast<long double>(spread(random));
}

class ProjectSortTest : public ::testing::TestWithParam<WalkCase> {
 protected:
  const TProjection projection_{TViewExtent{35.36L, 35.3735L, 138.92L, 138.937L}, 35.36L, kRaster.Width,
                                kRaster.Height};

  // Fix i of the walk: its latitude encoded at lat, its longitude at lon.
  void EncodeFix(std::mt19937& random, int i, std::uint8_t* lat, std::uint8_t* lon) const {
    long double x = 0;
    long double y = 0;
    GetParam().make(random, i, x, y);
    Extended fixLat = std::nanl("");
    Extended fixLon = std::nanl("");
    if (!std::isnan(x)) projection_.GroundAt(x, y, fixLat, fixLon);
    EncodeExtended(lat, fixLat);
    EncodeExtended(lon, fixLon);
  }
};

TEST_P(ProjectSortTest, SameAsProjectingThenSorting) {
  const TProjection& projection = projection_;
  std::mt19937 random(23);
  for (int round = 0; round < 300; ++round) {
    const int n = round < 40 ? round : static_cast<int>(random() % 1100);
    std::vector<std::uint8_t> lat(16 * static_cast<std::size_t>(n) + 1), lon(16 * static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
      EncodeFix(random, i, &lat[16 * static_cast<std::size_t>(i)], &lon[16 * static_cast<std::size_t>(i)]);
    }
    for (TVectorUnit unit : testing::UnitsOfThisProcessor()) {
      const testing::UnitChoice choice(unit);
      Block expected;
      expected.x.resize(n);
      expected.y.resize(n);
      expected.where.resize(n);
      if (n > 0) projection.ProjectStoredBlockNarrow(lat.data(), lon.data(), 16, n, expected.x.data(),
                                                     expected.y.data(), expected.where.data());
      Sorted sortedExpected = SortWith(expected, SortSegments);

      Block got = expected;
      std::fill(got.where.begin(), got.where.end(), 9);
      std::vector<std::int32_t> plots(2 * static_cast<std::size_t>(n) + 16), others(static_cast<std::size_t>(n) + 16);
      const TSortedSegments counts = ProjectSortSegments(projection, kRaster, lat.data(), lon.data(), n, got.x.data(),
                                                         got.y.data(), got.where.data(), plots.data(), others.data());
      const std::string where = "block " + std::to_string(round) + " of " + std::to_string(n) + ", " + testing::NameOf(unit);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(got.where[i], expected.where[i]) << "fix " << i << ", " << where;
        if (expected.where[i] != 0) {
          ASSERT_EQ(got.x[i], expected.x[i]) << "fix " << i << ", " << where;
          ASSERT_EQ(got.y[i], expected.y[i]) << "fix " << i << ", " << where;
        }
      }
      Sorted sortedGot;
      sortedGot.plots.assign(plots.begin(), plots.begin() + counts.Plots);
      sortedGot.others.assign(others.begin(), others.begin() + counts.Others);
      std::sort(sortedGot.plots.begin(), sortedGot.plots.end());
      // In no particular order.
      std::sort(sortedGot.others.begin(), sortedGot.others.end());
      ASSERT_EQ(sortedGot, sortedExpected) << where;
    }
  }
}

// A course map's points, each longitude right after its latitude in 32
// bytes, with a path starting here and there: projecting and sorting them
// in one pass gives what ProjectStoredBlockNarrow and SortCourseSegments
// give one after the other, in the same order.
TEST_P(ProjectSortTest, CoursePointsSameAsProjectingThenSorting) {
  constexpr int kMargin = 7;
  // Rows of marks longer than the surface and its margins, so a mix-up shows.
  constexpr int kColumns = 854 + 2 * kMargin + 9;
  const TProjection& projection = projection_;
  std::mt19937 random(29);
  for (int round = 0; round < 300; ++round) {
    const int n = round < 40 ? round : static_cast<int>(random() % 1025);
    std::vector<std::uint8_t> points(32 * static_cast<std::size_t>(n) + 1);
    std::vector<std::uint8_t> fresh(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
      std::uint8_t* point = &points[32 * static_cast<std::size_t>(i)];
      EncodeFix(random, i, point, point + 16);
      fresh[static_cast<std::size_t>(i)] = random() % 50 == 0 ? 1 : 0;
    }
    for (TVectorUnit unit : testing::UnitsOfThisProcessor()) {
      const testing::UnitChoice choice(unit);
      const std::string where = "block " + std::to_string(round) + " of " + std::to_string(n) + ", " + testing::NameOf(unit);
      const std::size_t room = static_cast<std::size_t>(n) + 16;
      Block expected;
      expected.x.resize(n);
      expected.y.resize(n);
      expected.where.resize(n);
      std::vector<std::int32_t> expectedSteps(room), expectedOthers(room);
      TCourseSegments expectedCounts;
      if (n > 0) {
        projection.ProjectStoredBlockNarrow(points.data(), points.data() + 16, 32, n, expected.x.data(),
                                            expected.y.data(), expected.where.data());
        expectedCounts = SortCourseSegments(kRaster.Width, kRaster.Height, kMargin, kColumns, expected.x.data(),
                                            expected.y.data(), expected.where.data(), fresh.data(), n,
                                            expectedSteps.data(), expectedOthers.data());
      }
      Block got = expected;
      std::fill(got.where.begin(), got.where.end(), 9);
      std::vector<std::int32_t> steps(room), others(room);
      const TCourseSegments counts =
          ProjectSortCourseSegments(projection, kRaster.Width, kRaster.Height, kMargin, kColumns, points.data(), n,
                                    got.x.data(), got.y.data(), got.where.data(), fresh.data(), steps.data(),
                                    others.data());
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(got.where[i], expected.where[i]) << "point " << i << ", " << where;
        if (expected.where[i] != 0) {
          ASSERT_EQ(got.x[i], expected.x[i]) << "point " << i << ", " << where;
          ASSERT_EQ(got.y[i], expected.y[i]) << "point " << i << ", " << where;
        }
      }
      steps.resize(static_cast<std::size_t>(counts.Steps));
      expectedSteps.resize(static_cast<std::size_t>(expectedCounts.Steps));
      others.resize(static_cast<std::size_t>(counts.Others));
      expectedOthers.resize(static_cast<std::size_t>(expectedCounts.Others));
      ASSERT_EQ(steps, expectedSteps) << where;
      ASSERT_EQ(others, expectedOthers) << where;
      ASSERT_EQ(counts.EventAfter, expectedCounts.EventAfter) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, ProjectSortTest,
                         ::testing::Values(WalkCase{"ShortSteps", ShortSteps}, WalkCase{"OnBoundaries", OnBoundaries},
                                           WalkCase{"EdgesAndGaps", EdgesAndGaps}, WalkCase{"Jumps", Jumps}),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
