// The course map reader's values against the full number reader: every
// point line, whichever way it is read, gives exactly StrToFloatZero of its
// first two fields, in one share of the text or split across threads, and
// with each vector unit this processor has (AVX-512 reads a line of a
// layout met before in a step of its own).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "course/course_map.h"
#include "course/text_utils.h"
#include "table_row.h"
#include "test_files.h"
#include "vector_units.h"

namespace velmora::testing {
namespace {

using namespace std::string_literals;

// A point as the reader must give it, from an independent split of the
// line: fields end at commas, the first two are read by StrToFloatZero.
struct Expected {
  Extended lat = 0;
  Extended lon = 0;
};

bool IsPointLine(const std::string& line) { return line.find(',') != std::string::npos; }

Expected ExpectedPoint(const std::string& line) {
  const std::size_t comma = line.find(',');
  const std::size_t second = line.find(',', comma + 1);
  const std::string lat = line.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1);
  return Expected{StrToFloatZero(lat), StrToFloatZero(line.substr(0, comma))};
}

// Bit for bit, so a zero's sign and the last bit of the 80 count.
bool Same(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

struct PointLineCase {
  const char* name;
  std::string line;
};

const std::vector<PointLineCase> kLines = {
    {"plain", "139.74470000,35.65750000"},
    {"negative", "-0.5,-35.25"},
    {"plus signs", "+1.5,+2"},
    {"leading zeros", "000139.7,0035.6"},
    {"no fraction digits", "139.,35."},
    {"no integer digits", ".5,-.25"},
    {"nineteen significant digits", "1234567890.123456789,0.1234567890123456789"},
    {"twenty significant digits", "12345678901.123456789,1.2345678901234567890"},
    {"twenty digits after leading zeros", "0.00000000000000000001234567890123456789,1"},
    {"twenty-seven fraction digits", "0.123456789012345678901234567,1.000000000000000000000000001"},
    {"twenty-eight fraction digits", "0.1234567890123456789012345678,0.0000000000000000000000000001"},
    {"zero with many fraction digits", ".0000000000000000000000000000000000,0.000"},
    {"many digits", "1234567890123456789012345678901234567890.5,-98765432109876543210987654321"},
    {"halfway cases", "0.30000000000000000001,9007199254740993.5"},
    {"exponents", "1e5,-2.5E-3"},
    {"exponent beyond range", "1e5000,1.2e4932"},
    {"blanks around", " 1.5 , 2.5 "},
    {"blank inside", "1 .5,2. 5"},
    {"tab", "\t1,2\t"},
    {"empty fields", ","},
    {"three empty fields", ",,"},
    {"empty first field", ",35.5"},
    {"empty second field", "139.5,"},
    {"extra fields", "1,2,3,abc"},
    {"extra field numbers", "139.7447,35.6575,0,1e9"},
    {"minus zero", "-0,-0.0"},
    {"point only", ".,-."},
    {"sign only", "-,+"},
    {"not numbers", "abc,1x"},
    {"two points", "1.2.3,4..5"},
    {"two signs", "--1,+-2"},
    {"hex and words", "0x10,inf"},
    {"trailing dot then comma", "5.,6.,"},
    {"eight digits each side of the point", "12345678.12345678,-87654321.87654321"},
    {"sixteen whole digits", "1234567890123456,9876543210987654."},
    {"nineteen digits across the point", "123456789012.3456789,-1.234567890123456789"},
    {"twenty digits in runs of eight", "1234567890123456.7891,12345678.123456789012"},
    {"leading zeros past nineteen digits", "0000000000000000000001.5,-000000000000000000000.25"},
    {"colon after the digits", "12,345:"},
    {"slash after the digits", "12,3.45/"},
    {"high byte after the digits", "12345,6789\xff"},
    {"high byte after eight digits", "12345678,1.2345678\xfb"},
    {"nine whole digits", "123456789.5,-987654321.25"},
    {"nine fraction digits", "1.123456789,-2.987654321"},
    {"both negative", "-123.12345678,-12.12345678"},
    {"break at the window's last byte", "1234567.1234567,-123456.1234567"},
    {"break just past the window", "1234567.1234567,-1234567.1234567"},
    {"minus zero with fraction", "-0.00000000,-0.0"},
    {"plus signs with fraction", "+139.74470000,+35.65750000"},
    {"sign after the comma only", "139.7447,-35.6575"},
    {"point then comma", "139.,35.6575"},
    {"comma right after the point", "1.5,2.,3"},
    {"extra fields after a plain pair", "139.74470000,35.65750000,12.5,x"},
    {"plain pair longer than the window", "12345678.12345678,-12345678.12345678"},
    {"plain pair with fields past the window", "139.74470000,35.65750000,0123456789012345678"},
    {"space before the break", "139.7447,35.6575 "},
    {"starts as a closing marker", "</path>,35.5"},
    {"starts as an opening marker", "<path>,35.5"},
    {"a closing marker's bytes then more", "</path>1.5,2"},
    {"one field", "139.7447"},
    {"one field with blank", " 35 "},
    {"empty line", ""},
};

const char* const kBreaks[] = {"\n", "\r\n", "\r"};

class PointLineTable : public ::testing::TestWithParam<PointLineCase> {};

// The lines of a text as the reader must split them: at CR LF, a lone CR or
// a lone LF, no empty line after a final break.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') {
      line += text[i];
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The paths a line-by-line reading of text gives (up to its first NUL),
// against paths from index first on.
void ExpectPathsOf(const std::string& text, const TPaths& paths, std::size_t first) {
  std::vector<std::vector<Expected>> expected;
  bool inside = false;
  for (const std::string& line : LinesOf(text.substr(0, text.find('\0')))) {
    if (!inside) {
      if (line == "<path>") {
        expected.emplace_back();
        inside = true;
      }
    } else if (line == "</path>") {
      inside = false;
    } else if (IsPointLine(line)) {
      expected.back().push_back(ExpectedPoint(line));
    }
  }
  ASSERT_EQ(paths.size(), expected.size() + first);
  for (std::size_t p = 0; p < expected.size(); ++p) {
    const TPathRec& path = paths[p + first];
    ASSERT_EQ(path.Count, static_cast<std::int64_t>(expected[p].size())) << "path " << p;
    ASSERT_EQ(path.Points.size(), expected[p].size()) << "path " << p;
    for (std::size_t i = 0; i < expected[p].size(); ++i) {
      ASSERT_TRUE(Same(path.Points[i].Lat, expected[p][i].lat) && Same(path.Points[i].Lon, expected[p][i].lon))
          << "path " << p << " point " << i;
    }
  }
}

// The line with every digit changed: the same bytes that are not digits in
// the same places, other values.
std::string OtherDigits(const std::string& line) {
  std::string twin = line;
  for (char& c : twin) {
    if (c >= '0' && c <= '9') c = static_cast<char>('0' + (c - '0' + 7) % 10);
  }
  return twin;
}

TEST_P(PointLineTable, GivesTheFullReadersValuesWhateverTheBreak) {
  const PointLineCase& c = GetParam();
  for (TVectorUnit unit : UnitsOfThisProcessor()) {
    UnitChoice choice(unit);
    for (const char* brk : kBreaks) {
      // As the last line too, with and without a break after it, and with a
      // long text after it, where a line is read in one step; the line
      // again after its twin, where its layout has been met before.
      const std::string after(48, 'x');
      const std::string open = "<path>" + std::string(brk);
      const std::string twice = c.line + brk + OtherDigits(c.line) + brk + c.line;
      for (const std::string& text : {open + c.line + brk + "</path>" + brk, open + c.line + brk, open + c.line,
                                      open + c.line + brk + "</path>" + brk + after,
                                      open + twice + brk + "</path>" + brk + after, open + twice}) {
        SCOPED_TRACE(::testing::Message() << NameOf(unit) << ": " << ::testing::PrintToString(text));
        TPaths paths;
        ParseCourseMap(text, paths);
        ExpectPathsOf(text, paths, 0);
      }
    }
  }
}

// Read a block at a time, as a long map is, so that the line falls at the
// end of a block whose reads may go no further than a little past it.
TEST_P(PointLineTable, GivesTheFullReadersValuesReadInBlocks) {
  const PointLineCase& c = GetParam();
  for (TVectorUnit unit : UnitsOfThisProcessor()) {
    UnitChoice choice(unit);
    for (const char* brk : kBreaks) {
      std::string text = "<path>"s + brk;
      for (int i = 0; i < 40; ++i) text += (i % 3 == 1 ? OtherDigits(c.line) : c.line) + brk;
      for (std::size_t block : {1, 17, 100, 600}) {
        for (int shares : {1, 3}) {
          SCOPED_TRACE(::testing::Message() << NameOf(unit) << ", blocks of " << block << ", " << shares << " shares, "
                                            << ::testing::PrintToString(brk));
          TPaths paths;
          ParseCourseMap(TTextBytes(text), paths, shares, block);
          ExpectPathsOf(text, paths, 0);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ParseCourseMap, PointLineTable, ::testing::ValuesIn(kLines), RowName<PointLineCase>);

// Large enough to be read by several threads, with paths of every length
// from one line to most of the text, the shares falling wherever they fall:
// every path and every value as a line-by-line reading gives them.
TEST(ParseCourseMap, SplitAcrossThreadsGivesEveryPathAndValueInOrder) {
  std::string text = "header,1\n</path>\n";
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>(state >> 33);
  };
  // Path lengths: short ones, then one long one across the middle.
  const std::size_t lengths[] = {1, 0, 2, 3, 7, 300001, 2, 1, 5000, 40000, 2, 9};
  int rows = 0;
  for (std::size_t length : lengths) {
    text += "<path>";
    text += kBreaks[next() % 3];
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly plain points, with any row of the table mixed in.
      const std::size_t pick = next() % 8;
      if (pick == 0) {
        text += kLines[next() % kLines.size()].line;
      } else {
        text += std::to_string(next() % 360) + "." + std::to_string(next() % 100000000) + "," +
                (pick == 1 ? "-" : "") + std::to_string(next() % 90) + "." + std::to_string(next() % 10000000);
      }
      text += kBreaks[next() % 3];
      ++rows;
    }
    text += next() % 2 ? "</path>" : "<path>";  // an inner <path> is an ordinary line
    text += kBreaks[next() % 3];
    text += "between,paths\n";
  }
  ASSERT_GT(rows, 300000);

  for (TVectorUnit unit : UnitsOfThisProcessor()) {
    SCOPED_TRACE(NameOf(unit));
    UnitChoice choice(unit);
    TPaths paths{TPathRec{1, {TPathPt{9, 9}}}};  // appended to
    ParseCourseMap(text, paths);
    ExpectPathsOf(text, paths, 1);
  }
}

// So many short paths that their records are made on several threads:
// every one is there, in order, empty ones too, after the paths there were,
// also in room that held other paths before.
TEST(ParseCourseMap, ManyShortPathsGiveEveryPathAndValueInOrder) {
  std::string text;
  std::uint64_t state = 777;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>(state >> 33);
  };
  constexpr int kPaths = 150000;
  for (int p = 0; p < kPaths; ++p) {
    text += "<path>\n";
    for (std::size_t i = next() % 4; i > 0; --i) {
      text += std::to_string(next() % 360) + "." + std::to_string(next() % 1000) + "," + std::to_string(next() % 90) +
              "." + std::to_string(next() % 1000) + "\n";
    }
    text += "</path>\n";
  }
  TPaths paths{TPathRec{1, {TPathPt{9, 9}}}, TPathRec{}};  // appended to
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "fresh room" : "room used before");
    ParseCourseMap(text, paths);
    ASSERT_EQ(paths.size(), std::size_t{kPaths} + 2);
    EXPECT_EQ(paths[0].Count, 1);
    EXPECT_TRUE(paths[1].Points.empty());
    ExpectPathsOf(text, paths, 2);
    paths.resize(2);  // the room stays, with what its paths left in it
  }
}

// A map that runs out of room part-way, under every address-space limit
// from too little for its first point block to enough for all: the parse
// either gives every path or raises OutOfMemoryError, and whatever the list
// holds then can be given back. The list's room holds garbage beforehand,
// so a path left unmade when the room ran out would be given back as
// garbage, and the child dies of it.
TEST(ParseCourseMap, RunningOutOfRoomPartWayLeavesEveryPathMade) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory runs out under the limits first, and it stops the process";
#endif
  constexpr int kPaths = 40000;
  std::string text;
  for (int p = 0; p < kPaths; ++p) text += "<path>\n1.5,2.5\n3.5,4.5\n</path>\n";
  const std::string outcome = RunInChild([&] {
    int whole = 0;
    int partWay = 0;  // refused with some paths filled and some not
    for (std::uint64_t extra = 0; extra <= (std::uint64_t{96} << 20); extra += std::uint64_t{256} << 10) {
      TPaths paths;
      paths.reserve(kPaths);
      std::memset(static_cast<void*>(paths.data()), 0xA5, kPaths * sizeof(TPathRec));
      rlimit limit{};
      ::getrlimit(RLIMIT_AS, &limit);
      const rlim_t before = limit.rlim_cur;
      limit.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + extra);
      if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("<setrlimit failed>");
      bool refused = false;
      try {
        ParseCourseMap(text, paths, 8);
      } catch (const OutOfMemoryError&) {
        refused = true;
      }
      limit.rlim_cur = before;
      ::setrlimit(RLIMIT_AS, &limit);
      std::size_t filled = 0;
      for (const TPathRec& path : paths) filled += path.Points.size() == 2 ? 1 : 0;
      if (!refused && (paths.size() != kPaths || filled != kPaths)) return std::string("a whole parse lost paths");
      if (refused && paths.size() == kPaths && filled > 0 && filled < kPaths) ++partWay;
      if (!refused) ++whole;
      ReleasePaths(paths);
    }
    return std::string(whole > 0 ? "whole" : "never whole") + ", " + (partWay > 0 ? "part-way" : "never part-way");
  });
  EXPECT_EQ(outcome, "whole, part-way");
}

struct LayoutCase {
  const char* name;
  std::string lines;
};

// Lines one after another whose bytes that are not digits stand in the same
// places, or in ever other places: a line is read by its own bytes, never
// by the layout of the one before.
const std::vector<LayoutCase> kLayouts = {
    {"same places, other marks", "12.5,3.5\n12,5.3,5\n12.5,3.5\n12,5.3,5\n"},
    {"signs in turn", "-1.5,-2.5\n+1.5,+2.5\n-1.5,+2.5\nx1.5,-2.5\n-1.5,-2.5\n"},
    {"extra fields in the same places", "1.5,2.5,ab\n3.5,4.5,c-\n5.5,6.5,1.\n7.5,8.5,ab\n"},
    {"point and comma swapped", "1.25,3.5\n1,25.3,5\n1.25,3.5\n"},
    {"CR LF, then a lone CR before digits", "1.5,2.5\r\n3.5,4.5\r5.5,6.5\r\n7.5,8.5\r9.5,1.5\n"},
    {"breaks in turn", "1.5,2.5\r\n3.5,4.5\n\r5.5,6.5\r\r7.5,8.5\n\n9.5,1.5\r\n"},
    {"minus zeros among zeros", "-0.0,0.0\n0.0,-0.0\n-0.0,-0.0\n0.0,0.0\n"},
    {"many layouts in turn", [] {
       // Every count of whole digits of both numbers, twice over: more
       // layouts than are kept at once.
       std::string lines;
       for (int round = 0; round < 2; ++round) {
         for (int a = 1; a <= 8; ++a) {
           for (int b = 1; b <= 8; ++b) {
             lines += std::string(static_cast<std::size_t>(a), static_cast<char>('0' + (a + round) % 10)) + ".5," +
                      (b % 2 ? "-" : "") + std::string(static_cast<std::size_t>(b), '7') + "." +
                      std::string(static_cast<std::size_t>(9 - b), static_cast<char>('0' + b)) + "\n";
           }
         }
       }
       return lines;
     }()},
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, ReadsEachLineByItsOwnBytes) {
  // With a long line after them, so that every one is read in one step.
  const std::string text = "<path>\n" + GetParam().lines + "</path>\n" + std::string(48, 'x');
  for (TVectorUnit unit : UnitsOfThisProcessor()) {
    SCOPED_TRACE(NameOf(unit));
    UnitChoice choice(unit);
    TPaths paths;
    ParseCourseMap(text, paths);
    ExpectPathsOf(text, paths, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ParseCourseMap, LayoutTable, ::testing::ValuesIn(kLayouts), RowName<LayoutCase>);

struct CutCase {
  const char* name;
  std::string text;
};

// Small texts cut into every number of shares up to one a byte, so that a
// share starts at every line and meets what came before it in every state:
// inside a path or not, before or after its first marker line, with a NUL
// in an earlier, the same or a later share.
const std::vector<CutCase> kCuts = {
    {"inner path line after a cut", "<path>\n1,2\n3,4\n<path>\n5,6\n7,8\n</path>\n9,9\n<path>\n1.5,2.5\n"},
    {"stray end marker after a cut", "x,y\n</path>\n<path>\n1,2\n</path>\n</path>\n3,4\n<path>\n5,6\n"},
    {"long path without markers", "<path>\n1,2\n3,4\n5,6\n7,8\n9,10\n11,12\n13,14\n</path>"},
    {"no path at all", "1,2\n3,4\nheader\n</path>\n5,6\n"},
    {"empty paths", "<path>\n</path>\n<path>\n</path>\n<path>\n1,2\n</path>\n<path>\n"},
    {"CR LF and lone CR", "<path>\r\n1,2\r\n\r\n3,4\r</path>\r\n<path>\r5,6\r\n7,8\r"},
    {"NUL in a later line", "<path>\n1,2\n3,4\n</path>\n<path>\n5,6\0\n7,8\n</path>\n<path>\n9,9\n"s},
    {"NUL after a CR", "<path>\n1,2\r\0\n3,4\n<path>\n5,6\n"s},
    {"NUL in the first line", "<pa\0th>\n1,2\n"s},
    {"no break at all", "1,2"},
    {"opening marker at the very end", "<path>\n1,2\n</path>\n<path>"},
    {"opening marker just before a NUL", "<path>\n1,2\n</path>\n<path>\0\n3,4\n"s},
    {"markers inside lines", "a<path>\n<path>\n1,2\nb</path>\n3,4\n</path>\nc<path>\n5,6\n"},
    {"markers with more after them", "<path>\n1,2\n</path>x\n3,4\n</path> \n5,6\n</path>\n<path>y\n7,8\n<path>\n9,9\n"},
};

class CutTable : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTable, GivesThePathsOfOneShareWhereverTheCutsFall) {
  const std::string& text = GetParam().text;
  for (int shares = 1; shares <= static_cast<int>(text.size()) + 1; ++shares) {
    SCOPED_TRACE(::testing::Message() << shares << " shares");
    TPaths paths;
    ParseCourseMap(text, paths, shares);
    ExpectPathsOf(text, paths, 0);
  }
}

// The same texts twice over, after a first line of every length up to a
// read's width and more, so that each line, break and marker falls at every
// place of a wide read, and a line runs on from one read into the next.
TEST_P(CutTable, GivesThePathsWhereverTheLinesLieInTheReads) {
  const std::string& text = GetParam().text;
  for (TVectorUnit unit : UnitsOfThisProcessor()) {
    UnitChoice choice(unit);
    for (std::size_t first = 0; first <= 70; ++first) {
      const std::string shifted = std::string(first, first % 2 ? '#' : ',') + "\n" + text + "\n" + text;
      for (int shares = 1; shares <= 3; ++shares) {
        SCOPED_TRACE(::testing::Message() << NameOf(unit) << ", first line " << first << ", " << shares << " shares");
        TPaths paths;
        ParseCourseMap(shifted, paths, shares);
        ExpectPathsOf(shifted, paths, 0);
      }
    }
  }
}

// Read a few bytes at a time, as a map far longer than a block is: each
// block ends at a line start found past it, and a line longer than a block
// widens the window it is read in.
TEST_P(CutTable, GivesThePathsWhateverTheBlockSize) {
  const std::string& text = GetParam().text;
  for (TVectorUnit unit : UnitsOfThisProcessor()) {
    UnitChoice choice(unit);
    for (std::size_t block = 1; block <= text.size() + 1; ++block) {
      for (int shares = 1; shares <= 5; ++shares) {
        SCOPED_TRACE(::testing::Message() << NameOf(unit) << ", blocks of " << block << ", " << shares << " shares");
        TPaths paths;
        ParseCourseMap(TTextBytes(text), paths, shares, block);
        ExpectPathsOf(text, paths, 0);
      }
    }
  }
}

// From a file, copied a block at a time into each thread's own window.
TEST_P(CutTable, GivesThePathsReadFromAFileInBlocks) {
  const std::string& text = GetParam().text;
  ScratchDir dir;
  const std::string path = dir.File("map.pth");
  WriteBytes(path, Bytes(text.begin(), text.end()));
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const TFileBytes bytes(fd, text.size());
  for (std::size_t block : {1, 2, 5, 64}) {
    for (int shares = 1; shares <= static_cast<int>(text.size()) + 1; ++shares) {
      SCOPED_TRACE(::testing::Message() << "blocks of " << block << ", " << shares << " shares");
      TPaths paths;
      ParseCourseMap(bytes, paths, shares, block);
      ExpectPathsOf(text, paths, 0);
    }
  }
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(ParseCourseMap, CutTable, ::testing::ValuesIn(kCuts), RowName<CutCase>);

}  // namespace
}  // namespace velmora::testing
