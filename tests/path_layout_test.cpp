// A course map's layout tells where each path's points lie exactly as the
// paths' records do: walked from the first path on, carrying where the last
// one ended, every path comes out as its record has it, however its points
// were made.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "course/course_bytes.h"
#include "course/course_map.h"
#include "course/path_layout.h"
#include "table_row.h"

namespace velmora::testing {
namespace {

// The text of paths of these sizes, read as a loaded map is: short paths'
// points end to end in the reader's slabs.
TPaths Read(const std::function<int(int)>& sizeOf, int paths) {
  std::string text;
  for (int p = 0; p < paths; ++p) {
    text += "<path>\n";
    for (int k = 0; k < sizeOf(p); ++k) {
      text += "139.";
      text += std::to_string(1000 + (p * 7 + k) % 9000);
      text += ",35.0001\n";
    }
    text += "</path>\n";
  }
  TPaths read;
  ParseCourseMap(text, read, 3);
  return read;
}

// Paths made one point at a time, each point block grown as it fills.
TPaths Grown(int paths) {
  TPaths made(static_cast<std::size_t>(paths));
  for (int p = 0; p < paths; ++p) {
    for (int k = 0; k < p % 9; ++k) made[static_cast<std::size_t>(p)].Points.push_back(TPathPt{35, 139.0L + k});
  }
  return made;
}

// Paths whose blocks hold a point more than they have: none follows another.
TPaths WithRoomLeft(int paths) {
  TPaths made(static_cast<std::size_t>(paths));
  for (int p = 0; p < paths; ++p) {
    TPathPoints& points = made[static_cast<std::size_t>(p)].Points;
    points.reserve(3);
    points.push_back(TPathPt{35, 139});
    points.push_back(TPathPt{35, 139.5L});
  }
  return made;
}

enum class Follow { Some, None, Any };

struct LayoutCase {
  const char* name;
  std::function<TPaths()> paths;
  Follow follow;
};

class PathLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PathLayoutTable, GivesEveryPathAsItsRecordDoes) {
  const TPaths paths = GetParam().paths();
  const TPathLayout layout(paths);
  ASSERT_EQ(layout.size(), paths.size());
  const TPathPt* after = nullptr;
  std::size_t following = 0;
  for (std::size_t p = 0; p < paths.size(); ++p) {
    if (p == 0) {
      EXPECT_TRUE(layout[p] & TPathLayout::kApart) << "the first path follows nothing";
    }
    following += (layout[p] & TPathLayout::kApart) ? 0 : 1;
    const TPathSpan span = SpanOf(paths, layout, p, after);
    ASSERT_EQ(span.data, paths[p].Points.data()) << "path " << p;
    ASSERT_EQ(span.size, paths[p].Points.size()) << "path " << p;
    after = span.data + span.size;
  }
  // Under AddressSanitizer each point block is an allocation of its own,
  // watched at its bounds, and none follows another.
#if !defined(__SANITIZE_ADDRESS__)
  if (GetParam().follow == Follow::Some) {
    EXPECT_GT(following, paths.size() / 2);
  }
#endif
  if (GetParam().follow == Follow::None) {
    EXPECT_EQ(following, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, PathLayoutTable,
    ::testing::Values(
        LayoutCase{"two-point paths as read", [] { return Read([](int) { return 2; }, 70000); }, Follow::Some},
        LayoutCase{"paths of every length as read, empty ones among them",
                   [] { return Read([](int p) { return p % 80; }, 2000); }, Follow::Some},
        LayoutCase{"long paths as read", [] { return Read([](int p) { return 20000 + p; }, 5); }, Follow::Any},
        LayoutCase{"a copy of a map as read",
                   [] {
                     const TPaths read = Read([](int p) { return 1 + p % 5; }, 3000);
                     return TPaths(read);
                   },
                   Follow::Any},
        LayoutCase{"made a point at a time", [] { return Grown(3000); }, Follow::Any},
        LayoutCase{"blocks with room left", [] { return WithRoomLeft(2000); }, Follow::None},
        LayoutCase{"empty paths only", [] { return TPaths(70000); }, Follow::Any},
        LayoutCase{"no paths", [] { return TPaths(); }, Follow::Any}),
    RowName<LayoutCase>);

// A reader's layout, made as it fills the paths share by share, is the one
// their records give, entry for entry: at the shares' edges too, where a
// share's first path follows the last of the share before.
struct ReadCase {
  const char* name;
  std::function<int(int)> sizeOf;
  int paths;
};

class ReadLayoutTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLayoutTable, MadeAsTheRecordsGiveIt) {
  std::string text = "<course>\n";
  for (int p = 0; p < GetParam().paths; ++p) {
    text += "<path>\n";
    for (int k = 0; k < GetParam().sizeOf(p); ++k) text += "139.00" + std::to_string(10 + k % 80) + ",35.01\n";
    text += "</path>\n";
  }
  const TTextBytes bytes(text);
  for (int shares : {1, 3, 7}) {
    for (std::size_t block : {std::size_t{16}, std::size_t{4096}}) {
      SCOPED_TRACE(std::to_string(shares) + " shares, blocks of " + std::to_string(block));
      TPaths paths;
      TPathLayout made;
      ParseCourseMap(bytes, paths, shares, block, &made);
      ASSERT_TRUE(made.Finished());
      const TPathLayout fromRecords(paths);
      ASSERT_EQ(made.size(), fromRecords.size());
      for (std::size_t p = 0; p < paths.size(); ++p) ASSERT_EQ(made[p], fromRecords[p]) << "path " << p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadLayoutTable,
    ::testing::Values(ReadCase{"two-point paths", [](int) { return 2; }, 3000},
                      ReadCase{"paths of every length, empty ones among them", [](int p) { return p % 70; }, 400},
                      ReadCase{"few long paths across the shares", [](int) { return 2500; }, 3},
                      ReadCase{"one point paths after long ones", [](int p) { return p < 2 ? 3000 : 1; }, 900},
                      ReadCase{"no points", [](int) { return 0; }, 500}),
    RowName<ReadCase>);

}  // namespace
}  // namespace velmora::testing
