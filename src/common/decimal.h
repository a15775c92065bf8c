// Decimal text to Extended, the same way for every caller: "." is the
// separator whatever the locale, and the value is correctly rounded.
#pragma once

#include <array>
#include <string_view>

#include "common/extended.h"

namespace velmora {

// Powers of ten the extended format holds exactly: 5^27 < 2^63.
inline constexpr int kExactPowers = 27;
inline constexpr auto kPowersOfTen = [] {
  std::array<Extended, kExactPowers + 1> powers{};
  Extended power = 1;
  for (Extended& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// A number of at most 19 significant digits (a 64-bit mantissa, exact) times
// 10^power: with an exact power of ten, one multiplication or division
// rounds once, to the same nearest value the C library gives.
inline Extended ExactDecimal(std::uint64_t mantissa, int power) {
  if (mantissa == 0) return 0;
  const Extended m = static_cast<Extended>(mantissa);
  return power < 0 ? m / kPowersOfTen[static_cast<std::size_t>(-power)]
                   : m * kPowersOfTen[static_cast<std::size_t>(power)];
}

enum class TDecimal { Ok, NotANumber, OutOfRange };

// Reads the decimal number in s. Accepted: spaces, an optional sign, digits
// with an optional "." and fraction (at least one of the three), an optional
// exponent "e"/"E" with optional sign and digits, spaces. Exponent digits are
// read only until the exponent reaches 500, so 1e500 is a number and 1e5000
// is not. A number beyond the Extended range is OutOfRange; value is set
// only for Ok.
TDecimal ParseDecimal(std::string_view s, Extended& value);

}  // namespace velmora
