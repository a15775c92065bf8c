// A point line's two numbers read where they stand, in one pass over the
// bytes, for the plain form nearly every course map is written in: an
// optional sign, digits, "." and digits, no blanks, no exponent. Anything
// else is left to the full reader (StrToFloatZero): the value is the same
// either way, only the path differs. Everything here is inlined into the
// filling loop: called out of line twice a line, these read the numbers
// more slowly than a byte-at-a-time loop inlined there.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/decimal.h"
#include "common/extended.h"

namespace velmora {

namespace point_line {

static_assert(std::endian::native == std::endian::little, "eight digits are read as one little-endian word");

inline constexpr int kMostDigits = 19;  // a 64-bit mantissa holds any 19
inline constexpr std::uint64_t kTens[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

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
  // The digits moved up to the top bytes behind zeros (the first byte is
  // the first digit), then combined in pairs, fours and the eight.
  std::uint64_t v = (w - 0x3030303030303030ull) << (8 * (8 - n));
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
       ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >> 32;
  value = static_cast<std::uint32_t>(v);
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

}  // namespace velmora
