// Sorting a block of a course map's segments: steps (one pixel to a
// neighbour, starting near the surface) apart, still segments dropped,
// pen lifts marked on the next of the others; on every vector path alike,
// for ends anywhere in the 32-bit range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "view/course_steps.h"
#include "vector_units.h"

namespace velmora {
namespace {

constexpr int kWidth = 854;
constexpr int kHeight = 562;
constexpr int kMargin = 64;
// Rows of marks longer than the surface and its margins, so a mix-up shows.
constexpr int kColumns = kWidth + 2 * kMargin + 8;

struct Block {
  std::vector<std::int32_t> x, y;
  std::vector<std::uint8_t> where, fresh;
};

struct Sorted {
  std::vector<std::int32_t> steps;   // codes
  std::vector<std::int32_t> others;  // with kEventBefore where a lift or step came between
  bool eventAfter = false;
  friend bool operator==(const Sorted&, const Sorted&) = default;
  friend void PrintTo(const Sorted& s, std::ostream* os) {
    *os << "steps " << ::testing::PrintToString(s.steps) << ", others (" << kEventBefore << " marks an event before) "
        << ::testing::PrintToString(s.others) << ", event after " << s.eventAfter;
  }
};

// Straight from the kinds, in 64-bit arithmetic.
Sorted Expected(const Block& b) {
  Sorted out;
  bool event = false;
  for (std::size_t j = 1; j < b.x.size(); ++j) {
    const bool lift = b.fresh[j] != 0 || b.where[j - 1] == 0 || b.where[j] == 0;
    const bool narrow = b.where[j - 1] == 1 && b.where[j] == 1;
    const std::int64_t dx = std::int64_t{b.x[j]} - b.x[j - 1];
    const std::int64_t dy = std::int64_t{b.y[j]} - b.y[j - 1];
    const bool near = b.x[j - 1] >= -kMargin && b.x[j - 1] <= kWidth + kMargin && b.y[j - 1] >= -kMargin &&
                      b.y[j - 1] <= kHeight + kMargin;
    if (lift) {
      event = true;
    } else if (narrow && dx == 0 && dy == 0) {
      // still: nothing drawn, nothing lifted
    } else if (narrow && std::max(std::abs(dx), std::abs(dy)) == 1 && near) {
      // The end's bit: the eight neighbours in rows from the top left.
      int bit = 0;
      for (int ny = -1; ny <= 1; ++ny) {
        for (int nx = -1; nx <= 1; ++nx) {
          if (nx == 0 && ny == 0) continue;
          if (nx == dx && ny == dy) break;
          ++bit;
        }
        if (ny == dy) break;
      }
      const std::int64_t mark = (b.y[j - 1] + std::int64_t{kMargin}) * kColumns + b.x[j - 1] + kMargin;
      out.steps.push_back(static_cast<std::int32_t>(mark * 8 + bit));
      event = true;
    } else {
      out.others.push_back(static_cast<std::int32_t>(j) | (event ? kEventBefore : 0));
      event = false;
    }
  }
  out.eventAfter = event;
  return out;
}

Sorted Sort(const Block& b) {
  const int n = static_cast<int>(b.x.size());
  std::vector<std::int32_t> steps(static_cast<std::size_t>(n) + 16), others(static_cast<std::size_t>(n) + 16);
  const TCourseSegments counts = SortCourseSegments(kWidth, kHeight, kMargin, kColumns, b.x.data(), b.y.data(), b.where.data(),
                                                    b.fresh.data(), n, steps.data(), others.data());
  Sorted out;
  out.steps.assign(steps.begin(), steps.begin() + counts.Steps);
  out.others.assign(others.begin(), others.begin() + counts.Others);
  out.eventAfter = counts.EventAfter;
  return out;
}

struct StepsCase {
  const char* name;
  // A coordinate, a where and a path start for point i, from the generator.
  void (*make)(std::mt19937& random, std::int32_t& x, std::int32_t& y, std::uint8_t& where, std::uint8_t& fresh);
};
void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

// A dense map: mostly the same pixel or a neighbour, now and then a longer
// move, a point without a pixel or a new path.
void Dense(std::mt19937& random, std::int32_t& x, std::int32_t& y, std::uint8_t& where, std::uint8_t& fresh) {
  static std::int32_t px = 400, py = 280;
  std::uniform_int_distribution<int> step(-1, 1);
  const int jump = random() % 40 == 0 ? 5 : 1;
  px = std::clamp(px + jump * step(random), -kMargin - 3, kWidth + kMargin + 3);
  py = std::clamp(py + jump * step(random), -kMargin - 3, kHeight + kMargin + 3);
  x = px;
  y = py;
  where = random() % 60 == 0 ? 0 : 1;
  fresh = random() % 70 == 0;
}

// Steps around the margin's edges, where a start is just near or just not.
void Margins(std::mt19937& random, std::int32_t& x, std::int32_t& y, std::uint8_t& where, std::uint8_t& fresh) {
  const std::int32_t edges[] = {-kMargin - 1, -kMargin, -kMargin + 1, kWidth + kMargin - 1, kWidth + kMargin,
                                kWidth + kMargin + 1};
  static std::int32_t px = 0, py = 0;
  if (random() % 4 == 0) {
    px = edges[random() % std::size(edges)];
    py = random() % 2 ? edges[random() % std::size(edges)] - kWidth + kHeight : static_cast<std::int32_t>(random() % 500);
  } else {
    px += static_cast<std::int32_t>(random() % 3) - 1;
    py += static_cast<std::int32_t>(random() % 3) - 1;
  }
  x = px;
  y = py;
  where = 1;
  fresh = 0;
}

// Values at the edges of the 32-bit range, where a difference wraps, with
// pixels beyond 32 bits (where 2) among them.
void Extremes(std::mt19937& random, std::int32_t& x, std::int32_t& y, std::uint8_t& where, std::uint8_t& fresh) {
  const std::int32_t values[] = {std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::min() + 1,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::max() - 1,
                                 -kMargin - 1, -kMargin, -1, 0, 1, kWidth + kMargin, kHeight + kMargin};
  x = values[random() % std::size(values)];
  y = values[random() % std::size(values)];
  where = static_cast<std::uint8_t>(random() % 5 == 0 ? random() % 3 : 1);
  fresh = random() % 30 == 0;
}

class CourseStepsTest : public ::testing::TestWithParam<StepsCase> {};

TEST_P(CourseStepsTest, EveryVectorPathSortsAsTheKindsSay) {
  std::mt19937 random(23);
  for (int round = 0; round < 400; ++round) {
    // Lengths around the sixteens, and a whole block.
    const int n = round < 40 ? round : static_cast<int>(random() % 1100);
    Block b;
    b.x.resize(n);
    b.y.resize(n);
    b.where.resize(n);
    b.fresh.resize(n);
    for (int i = 0; i < n; ++i) GetParam().make(random, b.x[i], b.y[i], b.where[i], b.fresh[i]);
    const Sorted expected = Expected(b);
    for (TVectorUnit unit : testing::UnitsOfThisProcessor()) {
      const testing::UnitChoice choice(unit);
      ASSERT_EQ(Sort(b), expected) << "block " << round << " of " << n << ", " << testing::NameOf(unit);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, CourseStepsTest,
                         ::testing::Values(StepsCase{"Dense", Dense}, StepsCase{"Margins", Margins},
                                           StepsCase{"Extremes", Extremes}),
                         [](const ::testing::TestParamInfo<StepsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
