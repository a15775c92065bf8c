#include "view/view_extent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "table_row.h"

namespace velmora {
namespace {

// A latitude/longitude box; binary fractions throughout so centres are exact.
struct Box {
  Extended minLat, maxLat, minLon, maxLon;
  friend bool operator==(const Box&, const Box&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "lat " << b.minLat << ".." << b.maxLat << " lon " << b.minLon << ".." << b.maxLon;
  }
};

constexpr Box kBase{35.0L, 35.5L, 139.0L, 139.5L};

// UpdateExtent only reads a slot's bounds.
TLapDtRec Slot(const Box& b) {
  TLapDtRec slot;
  slot.MinLat = b.minLat;
  slot.MaxLat = b.maxLat;
  slot.MinLon = b.minLon;
  slot.MaxLon = b.maxLon;
  return slot;
}

Box Of(const TViewExtent& e) { return {e.ViewMinLat, e.ViewMaxLat, e.ViewMinLon, e.ViewMaxLon}; }

TViewExtent ExtentOf(const Box& b) { return {b.minLat, b.maxLat, b.minLon, b.maxLon}; }

// A new extent, and one reset after use, is empty: the first slot merged
// into it sets all four edges, wherever the slot lies, even inside what the
// extent held before.
struct FirstMergeCase {
  const char* name;
  Box slot;
};

class EmptyExtent : public ::testing::TestWithParam<FirstMergeCase> {};

TEST_P(EmptyExtent, TakesTheFirstSlotMergedIntoIt) {
  const Box& slot = GetParam().slot;
  TViewExtent fresh;
  MergeBounds(fresh, Slot(slot));
  EXPECT_EQ(Of(fresh), slot);

  TViewExtent used = ExtentOf({-90, 90, -180, 180});
  ResetExtent(used);
  MergeBounds(used, Slot(slot));
  EXPECT_EQ(Of(used), slot);
}

INSTANTIATE_TEST_SUITE_P(
    ViewExtent, EmptyExtent,
    ::testing::Values(FirstMergeCase{"base", kBase}, FirstMergeCase{"one point", {35.25L, 35.25L, 139.5L, 139.5L}},
                      FirstMergeCase{"south west", {-89.5L, -88.0L, -179.5L, -178.0L}},
                      FirstMergeCase{"whole globe", {-90, 90, -180, 180}}),
    testing::RowName<FirstMergeCase>);

struct EdgeCase {
  const char* name;
  Box target;
  Box expected;
};

TEST(UpdateExtent, TargetCentreAgainstEachEdgeOfTheBase) {
  // Each edge on its own, so a wrong or missing comparison shows. The target
  // also sticks out beyond the base in every case: only its centre counts.
  const Extended north = std::nextafterl(35.5L, 90);
  const Extended twoUlpNorth = std::nextafterl(north, 90);
  const EdgeCase cases[] = {
      {"centre inside", {34.75L, 35.75L, 138.75L, 139.75L}, kBase},
      {"centre on the south edge", {34.75L, 35.25L, 139.125L, 139.375L}, kBase},
      {"centre on the north edge", {35.25L, 35.75L, 139.125L, 139.375L}, kBase},
      {"centre on the west edge", {35.125L, 35.375L, 138.75L, 139.25L}, kBase},
      {"centre on the east edge", {35.125L, 35.375L, 139.25L, 139.75L}, kBase},
      {"centre south", {34.5L, 35.25L, 139.125L, 139.375L}, {34.5L, 35.5L, 139.0L, 139.5L}},
      {"centre north", {35.25L, 36.0L, 139.125L, 139.375L}, {35.0L, 36.0L, 139.0L, 139.5L}},
      {"centre west", {35.125L, 35.375L, 138.5L, 139.25L}, {35.0L, 35.5L, 138.5L, 139.5L}},
      {"centre east", {35.125L, 35.375L, 139.25L, 140.0L}, {35.0L, 35.5L, 139.0L, 140.0L}},
      // Only edges the target lies beyond move; the others keep the base's.
      {"centre south-west", {34.5L, 34.75L, 138.5L, 138.75L}, {34.5L, 35.5L, 138.5L, 139.5L}},
      // The smallest step past the edge already counts.
      {"centre one ulp north", {35.5L, twoUlpNorth, 139.125L, 139.375L}, {35.0L, twoUlpNorth, 139.0L, 139.5L}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TViewExtent extent;
    UpdateExtent(extent, Slot(kBase), true, Slot(c.target), true);
    EXPECT_EQ(Of(extent), c.expected);
  }
}

struct Step {
  const char* name;
  bool baseLoaded;
  Box target;
  bool targetLoaded;
  Box expected;
};

// Runs the steps in order on one extent, as successive paints do.
void RunSteps(TViewExtent& extent, const Box& base, const Step* steps, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(steps[i].name);
    UpdateExtent(extent, Slot(base), steps[i].baseLoaded, Slot(steps[i].target), steps[i].targetLoaded);
    EXPECT_EQ(Of(extent), steps[i].expected);
  }
}

TEST(UpdateExtent, WithABaseEachPaintStartsAgainFromTheBase) {
  const Box outEast{35.125L, 35.25L, 139.5L, 139.75L};  // centre longitude 139.625
  const Box withOutEast{35.0L, 35.5L, 139.0L, 139.75L};
  const Step steps[] = {
      {"base only", true, {}, false, kBase},
      {"target inside", true, {35.25L, 35.625L, 139.125L, 139.625L}, true, kBase},
      {"target nudged, still inside", true, {35.25L, 35.625L, 139.25L, 139.5L}, true, kBase},
      {"target centre leaves east", true, outEast, true, withOutEast},
      {"target still out", true, outEast, true, withOutEast},
      {"target back inside", true, {35.125L, 35.25L, 139.25L, 139.375L}, true, kBase},
      {"target gone", true, outEast, false, kBase},
  };
  TViewExtent extent;
  RunSteps(extent, kBase, steps, std::size(steps));
}

TEST(UpdateExtent, WithoutABaseTheExtentOnlyGrows) {
  const Box first{35.0L, 35.5L, 139.0L, 139.5L};
  const Step steps[] = {
      {"first target", false, first, true, first},
      {"nudged, centre inside", false, {35.125L, 35.625L, 139.0L, 139.5L}, true, first},
      {"centre leaves north", false, {35.5L, 36.0L, 139.0L, 139.5L}, true, {35.0L, 36.0L, 139.0L, 139.5L}},
      {"back where it began", false, first, true, {35.0L, 36.0L, 139.0L, 139.5L}},
      {"nothing loaded", false, {}, false, {35.0L, 36.0L, 139.0L, 139.5L}},
  };
  // The base slot's stale bounds must play no part while it is not loaded.
  TViewExtent extent;
  RunSteps(extent, Box{-10, 80, -170, 170}, steps, std::size(steps));
}

TEST(UpdateExtent, AfterAFailedBaseLoadTheTargetSetsTheExtent) {
  // The extent held the old base; the failed load emptied it.
  TViewExtent extent = ExtentOf(kBase);
  ResetExtent(extent);
  const Box target{-33.5L, -33.25L, 151.0L, 151.25L};
  UpdateExtent(extent, Slot(kBase), false, Slot(target), true);
  EXPECT_EQ(Of(extent), target);
}

TEST(UpdateExtent, NothingLoadedLeavesTheExtent) {
  TViewExtent extent = ExtentOf(kBase);
  UpdateExtent(extent, Slot({0, 1, 0, 1}), false, Slot({50, 51, 10, 11}), false);
  EXPECT_EQ(Of(extent), kBase);
}

}  // namespace
}  // namespace velmora
