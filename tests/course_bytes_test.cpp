// A course map whose bytes change while it is read: the reader counts the
// paths and points in a first pass and reads the file again to fill them.
// Whatever changes in between, it gives paths whose every point is read
// from the bytes (lines may be met cut, as by any reader of a file being
// rewritten), or raises the read error; it never writes past a path's room
// (the sanitizer builds run this too) nor leaves a point unwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "course/course_bytes.h"
#include "course/course_map.h"
#include "course/text_utils.h"
#include "table_row.h"

namespace velmora::testing {
namespace {

// Serves before for the first switchAfter reads and after from then on,
// no further than before's size: a file rewritten while it is read.
class ChangingBytes final : public TCourseBytes {
 public:
  ChangingBytes(const std::string& before, const std::string& after, int switchAfter)
      : before_(before), after_(after), switchAfter_(switchAfter) {}
  std::uint64_t Size() const override { return before_.size(); }
  bool Copies() const override { return true; }
  const char* Read(std::uint64_t offset, std::size_t n, char* room, std::size_t& got) const override {
    const std::string& text = reads_.fetch_add(1) < switchAfter_ ? before_ : after_;
    got = offset >= text.size() ? 0 : std::min<std::size_t>(n, text.size() - offset);
    std::memcpy(room, text.data() + offset, got);
    return room;
  }
  int Reads() const { return reads_.load(); }

 private:
  const std::string& before_;
  const std::string& after_;
  const int switchAfter_;
  mutable std::atomic<int> reads_{0};
};

// Every point value differs, so a point found in the result is known to
// come from a line of one of the two texts; every line is as long as any
// other (first + points stays below 900).
std::string Path(int first, int points) {
  std::string path = "<path>\n";
  for (int i = 0; i < points; ++i) {
    const int v = first + i;
    path += std::to_string(100 + v) + ".25," + std::to_string(200 + v) + ".5\n";
  }
  return path + "</path>\n";
}

const std::string kBefore = Path(0, 3) + Path(10, 5) + Path(20, 2) + Path(30, 6);

struct ChangeCase {
  const char* name;
  std::string after;
  bool sameLines;  // only values change: read after the count, after's paths
};

const std::vector<ChangeCase> kChanges = {
    {"a point more in a path", Path(0, 3) + Path(10, 6) + Path(20, 2) + Path(30, 6), false},
    {"a point fewer in a path", Path(0, 3) + Path(10, 4) + Path(20, 2) + Path(30, 6), false},
    {"a path more", Path(0, 3) + Path(40, 1) + Path(10, 5) + Path(20, 2) + Path(30, 6), false},
    {"a path fewer", Path(0, 3) + Path(20, 2) + Path(30, 6), false},
    {"cut short", kBefore.substr(0, kBefore.size() / 2), false},
    {"emptied", "", false},
    {"other values on the same lines", Path(50, 3) + Path(60, 5) + Path(70, 2) + Path(80, 6), true},
};

// Every value a point could take from the bytes of text: a line may be met
// cut at either end where the reads changed under it, so each part of each
// field of each line.
void AddValues(const std::string& text, std::set<long double>& values) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != ',') continue;
    const std::string field = text.substr(start, i - start);
    for (std::size_t from = 0; from < field.size(); ++from) {
      for (std::size_t to = from + 1; to <= field.size(); ++to) values.insert(StrToFloatZero(field.substr(from, to - from)));
    }
    start = i + 1;
  }
  values.insert(0);
}

void ExpectSame(const TPaths& got, const std::string& text) {
  TPaths expected;
  ParseCourseMap(text, expected, 1);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t p = 0; p < got.size(); ++p) {
    ASSERT_EQ(got[p].Points.size(), expected[p].Points.size()) << "path " << p;
    for (std::size_t i = 0; i < got[p].Points.size(); ++i) {
      ASSERT_TRUE(got[p].Points[i].Lat == expected[p].Points[i].Lat && got[p].Points[i].Lon == expected[p].Points[i].Lon)
          << "path " << p << " point " << i;
    }
  }
}

// Parses bytes, true where it succeeded; false where it raised the read
// error (any other failure fails the test).
bool Parses(const TCourseBytes& bytes, TPaths& paths, int shares, std::size_t block) {
  try {
    ParseCourseMap(bytes, paths, shares, block);
    return true;
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), IoError::kReadPastEnd);
    return false;
  }
}

class ChangeTable : public ::testing::TestWithParam<ChangeCase> {};

// One share and one block: the count reads the bytes once, the fill once.
TEST_P(ChangeTable, BetweenCountAndFillFailsOrGivesTheNewValues) {
  const ChangeCase& c = GetParam();
  ChangingBytes bytes(kBefore, c.after, 1);
  TPaths paths;
  const bool parsed = Parses(bytes, paths, 1, 1 << 20);
  if (c.sameLines) {
    ASSERT_EQ(bytes.Reads(), 2) << "the count and the fill each read the bytes once";
  }
  ASSERT_EQ(parsed, c.sameLines);
  if (parsed) ExpectSame(paths, c.after);
}

// The change after every number of reads, in many shares and blocks: each
// outcome is whole, and the two ends are the one text or the other.
TEST_P(ChangeTable, AtAnyMomentGivesWholePathsOrFails) {
  const ChangeCase& c = GetParam();
  // No more than before's size is read of either.
  const std::string after = c.after.substr(0, kBefore.size());
  std::set<long double> known;
  AddValues(kBefore, known);
  AddValues(after, known);
  for (int shares : {1, 2, 3, 7}) {
    for (std::size_t block : {4, 16, 1024}) {
      ChangingBytes unchanged(kBefore, c.after, INT_MAX);
      TPaths whole;
      ASSERT_TRUE(Parses(unchanged, whole, shares, block));
      const int reads = unchanged.Reads();
      for (int when = 0; when <= reads; ++when) {
        SCOPED_TRACE(::testing::Message() << shares << " shares, blocks of " << block << ", after " << when << " reads");
        ChangingBytes bytes(kBefore, c.after, when);
        TPaths paths;
        if (!Parses(bytes, paths, shares, block)) {
          ASSERT_GT(when, 0) << "the after text alone is a file of its own";
          ASSERT_LT(when, reads) << "the before text alone is a file of its own";
          continue;
        }
        for (const TPathRec& path : paths) {
          ASSERT_EQ(path.Count, static_cast<std::int64_t>(path.Points.size()));
          for (const TPathPt& point : path.Points) {
            ASSERT_TRUE(known.count(point.Lat) && known.count(point.Lon)) << "a value read from no bytes";
          }
        }
        if (when == 0) ExpectSame(paths, after);
        if (when == reads) ExpectSame(paths, kBefore);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ParseCourseMap, ChangeTable, ::testing::ValuesIn(kChanges), RowName<ChangeCase>);

}  // namespace
}  // namespace velmora::testing
