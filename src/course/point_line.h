// A point line's two numbers read where they stand, in one pass over the
// bytes, for the plain form nearly every course map is written in: an
// optional sign, digits, "." and digits, no blanks, no exponent. Anything
// else is left to the full reader (StrToFloatZero): the value is the same
// either way, only the path differs.
#pragma once

#include <cstdint>

#include "common/decimal.h"
#include "common/extended.h"

namespace velmora {

// Reads [sign] digits [. digits] at p, where it is followed by a comma, a
// line break or end. True, with value and p moved past the digits, where
// ParseDecimal would compute it exactly as ExactDecimal does: at least one
// digit, at most 19 significant ones and 27 after the point. False where
// the full reader is needed; p is then left as it was.
inline bool ReadPlainDecimal(const char*& p, const char* end, Extended& value) {
  const char* s = p;
  bool negative = false;
  if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
  std::uint64_t mantissa = 0;
  int significant = 0;
  int digits = 0;
  int fraction = 0;
  bool point = false;
  for (; s < end; ++s) {
    const char c = *s;
    if (c >= '0' && c <= '9') {
      ++digits;
      fraction += point;
      if (significant == 0 && c == '0') continue;
      if (++significant > 19) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || (mantissa != 0 && fraction > kExactPowers)) return false;
  if (s < end && *s != ',' && *s != '\n' && *s != '\r') return false;
  const Extended exact = ExactDecimal(mantissa, mantissa == 0 ? 0 : -fraction);
  value = negative ? -exact : exact;
  p = s;
  return true;
}

}  // namespace velmora
