// The course map on show carries a revision that every change made through
// it renews, so a paint can keep its layers by the revision alone; and the
// layout of its points, which a change (or a copy, whose points lie
// elsewhere) leaves without.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "course/course_path.h"
#include "course/path_layout.h"

namespace velmora {
namespace {

// Path 0 needs its second point and the map its second path, as the cases below read Points[1] and
// expect a size of 2. Each call builds a new value, so assigning it again replaces the map with
// equal contents.
TPaths TwoPaths() {
  return {TPathRec{2, {TPathPt{35, 139}, TPathPt{35.001L, 139.001L}}}, TPathRec{1, {TPathPt{35.002L, 139}}}};
}

struct ChangeCase {
  const char* name;
  std::function<void(TCourseMap&)> change;
  bool renews;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class CourseRevisionTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CourseRevisionTest, RenewedByChangesOnly) {
  TCourseMap course;
  course = TwoPaths();
  // Read after the assignment, so the baseline belongs to the filled map and not to the empty one
  // it began as.
  const std::uint64_t before = course.Revision();
  GetParam().change(course);
  if (GetParam().renews) {
    EXPECT_NE(course.Revision(), before);
  } else {
    EXPECT_EQ(course.Revision(), before);
  }
}

TEST_P(CourseRevisionTest, LayoutKeptUntilAChange) {
  TCourseMap course;
  course = TwoPaths();
  EXPECT_EQ(course.Layout(), nullptr) << "none before the map is settled";
  course.Settle();
  ASSERT_NE(course.Layout(), nullptr);
  GetParam().change(course);
  if (GetParam().renews) {
    EXPECT_EQ(course.Layout(), nullptr);
  } else {
    ASSERT_NE(course.Layout(), nullptr);
    EXPECT_EQ(course.Layout()->size(), course.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CourseRevisionTest,
    ::testing::Values(
        ChangeCase{"ReadThroughConst",
                   [](TCourseMap& c) {
                     // The const reference rules out the non-const indexing that the next case
                     // writes through, so these reads must leave the revision as it was.
                     const TCourseMap& read = c;
                     EXPECT_EQ(read[0].Points[1].Lat, 35.001L);
                     EXPECT_EQ(read.size(), 2u);
                   },
                   false},
        ChangeCase{"PointChangedInPlace", [](TCourseMap& c) { c[0].Points[1].Lat += 0.002L; }, true},
        ChangeCase{"Replaced", [](TCourseMap& c) { c = TwoPaths(); }, true},
        ChangeCase{"Edited", [](TCourseMap& c) { c.Edit().pop_back(); }, true},
        ChangeCase{"Cleared", [](TCourseMap& c) { c.clear(); }, true},
        ChangeCase{"MovedFrom",
                   [](TCourseMap& c) {
                     // The emptied source is what the test goes on to compare: losing its paths to
                     // taken counts as a change of c.
                     TCourseMap taken(std::move(c));
                     EXPECT_EQ(taken.size(), 2u);
                     EXPECT_TRUE(c.empty());
                   },
                   true}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Two maps never share a revision unless one is a copy of the other.
TEST(CourseRevision, OnlyACopySharesIt) {
  TCourseMap a;
  TCourseMap b;
  EXPECT_NE(a.Revision(), b.Revision());
  a = TwoPaths();
  const TCourseMap copy = a;
  EXPECT_EQ(copy.Revision(), a.Revision());
  TCourseMap moved = std::move(a);
  // The revision travels with the paths, so moved matches the earlier copy, while the emptied a
  // must have another.
  EXPECT_EQ(moved.Revision(), copy.Revision());
  EXPECT_NE(a.Revision(), copy.Revision());
}

// A reload lays the map out afresh, whatever its read does.
TEST(CourseRevision, ReloadSettlesWhateverTheReadDoes) {
  TCourseMap course;
  course = TwoPaths();
  EXPECT_TRUE(course.Reload([](TPaths& paths, TPathLayout&) {
    paths.pop_back();
    return true;
  }));
  ASSERT_NE(course.Layout(), nullptr);
  EXPECT_EQ(course.Layout()->size(), 1u);
  EXPECT_FALSE(course.Reload([](TPaths&, TPathLayout&) { return false; }));
  EXPECT_NE(course.Layout(), nullptr);
  EXPECT_THROW(course.Reload([](TPaths& paths, TPathLayout&) -> bool {
    paths = TwoPaths();
    throw std::runtime_error("read failed");
  }),
               std::runtime_error);
  ASSERT_NE(course.Layout(), nullptr);
  EXPECT_EQ(course.Layout()->size(), 2u);
}

// The points moved stay where they lie, so their layout goes with them; a
// copy's lie elsewhere and have none until settled.
TEST(CourseRevision, LayoutGoesWithAMoveNotACopy) {
  TCourseMap a;
  a = TwoPaths();
  a.Settle();
  const TPathLayout* layout = a.Layout();
  TCourseMap copy = a;
  EXPECT_EQ(copy.Layout(), nullptr);
  TCourseMap assigned;
  assigned.Settle();
  assigned = a;
  EXPECT_EQ(assigned.Layout(), nullptr);
  TCourseMap moved = std::move(a);
  EXPECT_EQ(moved.Layout(), layout);
  EXPECT_EQ(a.Layout(), nullptr);
  TCourseMap movedAgain;
  movedAgain = std::move(moved);
  EXPECT_EQ(movedAgain.Layout(), layout);
  EXPECT_EQ(moved.Layout(), nullptr);
}

}  // namespace
}  // namespace velmora
