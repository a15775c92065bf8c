#include "common/decimal.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "common/memory.h"

namespace velmora {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The C library's conversion under the C locale, so "." is the separator even
// after the application has taken the user's locale.
Extended ConvertInCLocale(const std::string& text, bool& outOfRange) {
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  errno = 0;
  const Extended value = strtold_l(text.c_str(), nullptr, cLocale);
  outOfRange = std::isinf(value) || (errno == ERANGE && std::fabs(value) > 1);
  return value;
}

// The value of the digits times ten to the exponent, without the library,
// where that is exact: at most 19 significant digits make an exact 64-bit
// integer, and with an exact power of ten one multiplication or division
// rounds once, to the same nearest value the library gives. A course map's
// coordinates all take this way; false leaves the rest to the library.
bool ExactValue(std::string_view intDigits, std::string_view fracDigits, int exponent, Extended& value) {
  std::uint64_t mantissa = 0;
  int significant = 0;
  for (std::string_view digits : {intDigits, fracDigits}) {
    for (const char c : digits) {
      if (significant == 0 && c == '0') continue;
      if (++significant > 19) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  const std::int64_t power = static_cast<std::int64_t>(exponent) - static_cast<std::int64_t>(fracDigits.size());
  if (mantissa != 0 && (power < -kExactPowers || power > kExactPowers)) return false;
  value = ExactDecimal(mantissa, static_cast<int>(mantissa == 0 ? 0 : power));
  return true;
}

}  // namespace

TDecimal ParseDecimal(std::string_view s, Extended& value) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;

  char sign = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) sign = s[i++];
  const std::size_t intStart = i;
  while (i < n && IsDigit(s[i])) ++i;
  const std::string_view intDigits = s.substr(intStart, i - intStart);
  bool separator = false;
  std::string_view fracDigits;
  if (i < n && s[i] == '.') {
    separator = true;
    const std::size_t fracStart = ++i;
    while (i < n && IsDigit(s[i])) ++i;
    fracDigits = s.substr(fracStart, i - fracStart);
  }
  if (intDigits.empty() && !separator && fracDigits.empty()) return TDecimal::NotANumber;

  char expSign = '+';
  int exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) expSign = s[i++];
    while (i < n && IsDigit(s[i]) && exponent < 500) exponent = exponent * 10 + (s[i++] - '0');
  }
  while (i < n && s[i] == ' ') ++i;
  if (i != n) return TDecimal::NotANumber;

  Extended exact = 0;
  if (ExactValue(intDigits, fracDigits, expSign == '-' ? -exponent : exponent, exact)) {
    value = sign == '-' ? -exact : exact;
    return TDecimal::Ok;
  }

  // Rebuilt in a form the C library reads the same way everywhere:
  // sign, digits, ".", digits, "e", sign, exponent. A field of many
  // megabytes is copied once here, so its room is asked for first.
  EnsureMemoryFor(n + 16);
  std::string text;
  text.reserve(n + 16);
  if (sign != 0) text += sign;
  text += intDigits.empty() ? std::string_view("0") : intDigits;
  text += '.';
  text += fracDigits.empty() ? std::string_view("0") : fracDigits;
  text += 'e';
  text += expSign;
  text += std::to_string(exponent);

  bool outOfRange = false;
  const Extended converted = ConvertInCLocale(text, outOfRange);
  if (outOfRange) return TDecimal::OutOfRange;
  value = converted;
  return TDecimal::Ok;
}

}  // namespace velmora
