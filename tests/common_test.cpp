/*
 * Pins down the helpers beneath the window: ten-byte extended numbers, file name parts, I/O error
 * codes and texts, and the average speed division. The tests share no state, so their order does
 * not matter. Numbers are compared exactly, which relies on long double being the 80-bit x87
 * format. Some of the Japanese texts are also expected in the error box by the window tests, so a
 * change of wording has to be made in both places.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/errors.h"
#include "common/extended.h"
#include "common/file_name.h"
#include "rundata/lap_track.h"
#include "table_row.h"

namespace velmora {
namespace {

// The exponent 16384 is the bias 16383 plus one, and the significand over 2^63 is about 1.5708, so
// the value is 1.5708 * 2, about 3.1416.
TEST(Extended, PiIsTheStoredConstant) {
  EXPECT_EQ(Pi, ExtendedFromBits(0xC90FDAA22168C235ull, 16384));
}

TEST(Extended, DecodesTheLayoutOfTheFile) {
  // 1.5 = significand 0xC000..., exponent 16383; -2 = sign set, exponent 16384.
  EXPECT_EQ(ExtendedFromBits(0xC000000000000000ull, 0x3FFF), 1.5L);
  // The significand's top bit is the explicit 1, so this one is 1.0. 0xC000 is the sign 0x8000
  // plus the exponent 0x4000, which makes -(1.0 * 2).
  EXPECT_EQ(ExtendedFromBits(0x8000000000000000ull, 0xC000), -2.0L);
  EXPECT_EQ(ExtendedFromBits(0, 0), 0.0L);
}

TEST(Extended, EncodeWritesTenBytesAndNothingAround) {
  std::uint8_t bytes[14];
  std::memset(bytes, 0xAB, sizeof bytes);
  EncodeExtended(bytes + 2, -2.0L);
  // Low bytes come first: the significand's 0x80 closes its eight bytes and 0xC000 follows as 00
  // C0. The two 0xAB at either end must survive; copying a whole long double would overrun them,
  // as it takes more than ten bytes in memory.
  const std::uint8_t expected[14] = {0xAB, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0, 0xAB, 0xAB};
  EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
}

TEST(Extended, NaNPayloadsSurviveARoundTrip) {
  // A quiet NaN with a payload and a signalling one keep every bit.
  for (std::uint64_t significand : {0xC000000000001234ull, 0x8000000000000001ull}) {
    std::uint8_t in[10], out[10];
    std::memcpy(in, &significand, 8);
    // With the next byte this is 0x7FFF, low byte first: sign clear and exponent all ones, which
    // marks a NaN.
    in[8] = 0xFF;
    in[9] = 0x7F;
    // Compared as bytes, since a NaN is not equal even to itself. A detour through double would
    // set the quiet bit and drop the low payload bits.
    EncodeExtended(out, DecodeExtended(in));
    EXPECT_EQ(0, std::memcmp(in, out, 10)) << std::hex << significand;
  }
}

struct ExtCase {
  const char* path;
  const char* expected;
};

TEST(FileName, ChangeFileExtReplacesFromTheLastDotOfTheName) {
  // A dot counts only after the last slash, so "/home/u.d/run" gains an extension and its folder
  // keeps its name. In ".hidden" the whole name is the extension and is replaced.
  const ExtCase cases[] = {
      {"/home/u/run1.rvx", "/home/u/run1.rvx"},
      {"/home/u/run1.txt", "/home/u/run1.rvx"},
      {"/home/u/run1", "/home/u/run1.rvx"},
      {"/home/u/run.1.bak", "/home/u/run.1.rvx"},
      {"/home/u.d/run", "/home/u.d/run.rvx"},
      {"/home/u/.hidden", "/home/u/.rvx"},
      {"/home/u/run.", "/home/u/run.rvx"},
      {"run1.txt", "run1.rvx"},
      {"/tmp/走行 データ.txt", "/tmp/走行 データ.rvx"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeFileExt(c.path, ".rvx"), c.expected) << c.path;
}

TEST(FileName, ExtractFileNameTakesThePartAfterTheLastSlash) {
  EXPECT_EQ(ExtractFileName("/a/b/走行.rvx"), "走行.rvx");
  EXPECT_EQ(ExtractFileName("run.rvx"), "run.rvx");
  EXPECT_EQ(ExtractFileName("/a/b/"), "");
}

// Several errno values may share one code, as EACCES and EROFS do. One without a code of its own
// gets kSystemError and shows its number, such as 16 for EBUSY.
struct IoErrnoCase {
  const char* name;
  int err;
  int code;
  const char* text;
};

class IoErrorFromErrno : public ::testing::TestWithParam<IoErrnoCase> {};

TEST_P(IoErrorFromErrno, KeepsTheTableCodeAndTheErrnoApartAndNamesTheCauseInJapanese) {
  const IoErrnoCase& c = GetParam();
  const IoError error = IoError::FromErrno(c.err);
  EXPECT_EQ(error.Code(), c.code);
  EXPECT_EQ(error.Errno(), c.err);
  EXPECT_STREQ(error.what(), c.text);
}

// EIO is 5, the table's code for "access denied": only the split keeps the
// two apart.
INSTANTIATE_TEST_SUITE_P(
    Errors, IoErrorFromErrno,
    ::testing::Values(IoErrnoCase{"NoSuchFile", ENOENT, IoError::kFileNotFound, "ファイルが見つかりません"},
                      IoErrnoCase{"NameTooLong", ENAMETOOLONG, IoError::kBadFileName, "ファイル名の指定が間違っています"},
                      IoErrnoCase{"TooManyOpen", EMFILE, IoError::kTooManyOpenFiles, "オープンしたファイルが多すぎます"},
                      IoErrnoCase{"Permission", EACCES, IoError::kAccessDenied, "ファイルへのアクセスが拒否されました"},
                      IoErrnoCase{"ReadOnlyFileSystem", EROFS, IoError::kAccessDenied, "ファイルへのアクセスが拒否されました"},
                      IoErrnoCase{"NoSpace", ENOSPC, IoError::kDiskFull, "ディスクがいっぱいです"},
                      IoErrnoCase{"FileTooBig", EFBIG, IoError::kDiskFull, "ディスクがいっぱいです"},
                      IoErrnoCase{"GeneralIo", EIO, IoError::kSystemError, "I/O エラー (5)"},
                      IoErrnoCase{"Busy", EBUSY, IoError::kSystemError, "I/O エラー (16)"}),
    testing::RowName<IoErrnoCase>);

// Built from a table code and not from an errno, so Errno() stays 0.
TEST(Errors, ATableCodeWithoutItsOwnTextShowsItsNumber) {
  const IoError error(103);
  EXPECT_STREQ(error.what(), "I/O エラー (103)");
  EXPECT_EQ(error.Code(), 103);
  EXPECT_EQ(error.Errno(), 0);
}

TEST(Errors, CannotOpenNamesThePathAndTheCause) {
  const CannotOpenError error("/tmp/コース.pth", EACCES);
  EXPECT_STREQ(error.what(), "ファイル \"/tmp/コース.pth\". ファイルへのアクセスが拒否されました は開けません");
  EXPECT_EQ(error.Errno(), EACCES);
}

// The time is in days: 0.5 is 12 hours, and 30 / 12 gives 2.5.
TEST(AverageSpeed, IsDistancePerHour) {
  EXPECT_EQ(AverageSpeed(30.0L, 0.5), 30.0L / 12.0L);
  EXPECT_EQ(AverageSpeed(0.0L, 0.25), 0.0L);
}

// Zero time is a division by zero only for a non-zero distance; 0 / 0 and infinity / infinity are
// invalid operations. The largest long double over 24e-300 hours overflows.
TEST(AverageSpeed, RaisesTheFaultOfTheDivision) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double max = std::numeric_limits<long double>::max();
  const double snan = std::numeric_limits<double>::signaling_NaN();
  const struct {
    long double dist;
    double time;
    const char* text;
  } cases[] = {
      {5.0L, 0.0, "0 による浮動小数点数除算"},
      {0.0L, 0.0, "不正な浮動小数点数演算命令"},
      {inf, std::numeric_limits<double>::infinity(), "不正な浮動小数点数演算命令"},
      {1.0L, snan, "不正な浮動小数点数演算命令"},
      {max, 1e-300, "浮動小数点数のオーバーフロー"},
  };
  // Returning without an error fails the row, and an exception of another type is not caught here,
  // so it fails the test too.
  for (const auto& c : cases) {
    try {
      AverageSpeed(c.dist, c.time);
      ADD_FAILURE() << "no error for " << static_cast<double>(c.dist) << " / " << c.time;
    } catch (const FloatError& error) {
      EXPECT_STREQ(error.what(), c.text);
    }
  }
}

TEST(AverageSpeed, QuietNaNOperandsPassWithoutAnError) {
  // Only a real fault of the division is reported; a quiet NaN just yields NaN.
  EXPECT_TRUE(std::isnan(AverageSpeed(std::numeric_limits<long double>::quiet_NaN(), 1.0)));
}

}  // namespace
}  // namespace velmora
