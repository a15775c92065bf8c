// A point line's two numbers read where they stand, in one pass over the
// bytes, for the plain form nearly every course map is written in: an
// optional sign, digits, "." and digits, no blanks, no exponent. Anything
// else is left to the full reader (StrToFloatZero): the value is the same
// either way, only the path differs. Everything here is inlined into the
// filling loop: called out of line twice a line, these read the numbers
// more slowly than a byte-at-a-time loop inlined there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/decimal.h"
#include "common/extended.h"
#include "course/line_scan.h"

namespace velmora {

namespace point_line {

static_assert(std::endian::native == std::endian::little, "eight digits are read as one little-endian word");

inline constexpr int kMostDigits = 19;  // a 64-bit mantissa holds any 19
inline constexpr std::uint64_t kTens[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of the first n (1 to 8) bytes of w, all digits; the bytes after
// them may be anything.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(std::uint64_t w, int n) {
  // The digits moved up to the top bytes behind zeros (the first byte is
  // the first digit), then combined in pairs, fours and the eight.
  std::uint64_t v = (w - 0x3030303030303030ull) << (8 * (8 - n));
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
       ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >> 32;
  return static_cast<std::uint32_t>(v);
}

// How many of the eight bytes at p are digits before the first that is
// not, and those digits' value.
[[gnu::always_inline]] inline int LeadingDigits(const char* p, std::uint64_t& value) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  // A byte is a digit where its high half is 3 and stays 3 with 6 added. A
  // carry out of a byte (from 0xFA up) disturbs only the bytes after it,
  // which lie past the first byte that is not a digit.
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull;
  const std::uint64_t other =
      ((w & kHigh) | (((w + 0x0606060606060606ull) & kHigh) >> 4)) ^ 0x3333333333333333ull;
  const int n = other == 0 ? 8 : __builtin_ctzll(other) / 8;
  if (n == 0) {
    value = 0;
    return 0;
  }
  value = DigitsValue(w, n);
  return n;
}

// Reads the digits at s into mantissa, eight at a time while eight bytes
// are left; returns how many there were, or something over kMostDigits
// once there are more (the mantissa is then of no use).
[[gnu::always_inline]] inline int DigitRun(const char*& s, const char* end, std::uint64_t& mantissa) {
  int count = 0;
  while (end - s >= 8 && count <= kMostDigits) {
    std::uint64_t value = 0;
    const int n = LeadingDigits(s, value);
    mantissa = mantissa * kTens[n] + value;
    s += n;
    count += n;
    // A run of eight ends most fractions: the next byte tells, without
    // another word.
    if (n < 8 || (s < end && (*s < '0' || *s > '9'))) return count;
  }
  for (; s < end && *s >= '0' && *s <= '9' && count <= kMostDigits; ++s, ++count) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*s - '0');
  }
  return count;
}

// The end of a plain number read from p up to s: it must be followed by a
// comma, a line break or end; then value is the exact one and p moves on.
[[gnu::always_inline]] inline bool Finish(const char*& p, const char* s, const char* end, bool negative,
                                          std::uint64_t mantissa, int fraction, Extended& value) {
  if (s < end && *s != ',' && *s != '\n' && *s != '\r') return false;
  const Extended exact = ExactDecimal(mantissa, mantissa == 0 ? 0 : -fraction);
  value = negative ? -exact : exact;
  p = s;
  return true;
}

// ReadPlainDecimal for more than kMostDigits digits, a byte at a time:
// leading zeros are not significant.
[[gnu::always_inline]] inline bool ReadLongPlainDecimal(const char*& p, const char* end, Extended& value) {
  const char* s = p;
  bool negative = false;
  if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
  std::uint64_t mantissa = 0;
  int significant = 0;
  int fraction = 0;
  bool point = false;
  for (; s < end; ++s) {
    const char c = *s;
    if (c >= '0' && c <= '9') {
      fraction += point;
      if (significant == 0 && c == '0') continue;
      if (++significant > kMostDigits) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissa != 0 && fraction > kExactPowers) return false;
  return Finish(p, s, end, negative, mantissa, fraction, value);
}

}  // namespace point_line

// Reads [sign] digits [. digits] at p, where it is followed by a comma, a
// line break or end. True, with value and p moved past the digits, where
// ParseDecimal would compute it exactly as ExactDecimal does: at least one
// digit, at most 19 significant ones and 27 after the point. False where
// the full reader is needed; p is then left as it was.
[[gnu::always_inline]] inline bool ReadPlainDecimal(const char*& p, const char* end, Extended& value) {
  const char* s = p;
  bool negative = false;
  if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
  std::uint64_t mantissa = 0;
  int digits = point_line::DigitRun(s, end, mantissa);
  int fraction = 0;
  if (s < end && *s == '.') {
    fraction = point_line::DigitRun(++s, end, mantissa);
    digits += fraction;
  }
  if (digits > point_line::kMostDigits) return point_line::ReadLongPlainDecimal(p, end, value);
  if (digits == 0) return false;
  return point_line::Finish(p, s, end, negative, mantissa, fraction, value);
}

// Bytes that must follow a line's start for ReadPointLine to look at it.
inline constexpr std::ptrdiff_t kPointLineReach = 40;

namespace point_line {

// A number read as its digits: mantissa / scale, where scale is
// 10^(fraction digits), negative for a negative number.
struct TPlainNumber {
  std::int64_t mantissa;
  std::int64_t scale;
};

// One number of the form [sign] 1-8 digits "." 1-8 digits starting at byte
// f of the 32 at p, where other has a bit set for each byte that is not a
// digit and bit 32; after is set to the byte after it. False for any other
// form. The bytes themselves are looked at only where the bits say a sign,
// the point or the end might be: fewer masks, fewer registers.
[[gnu::always_inline]] inline bool WindowNumber(const char* p, std::uint64_t other, int f, TPlainNumber& number,
                                                int& after) {
  // Room for a digit, the point, a digit and the byte after them.
  if (f > 27) return false;
  const bool negative = p[f] == '-';
  const int s = f + static_cast<int>(negative || p[f] == '+');
  const int whole = __builtin_ctzll(other >> s);
  const int dot = s + whole;
  if (static_cast<unsigned>(whole - 1) > 7u || dot > 30 || p[dot] != '.') return false;
  const int f2 = dot + 1;
  const int fraction = __builtin_ctzll(other >> f2);
  after = f2 + fraction;
  if (static_cast<unsigned>(fraction - 1) > 7u || after >= 32) return false;
  std::uint64_t a;
  std::uint64_t b;
  std::memcpy(&a, p + s, 8);
  std::memcpy(&b, p + f2, 8);
  number.mantissa = static_cast<std::int64_t>(DigitsValue(a, whole) * kTens[fraction] + DigitsValue(b, fraction));
  const auto scale = static_cast<std::int64_t>(kTens[fraction]);
  number.scale = negative ? -scale : scale;
  return true;
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline std::uint32_t Bits(__m128i low, __m128i high, char c) {
  const __m128i v = _mm_set1_epi8(c);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, v))) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, v))) << 16;
}

[[gnu::always_inline]] inline std::uint32_t DigitBits(__m128i v) {
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
}
#endif

}  // namespace point_line

// Reads the commonest point line, "[sign]digits.digits,[sign]digits.digits"
// with one to eight digits each side of each point and the line break within
// its first 32 bytes, where kPointLineReach bytes follow p. The line's
// bounds come from the window's break bits alone, so the next line can be
// started on before this one's digits are read. True with the numbers whose
// values (PlainValue) are those ReadPlainDecimal gives, and next at the
// following line's start; false (nothing changed) for any other line, which
// the general reading takes.
[[gnu::always_inline]] inline bool ReadPointLine(const char* p, const char* end, point_line::TPlainNumber& lon,
                                                 point_line::TPlainNumber& lat, const char*& next) {
#if defined(__SSE2__)
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const std::uint32_t lfs = point_line::Bits(low, high, '\n');
  const std::uint32_t breaks = lfs | point_line::Bits(low, high, '\r');
  if (breaks == 0) return false;
  const int brk = __builtin_ctz(breaks);
  const std::uint32_t digits = point_line::DigitBits(low) | point_line::DigitBits(high) << 16;
  const std::uint64_t other = static_cast<std::uint64_t>(~digits) | (std::uint64_t{1} << 32);
  int comma = 0;
  int stop = 0;
  point_line::TPlainNumber x;
  point_line::TPlainNumber y;
  if (!point_line::WindowNumber(p, other, 0, x, comma) || p[comma] != ',') return false;
  if (!point_line::WindowNumber(p, other, comma + 1, y, stop)) return false;
  // The break, or further fields (never looked at) up to it.
  if (stop != brk && (stop > brk || p[stop] != ',')) return false;
  // A CR LF is one break; its LF may lie past the window.
  next = (lfs >> brk) & 1 ? p + brk + 1 : AfterBreak(p + brk, end);
  lon = x;
  lat = y;
  return true;
#else
  (void)p;
  (void)end;
  (void)lon;
  (void)lat;
  (void)next;
  return false;
#endif
}

// A number ReadPointLine read: ExactDecimal's value, negated for a negative
// number. The operands are exact, so the quotient is rounded once to the
// same value; the sign rides on the divisor, which gives the same result as
// negating the quotient (a zero's sign too) without a branch. The operands
// pass through memory the compiler must use as written: left to itself, g++
// kept copies of the values in 80-bit stack slots, and on this hardware
// each 80-bit store or load costs about what the division does.
[[gnu::always_inline]] inline Extended PlainValue(const point_line::TPlainNumber& number) {
  volatile std::int64_t mantissa = number.mantissa;
  volatile std::int64_t scale = number.scale;
  return static_cast<Extended>(mantissa) / static_cast<Extended>(scale);
}

}  // namespace velmora
