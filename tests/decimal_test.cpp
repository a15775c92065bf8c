// Exact decimals against the C library: the value of mantissa * 10^power,
// from ExactDecimal, read by ParseDecimal and read from a course map's point
// line, is bit for bit what strtold gives for the same text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "course/course_map.h"
#include "table_row.h"

namespace velmora::testing {
namespace {

// The text of (negative ? -1 : 1) * mantissa * 10^power in the plain form
// of a point line: power <= 0 as a fraction, power > 0 as trailing zeros.
std::string Text(std::uint64_t mantissa, int power, bool negative) {
  std::string digits = std::to_string(mantissa);
  if (power > 0) {
    digits.append(static_cast<std::size_t>(power), '0');
  } else if (power < 0) {
    const auto fraction = static_cast<std::size_t>(-power);
    if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
    digits.insert(digits.size() - fraction, 1, '.');
  }
  return (negative ? "-" : "") + digits;
}

Extended Library(const std::string& text) {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return strtold_l(text.c_str(), nullptr, c);
}

std::string Bits(Extended value) {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  char out[40];
  std::snprintf(out, sizeof out, "%04x:%016llx", signExponent, static_cast<unsigned long long>(significand));
  return out;
}

// Every way of reading the text gives the library's value, to the bit.
void ExpectLibraryValue(std::uint64_t mantissa, int power, bool negative) {
  const std::string text = Text(mantissa, power, negative);
  SCOPED_TRACE(text);
  const std::string expected = Bits(Library(text));
  const Extended exact = ExactDecimal(mantissa, power);
  EXPECT_EQ(Bits(negative ? -exact : exact), expected) << "exact";
  Extended parsed = 0;
  ASSERT_EQ(ParseDecimal(text, parsed), TDecimal::Ok);
  EXPECT_EQ(Bits(parsed), expected) << "parsed";
  if (power <= 0) {
    TPaths paths;
    ParseCourseMap("<path>\n" + text + "," + text + "\n</path>\n", paths);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].Points.size(), 1u);
    EXPECT_EQ(Bits(paths[0].Points[0].Lat), expected) << "point line";
    EXPECT_EQ(Bits(paths[0].Points[0].Lon), expected) << "point line";
  }
}

struct DecimalCase {
  const char* name;
  std::uint64_t mantissa;
  int power;
  bool negative;
};

const std::vector<DecimalCase> kCases = {
    {"a tenth", 1, -1, false},
    {"coordinate with eight decimals", 13974470000, -8, false},
    {"negative coordinate", 3565750000, -8, true},
    {"zero", 0, -8, false},
    {"negative zero", 0, -3, true},
    {"whole number", 12345, 0, false},
    {"largest mantissa whole", 9999999999999999999ull, 0, false},
    {"largest mantissa over ten to the nineteenth", 9999999999999999999ull, -19, false},
    {"one over ten to the nineteenth", 1, -19, false},
    {"mantissa equal to its divisor", 1000000000000000000ull, -18, false},
    {"power of ten quotient", 5000000000, -8, true},
    {"two to the sixty-third over a power", 9223372036854775808ull, -19, false},
    {"just below two to the sixty-third", 9223372036854775807ull, -7, false},
    {"just above two to the sixty-third", 9223372036854775809ull, -11, true},
    {"quotient just below a power of two", 1048575999999999999ull, -18, false},
    {"mantissa just above its divisor", 1000000000000000001ull, -18, false},
    {"mantissa just below its divisor", 999999999999999999ull, -18, false},
    {"nines over small power", 9999999999999999999ull, -1, false},
    {"third of a unit", 3333333333333333333ull, -19, false},
    {"twenty fraction digits", 12345678901234567ull, -20, false},
    {"twenty-seven fraction digits", 1, -27, true},
    {"nineteen digits and twenty-seven after the point", 9999999999999999999ull, -27, false},
    {"multiplied by a power", 123456789, 18, false},
    {"largest exact power", 9999999999999999999ull, 27, true},
};

class DecimalTable : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTable, IsTheLibrarysValue) {
  const DecimalCase& c = GetParam();
  ExpectLibraryValue(c.mantissa, c.power, c.negative);
}

INSTANTIATE_TEST_SUITE_P(ExactDecimal, DecimalTable, ::testing::ValuesIn(kCases), RowName<DecimalCase>);

std::uint64_t Next(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// The decimals nearest to the midpoints between neighbouring 80-bit values,
// where a quotient off by a fraction of its last bit rounds the wrong way,
// and those one unit of the last digit either side; then mantissas of every
// length over every power a point line divides by.
TEST(ExactDecimal, NearMidpointsAndAtRandomIsTheLibrarysValue) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    // A midpoint (2q + 1) / 2^shift, q of 64 bits, and the decimal of
    // power digits after the point nearest to it, of at most 19 digits.
    const int power = 1 + static_cast<int>(Next(state) % 17);
    std::uint64_t ten = 1;
    for (int k = 0; k < power; ++k) ten *= 10;
    const unsigned __int128 odd = ((static_cast<unsigned __int128>(Next(state) | (std::uint64_t{1} << 63))) << 1) | 1;
    const unsigned __int128 scaled = odd * ten;
    int shift = 1;
    while ((scaled >> shift) >= 10000000000000000000ull) ++shift;
    shift += static_cast<int>(Next(state) % 8);
    const auto nearest = static_cast<std::uint64_t>((scaled + (static_cast<unsigned __int128>(1) << (shift - 1))) >> shift);
    for (const std::uint64_t m : {nearest - 1, nearest, nearest + 1}) {
      if (m == 0 || m >= 10000000000000000000ull) continue;
      ExpectLibraryValue(m, -power, (i & 1) != 0);
      if (HasFailure()) return;
    }
  }
  for (int i = 0; i < 100000; ++i) {
    const int digits = 1 + static_cast<int>(Next(state) % 19);
    std::uint64_t limit = 1;
    for (int k = 0; k < digits; ++k) limit *= 10;
    const std::uint64_t m = Next(state) % limit;
    ExpectLibraryValue(m, -static_cast<int>(Next(state) % 28), (i & 2) != 0);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace velmora::testing
