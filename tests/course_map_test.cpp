// The course map reader: its number and field helpers, its line splitting and
// its path blocks, read from real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/io.h"
#include "course/course_map.h"
#include "course/text_utils.h"
#include "descriptor_check.h"
#include "table_row.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using namespace std::string_literals;

// Exponent digits are taken in while the value so far is below 500. "4999" grows as 4, 49, 499,
// 4999 and is read whole; "5000" reaches 500 after three digits, and the 0 left over makes the
// whole text no number. The range is judged on the final value, not on the exponent:
// "0.00001e4937" is 1e4932 and fits, while "1.2e4932" does not and gives 0.
TEST(StrToFloatZero, ReadsTheNumberGrammarAndGivesZeroForAnythingElse) {
  const struct {
    std::string text;
    Extended value;
  } cases[] = {
      {" +1.5e ", 1.5L},
      {".", 0},
      {"1.", 1},
      {".5", 0.5L},
      {"-.5E+2", -50},
      {"  139.7447  ", 139.7447L},  // correctly rounded to 80 bits, not via double
      {"0.1", 0.1L},
      {"-35.6575", -35.6575L},
      {"7", 7},
      {"1e", 1},
      {"1e-", 1},
      {"2E-3", 0.002L},
      {"-0", -0.0L},
      {"1e500", 1e500L},
      {"1e0500", 1e500L},       // leading zeros do not count towards 500
      {"1e499", 1e499L},
      {"1e4932", 1e4932L},      // just inside the extended range
      {"0.00001e4937", 1e4932L},
      {"1.2e4932", 0},          // just beyond it
      {"-1e4933", 0},
      {"1e4999", 0},            // reading stops at 4999, a value beyond the range
      {"1e5000", 0},            // reading stops at 500 with a digit left over
      {"1e5001", 0},
      {"1e-5000", 0},
      {"0." + std::string(4999, '0') + "1e5000", 0},       // not 1: the last 0 is left over
      {"0." + std::string(4499, '0') + "1e4999", 1e499L},  // 4999 is read whole
      {std::string(3000, '0') + "1", 1},
      {"abc", 0},
      {"", 0},
      {" ", 0},
      {"+", 0},
      {"-", 0},
      {"e5", 0},
      {".e5", 0},
      {"0x10", 0},
      {"inf", 0},
      {"nan", 0},
      {"1 5", 0},
      {"1.2.3", 0},
      {"--1", 0},
      {"\t1", 0},               // only the space is a blank
      {"1\t", 0},
      {"1,5", 0},
      {"1'000", 0},
  };
  for (const auto& c : cases) {
    // Some texts are thousands of zeros long, so the trace shows the first 40 characters only.
    SCOPED_TRACE("\"" + c.text.substr(0, 40) + "\"");
    const Extended value = StrToFloatZero(c.text);
    EXPECT_EQ(value, c.value);
    // == holds between 0 and -0, so the sign is checked on its own. "-0" must keep its minus,
    // while refused texts such as "-" or "-1e4933" must give a plain positive 0.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  }
}

// The application takes the user's locale; a comma-decimal one must not stop
// coordinates written with "." from being read.
TEST(StrToFloatZero, PointIsTheSeparatorUnderACommaLocale) {
  // The locale is built in here, so the test does not depend on de_DE being installed.
  ScratchDir dir;
  // The output is thrown away; the exit status, checked next, tells whether the build worked.
  const std::string make = "localedef -i de_DE -f UTF-8 '" + dir.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(make.c_str())) << "localedef could not build de_DE";
  // LOCPATH and setlocale() act on the whole process, so they are changed in a child to keep the
  // other tests in their own locale.
  const std::string result = RunInChild([&] {
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) return std::string("no locale");
    // The separator in force goes into the result. Without that proof, the checks could pass
    // simply because the locale never took effect.
    std::string out = std::localeconv()->decimal_point;
    out += StrToFloatZero("139.7447") == 139.7447L ? " point read" : " point misread";
    // "139,7447" must give 0, not 139.7447 as a locale-aware reader would, nor 139 from stopping
    // at the comma.
    out += StrToFloatZero("139,7447") == 0 ? " comma refused" : " comma read";
    return out;
  });
  EXPECT_EQ(result, ", point read comma refused");
}

// Pieces are kept exactly as they stand, blanks and empty ones included, since the callers tell
// lines apart by the number of fields. Even an empty text gives one empty piece, and ";" splits
// nothing when the delimiter is ",".
TEST(SplitText, GivesOnePieceMoreThanDelimitersAndAppends) {
  const struct {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"139.7,35.6,0", {"139.7", "35.6", "0"}},
      {",", {"", ""}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {" a ; b ", {" a ; b "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    // Something is already in the list, so a SplitText that cleared it first would fail.
    std::vector<std::string> list{"kept"};
    SplitText(list, c.text, ',');
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(list, expected);
  }
}

// CR LF is one break, but LF CR is two, which is why "a\n\rb" has an empty line in the middle. A
// break ends a line and opens none: "a\r\n" gives one line, not a second empty one. At a NUL the
// text so far still counts as a line if it has any characters. The cases with a NUL need the s
// suffix, because a std::string made from a plain literal would end at it.
TEST(ForEachLine, BreaksAtCrLfLoneCrAndLoneLfAndStopsAtNul) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"\n", {""}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb\n\n", {"a", "", "b", ""}},
      {"a\nb\0c\nd"s, {"a", "b"}},
      {"\0a"s, {}},
      {"a\r\0\nb"s, {"a"}},
      {"\xe3\x82\xb3\xff,\x80", {"\xe3\x82\xb3\xff,\x80"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    // The view is copied into a std::string at once, so the collected lines do not depend on the
    // views staying valid.
    ForEachLine(c.text, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, c.lines) << "case of " << c.text.size() << " bytes";
  }
}

using Points = std::vector<std::pair<Extended, Extended>>;  // (lon, lat)

// Puts longitude first, as the lines of a .pth do, so expected values read like the file text.
// TPathPt itself holds latitude first: TPathPt{9, 8} appears here as {8, 9}. Count is checked
// against the real number of points on the way.
std::vector<Points> Shape(const TPaths& paths) {
  std::vector<Points> shape;
  for (const TPathRec& path : paths) {
    EXPECT_EQ(path.Count, static_cast<std::int64_t>(path.Points.size()));
    Points& points = shape.emplace_back();
    for (const TPathPt& pt : path.Points) points.emplace_back(pt.Lon, pt.Lat);
  }
  return shape;
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

// Every test of the reader checks that it leaves no file open, whichever way
// the read ends.
class LoadCourseMapFile : public NoFileLeftOpen {};

// A file text and the paths it must give, points longitude first. {{}} means one path without
// points, {} no path at all.
struct PathBlocksCase {
  const char* name;
  std::string text;
  std::vector<Points> paths;
};

// Takes the parameter through WithParamInterface because NoFileLeftOpen is already a test fixture;
// TestWithParam would bring in a second Test base.
class CourseMapTable : public NoFileLeftOpen, public ::testing::WithParamInterface<PathBlocksCase> {};

TEST_P(CourseMapTable, ReadsPathBlocksFromTheFile) {
  const PathBlocksCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("map.pth");
  WriteText(path, c.text);
  // A path left from before, with its count. The reader has to replace it, even for an empty file,
  // which is a success that gives no paths.
  TPaths paths{TPathRec{1, {TPathPt{9, 9}}}};
  std::int64_t pathCount = 1;
  ASSERT_TRUE(LoadCourseMap(path, paths, pathCount));
  EXPECT_EQ(Shape(paths), c.paths);
  EXPECT_EQ(pathCount, static_cast<std::int64_t>(c.paths.size()));
}

// A marker counts only as a whole line, exact in case and blanks. Inside a path, a line with one
// field gives no point; with two or more, the first two are longitude and latitude, and one that
// is no number becomes 0. So "," gives {0, 0}, while "</path> " with a blank is a one-field line
// that neither ends the path nor adds to it. A path still open at the end of the text, or at a
// NUL, is kept.
INSTANTIATE_TEST_SUITE_P(
    LoadCourseMap, CourseMapTable,
    ::testing::ValuesIn(std::vector<PathBlocksCase>{
        {"mixed breaks", "header\r\n<path>\r\n1,2\n3,4\r5,6\r\n</path>\n", {{{1, 2}, {3, 4}, {5, 6}}}},
        {"NUL in the middle", "<path>\n1,2\n3\0,4\n5,6\n</path>\n"s, {{{1, 2}}}},
        {"markers indented or capitalised",
         " <path>\n1,2\n</path>\n<PATH>\n3,4\n</PATH>\n<path> \n5,6\n</path>\n\t<path>\n7,8\n",
         {}},
        {"<path> inside a path", "<path>\n1,2\n<path>\n3,4\n</path>\n", {{{1, 2}, {3, 4}}}},
        {"path open at the end", "<path>\n1,2\n3,4", {{{1, 2}, {3, 4}}}},
        {"empty path", "<path>\n</path>\n", {{}}},
        {"one-point path", "<path>\n1,2\n</path>\n", {{{1, 2}}}},
        {"one-field and blank lines", "<path>\n1\n\n  \n1,2\n</path>", {{{1, 2}}}},
        {"first field not a number", "<path>\nabc,35.5\n,\n</path>", {{{0, 35.5L}, {0, 0}}}},
        {"two blocks", "<path>\n1,2\n</path>\nnoise\n</path>\n<path>\n3,4\n5,6\n</path>\n",
         {{{1, 2}}, {{3, 4}, {5, 6}}}},
        {"extra fields and blanks", "<path>\n139.7447,35.6575,0\n 1.5 , -2.25 ,x,y\n</path>",
         {{{139.7447L, 35.6575L}, {1.5L, -2.25L}}}},
        {"CR only", "<path>\r\r1,2\r</path>\r", {{{1, 2}}}},
        {"end marker with blanks is a point line", "<path>\n1,2\n</path> \n3,4\n", {{{1, 2}, {3, 4}}}},
        {"empty file", "", {}},
    }),
    RowName<PathBlocksCase>);

// A file large enough to be read in shares, one a core, with a path across
// every place a share could start: the paths of its text, bit for bit.
TEST_F(LoadCourseMapFile, LargeFileGivesThePathsOfItsText) {
  std::string text;
  for (int path = 0; path < 7; ++path) {
    text += "<path>\n";
    for (int i = 0; i < 150000; ++i) {
      // Adding 10000000 fixes the fraction at eight digits, so each line has its own longitude and
      // no zero padding is needed: i = 5 gives "100.10000005". Neighbouring points differ, so one
      // lost, doubled or out of place would show.
      text += std::to_string(100 + path) + "." + std::to_string(10000000 + i) + "," +
              std::to_string(i % 90) + "." + std::to_string(i % 7) + "\n";
    }
    text += "</path>\n";
  }
  // 7 paths of 150,000 lines are 1,050,000 lines of 17 or 18 bytes, at least 17,850,000 in all,
  // which is over the 16,777,216 asked for here. Shorter lines could drop below that without
  // anyone noticing, hence the check.
  ASSERT_GT(text.size(), std::size_t{16} << 20);
  ScratchDir dir;
  const std::string path = dir.File("large.pth");
  WriteText(path, text);
  TPaths loaded;
  std::int64_t pathCount = 0;
  ASSERT_TRUE(LoadCourseMap(path, loaded, pathCount));
  TPaths parsed;
  // The expected paths come from the same text in memory, so the test compares two ways of reading
  // rather than a list of a million points.
  ParseCourseMap(text, parsed, 1);
  ASSERT_EQ(pathCount, 7);
  // These are ASSERTs because the loops below index both sides and would run past the end if the
  // sizes differed.
  ASSERT_EQ(loaded.size(), parsed.size());
  for (std::size_t p = 0; p < parsed.size(); ++p) {
    ASSERT_EQ(loaded[p].Points.size(), parsed[p].Points.size()) << "path " << p;
    for (std::size_t i = 0; i < parsed[p].Points.size(); ++i) {
      // An 80-bit value fills 10 bytes and the rest of its storage is padding with no fixed
      // content, so the comparison stops at 10. Comparing bytes also tells 0 from -0.
      ASSERT_TRUE(std::memcmp(&loaded[p].Points[i].Lat, &parsed[p].Points[i].Lat, 10) == 0 &&
                  std::memcmp(&loaded[p].Points[i].Lon, &parsed[p].Points[i].Lon, 10) == 0)
          << "path " << p << " point " << i;
    }
  }
}

// Anything but a regular file is answered with false, and the paths and the count stay as they
// were. That differs from a file which exists but fails to open or read, after which both are
// empty.
TEST_F(LoadCourseMapFile, NoRegularFileChangesNothing) {
  ScratchDir dir;
  const std::string directory = dir.File("dir.pth");
  const std::string fifo = dir.File("fifo.pth");
  ASSERT_EQ(0, ::mkdir(directory.c_str(), 0755));
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));  // opening it would block for good
  for (const std::string& path : {dir.File("missing.pth"), directory, fifo}) {
    SCOPED_TRACE(path);
    TPaths paths{TPathRec{1, {TPathPt{9, 8}}}};
    std::int64_t pathCount = 1;
    EXPECT_FALSE(LoadCourseMap(path, paths, pathCount));
    EXPECT_EQ(Shape(paths), (std::vector<Points>{{{8, 9}}}));
    EXPECT_EQ(pathCount, 1);
  }
}

// Here the old map is gone after the error: the result ends in "0|0", no paths and a count of 0,
// though it started with one of each.
TEST_F(LoadCourseMapFile, OpenFailureNamesTheFileAndLeavesNoPaths) {
  ScratchDir dir;
  const std::string path = dir.File("locked.pth");
  WriteText(path, "<path>\n1,2\n</path>\n");
  ::chmod(path.c_str(), 0);
  // Root would open the file in spite of its permissions, so the load has to run without that
  // privilege.
  const std::string result = RunUnprivileged([&] {
    TPaths paths{TPathRec{1, {TPathPt{9, 8}}}};
    std::int64_t pathCount = 1;
    std::string text = ErrorTextOf([&] { LoadCourseMap(path, paths, pathCount); });
    return text + "|" + std::to_string(paths.size()) + "|" + std::to_string(pathCount);
  });
  EXPECT_EQ(result, "ファイル \"" + path + "\". ファイルへのアクセスが拒否されました は開けません|0|0");
}

// A run-time power attribute of a device without run-time power management:
// a regular file of 4096 bytes whose read fails with EIO. (/proc files that
// fail to read report size 0 and so read as empty.)
TEST_F(LoadCourseMapFile, ReadFailureAfterOpeningIsReportedAndLeavesNoPaths) {
  const std::string path = "/sys/devices/software/power/autosuspend_delay_ms";
  std::uint64_t size = 0;
  // The attribute depends on the kernel, so the test is skipped where it is absent. A size of 0
  // would not do either: the file would count as empty and no read would fail.
  if (!IsRegularFile(path, &size) || size == 0) GTEST_SKIP() << path << " is not here";
  TPaths paths{TPathRec{1, {TPathPt{9, 8}}}};
  std::int64_t pathCount = 1;
  // 5 is the value of EIO on Linux. The file opens without trouble, so the error can only come
  // from the read, and by then the old paths must be cleared and the count set to 0.
  EXPECT_EQ(ErrorTextOf([&] { LoadCourseMap(path, paths, pathCount); }), "I/O エラー (5)");
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(pathCount, 0);
}

}  // namespace
}  // namespace velmora::testing
