// The memory of the one-pixel steps drawn: a step is reported unseen the
// first time it comes, however often it comes again, in one batch or in a
// later one, on every vector path alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "table_row.h"
#include "vector_units.h"
#include "view/drawn_steps.h"

namespace velmora {
namespace {

using testing::NameOf;
using testing::RowName;
using testing::UnitChoice;
using testing::UnitsOfThisProcessor;

constexpr int kWidth = 854;
constexpr int kHeight = 562;
constexpr int kMargin = 64;
// The extra one counts both ends: start columns from -64 to 918 make 983, and rows from -64 to 626
// make 691.
constexpr std::int64_t kColumns = kWidth + 2 * kMargin + 1;
constexpr std::int64_t kRows = kHeight + 2 * kMargin + 1;

// The code of the step to neighbour bit `bit` from the start pixel with the
// mark.
std::int32_t Code(std::int64_t mark, int bit) { return static_cast<std::int32_t>(mark * 8 + bit); }

using Batches = std::vector<std::vector<std::int32_t>>;

struct DrawnStepsCase {
  const char* name;
  std::function<Batches()> batches;  // handed to KeepUnseen one after another
};

// Codes of steps wandering over a few rows, each lap taking the same steps
// again in another order.
Batches Laps(int laps, int stepsALap) {
  std::mt19937 random(7);
  std::vector<std::int32_t> lap;
  // Row and column together are unique to i, so the codes of a lap are all different. For i = 13
  // the step starts in row 203, column 302, with bit 5.
  for (int i = 0; i < stepsALap; ++i) lap.push_back(Code(kColumns * (200 + i % 5) + 300 + i / 5, i % 8));
  std::vector<std::int32_t> codes;
  for (int l = 0; l < laps; ++l) {
    std::shuffle(lap.begin(), lap.end(), random);
    // Each lap takes a little over half of the shuffled steps, 500 to 506 of 1000, so later laps
    // mix steps already met with new ones. From seven laps on, stepsALap must be at least 11, or
    // the range would run past the end of lap.
    codes.insert(codes.end(), lap.begin(), lap.begin() + stepsALap / 2 + l % 7);
  }
  // All laps go into one batch, so the repeats have to be found within a single call.
  return {codes};
}

class DrawnStepsTable : public ::testing::TestWithParam<DrawnStepsCase> {};

TEST_P(DrawnStepsTable, UnseenAreTheFirstOfEachCode) {
  const Batches batches = GetParam().batches();
  for (TVectorUnit unit : UnitsOfThisProcessor()) {
    const UnitChoice choice(unit);
    // Each vector unit starts with an empty memory; a shared one would report nothing unseen from
    // the second unit on.
    TDrawnSteps steps(kWidth, kHeight, kMargin);
    std::set<std::int32_t> drawn;
    for (const std::vector<std::int32_t>& batch : batches) {
      std::vector<std::int32_t> expected;
      for (const std::int32_t code : batch) {
        // The set outlives the batch loop, so a code from an earlier batch is not expected again.
        // insert gives true only for a code's first appearance, which also fixes the expected
        // order.
        if (drawn.insert(code).second) expected.push_back(code);
      }
      // In place, as the course paint asks, with room for a group of sixteen.
      std::vector<std::int32_t> codes = batch;
      codes.resize(batch.size() + 16, -1);
      // The count handed over leaves out the sixteen spare entries, so their -1 must not turn up
      // among the results.
      const int unseen = steps.KeepUnseen(codes.data(), static_cast<int>(batch.size()), codes.data());
      codes.resize(static_cast<std::size_t>(unseen));
      EXPECT_EQ(codes, expected) << NameOf(unit);
    }
    // SeenCode has to agree with what KeepUnseen recorded, whichever batch brought the code.
    for (const std::int32_t code : drawn) EXPECT_TRUE(steps.SeenCode(code)) << NameOf(unit) << " code " << code;
  }
}

INSTANTIATE_TEST_SUITE_P(
    KeepUnseen, DrawnStepsTable,
    ::testing::Values(
        DrawnStepsCase{"nothing", [] { return Batches{{}}; }},
        DrawnStepsCase{"a batch shorter than sixteen",
                       [] { return Batches{{Code(5000, 3), Code(5001, 3), Code(5000, 4), Code(4000, 0), Code(5000, 3)}}; }},
        DrawnStepsCase{"a step twice among sixteen",
                       [] {
                         std::vector<std::int32_t> codes;
                         for (int i = 0; i < 16; ++i) codes.push_back(Code(9000 + i, 1));
                         // The repeat lies within the first sixteen codes, so looking only at what
                         // was drawn before that group would miss it. The seventeenth code is left
                         // over as a short tail; 16 of the 17 must come back.
                         codes[11] = codes[4];
                         codes.push_back(Code(9100, 6));
                         return Batches{codes};
                       }},
        DrawnStepsCase{"steps from one pixel among sixteen",
                       [] {
                         std::vector<std::int32_t> codes;
                         // Four start pixels with all eight neighbours each: the codes differ
                         // although many share a mark, so all 32 are unseen.
                         for (int i = 0; i < 32; ++i) codes.push_back(Code(7000 + i / 8, i % 8));
                         return Batches{codes};
                       }},
        DrawnStepsCase{"a step again sixteen later",
                       [] {
                         std::vector<std::int32_t> codes;
                         // Each repeat comes exactly sixteen places after its first, in the same
                         // position of the next group. Only the first 16 of the 40 codes are
                         // unseen.
                         for (int i = 0; i < 40; ++i) codes.push_back(Code(3000 + i % 16, 7));
                         return Batches{codes};
                       }},
        DrawnStepsCase{"steps drawn in an earlier batch",
                       [] {
                         std::vector<std::int32_t> first;
                         std::vector<std::int32_t> second;
                         // The first batch gets 17 codes and the second the other 33, followed by
                         // the same 17 again. The second call must return just the 33.
                         for (int i = 0; i < 50; ++i) (i % 3 == 0 ? first : second).push_back(Code(100 + i, i % 8));
                         second.insert(second.end(), first.begin(), first.end());
                         return Batches{first, second};
                       }},
        DrawnStepsCase{"the other steps from pixels met before",
                       [] {
                         Batches batches(2);
                         // Bits 0 to 3 of eight pixels go into the first batch and bits 4 to 7 of
                         // the same pixels into the second. All 32 of the second are unseen, so a
                         // pixel met before must not hide its other steps.
                         for (int i = 0; i < 64; ++i) batches[i % 8 / 4].push_back(Code(8000 + i / 8, i % 8));
                         return batches;
                       }},
        DrawnStepsCase{"the first and last start pixels",
                       [] {
                         // The highest mark is 983 * 691 - 1 = 679252, which makes 5434023 the
                         // largest code. Both ends of the memory are touched, and three of the
                         // five codes are new.
                         const std::int64_t last = kColumns * kRows - 1;
                         return Batches{{Code(last, 7), Code(0, 0), Code(last, 0), Code(last, 7), Code(0, 0)}};
                       }},
        DrawnStepsCase{"laps retraced", [] { return Laps(40, 1000); }}),
    RowName<DrawnStepsCase>);

}  // namespace
}  // namespace velmora
