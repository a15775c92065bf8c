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
#if defined(__x86_64__)
#include <immintrin.h>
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

namespace point_line {

// What all point lines of one layout share: which of their bytes up to the
// one after the break are not digits (bit i for byte i), and what those
// bytes are; which lanes the digits of each number are gathered into, to
// make its mantissa; the numbers' scales; and the line's length with its
// break. Every choice ReadPointLine makes depends on those bytes alone, so
// a line that has them is read as the line the layout was learnt from,
// with its own digits.
struct TLineLayout {
  alignas(32) std::uint8_t marks[32];   // the bytes that are not digits, zero elsewhere
  alignas(32) std::uint8_t gather[32];  // per lane: the byte its digit comes from
  std::uint32_t shape;                  // 0: nothing learnt
  std::uint32_t cut;                    // the bytes up to the one after the break
  std::uint32_t lanes;                  // the lanes that take a digit
  std::int64_t lonScale;
  std::int64_t latScale;
  int length;
};

// Layouts a filling share keeps, by a hash of their shape: a map has one
// or a few (a sign or another whole digit where it crosses a degree).
inline constexpr int kLayoutSlots = 8;

inline std::uint32_t LayoutSlot(std::uint32_t shape) { return (shape * 0x9E3779B1u) >> 29; }

// Fills the lanes of one number, digits right-aligned in 16 lanes from
// lane first: those of [s, dot) then (dot, after).
inline void GatherNumber(const char* p, int s, int after, int first, TLineLayout& layout) {
  int digits = after - s - 1;
  int lane = first + 16 - digits;
  for (int i = s; i < after; ++i) {
    if (p[i] == '.') continue;
    layout.gather[lane] = static_cast<std::uint8_t>(i);
    layout.lanes |= std::uint32_t{1} << lane;
    ++lane;
  }
}

}  // namespace point_line

// Keeps the layout of the line at p, which ReadPointLine has just read, for
// the lines like it, and returns it; nullptr for a line whose break lies
// past its 31st byte, which is left to ReadPointLine.
inline const point_line::TLineLayout* LearnLineLayout(const char* p, point_line::TLineLayout* layouts) {
  using namespace point_line;
  std::uint32_t other = 0;
  int brk = -1;
  for (int i = 0; i < 32; ++i) {
    const bool digit = p[i] >= '0' && p[i] <= '9';
    other |= static_cast<std::uint32_t>(!digit) << i;
    if (brk < 0 && (p[i] == '\n' || p[i] == '\r')) brk = i;
  }
  if (brk < 0 || brk > 30) return nullptr;
  TLineLayout layout{};
  layout.cut = brk == 30 ? ~std::uint32_t{0} : (std::uint32_t{1} << (brk + 2)) - 1;
  layout.shape = other & layout.cut;
  for (int i = 0; i < 32; ++i) {
    if ((layout.shape >> i) & 1) layout.marks[i] = static_cast<std::uint8_t>(p[i]);
  }
  // The two numbers' bounds as ReadPointLine found them.
  int f = 0;
  std::int64_t* scales[2] = {&layout.lonScale, &layout.latScale};
  for (int n = 0; n < 2; ++n) {
    const int s = f + (p[f] == '-' || p[f] == '+');
    const int dot = s + std::countr_zero(other >> s);
    const int after = dot + 1 + std::countr_zero(other >> (dot + 1));
    GatherNumber(p, s, after, 16 * n, layout);
    const auto scale = static_cast<std::int64_t>(kTens[after - dot - 1]);
    *scales[n] = p[f] == '-' ? -scale : scale;
    f = after + 1;
  }
  layout.length = brk + 1 + (p[brk] == '\r' && p[brk + 1] == '\n');
  TLineLayout& kept = layouts[LayoutSlot(layout.shape)];
  kept = layout;
  return &kept;
}

#if defined(__x86_64__)
#define VELMORA_LINE_LAYOUTS __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi,bmi2")))

// Whether the 32 bytes v, whose bytes that are not digits are other, have
// the layout's bytes that are not digits, in its places.
[[gnu::always_inline]] VELMORA_LINE_LAYOUTS inline bool FitsLayout(__m256i v, std::uint32_t other,
                                                                  const point_line::TLineLayout& layout) {
  return ((other ^ layout.shape) & layout.cut) == 0 &&
         _mm256_mask_cmpneq_epu8_mask(layout.shape, v,
                                      _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.marks))) == 0;
}

// The layout of the line at p among those learnt, or nullptr: the bytes
// that are not digits compared in one step. The last layout found is tried
// first: where the lines keep to it, the next line's start does not wait on
// this one's bytes.
[[gnu::always_inline]] VELMORA_LINE_LAYOUTS inline const point_line::TLineLayout* FindLineLayout(
    const char* p, const point_line::TLineLayout* layouts, const point_line::TLineLayout* last) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const std::uint32_t other = _mm256_cmpgt_epu8_mask(_mm256_sub_epi8(v, _mm256_set1_epi8('0')), _mm256_set1_epi8(9));
  if (last != nullptr && FitsLayout(v, other, *last)) return last;
  const std::uint32_t breaks =
      _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\n')) | _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\r'));
  // Cut after the byte that follows the first break (all of it where there
  // is none: no layout has such a shape).
  const point_line::TLineLayout& layout = layouts[point_line::LayoutSlot(_bzhi_u32(other, _tzcnt_u32(breaks) + 2))];
  return layout.shape != 0 && FitsLayout(v, other, layout) ? &layout : nullptr;
}

// The numbers of the line at p, of the layout found for it: the digits of
// both gathered into place and combined in pairs, fours and eights at once.
[[gnu::always_inline]] VELMORA_LINE_LAYOUTS inline void ReadByLayout(const char* p,
                                                                    const point_line::TLineLayout& layout,
                                                                    point_line::TPlainNumber& lon,
                                                                    point_line::TPlainNumber& lat) {
  const __m256i digits = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                         _mm256_set1_epi8('0'));
  const __m256i placed = _mm256_maskz_permutexvar_epi8(
      layout.lanes, _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.gather)), digits);
  const __m256i pairs = _mm256_maddubs_epi16(placed, _mm256_set1_epi16(0x010A));
  const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
  const __m256i eights = _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), _mm256_set1_epi32(0x00012710));
  // Each 64 bits: the first eight digits' value low, the last eight's high.
  const __m256i values = _mm256_add_epi64(_mm256_mul_epu32(eights, _mm256_set1_epi64x(100000000)),
                                          _mm256_srli_epi64(eights, 32));
  lon.mantissa = _mm256_extract_epi64(values, 0);
  lat.mantissa = _mm256_extract_epi64(values, 2);
  lon.scale = layout.lonScale;
  lat.scale = layout.latScale;
}
#endif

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
