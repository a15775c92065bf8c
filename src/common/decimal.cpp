#include "common/decimal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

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

}  // namespace

TDecimal ParseDecimal(std::string_view s, Extended& value) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;

  // Rebuilt in a form the C library reads the same way everywhere:
  // sign, digits, ".", digits, "e", sign, exponent.
  std::string text;
  text.reserve(n + 8);
  if (i < n && (s[i] == '+' || s[i] == '-')) text += s[i++];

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
  text += intDigits.empty() ? std::string_view("0") : intDigits;
  text += '.';
  text += fracDigits.empty() ? std::string_view("0") : fracDigits;

  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    char expSign = '+';
    if (i < n && (s[i] == '+' || s[i] == '-')) expSign = s[i++];
    int exponent = 0;
    while (i < n && IsDigit(s[i]) && exponent < 500) exponent = exponent * 10 + (s[i++] - '0');
    text += 'e';
    text += expSign;
    text += std::to_string(exponent);
  }

  while (i < n && s[i] == ' ') ++i;
  if (i != n) return TDecimal::NotANumber;

  bool outOfRange = false;
  const Extended converted = ConvertInCLocale(text, outOfRange);
  if (outOfRange) return TDecimal::OutOfRange;
  value = converted;
  return TDecimal::Ok;
}

}  // namespace velmora
