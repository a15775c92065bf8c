// The lines of a course map's text, found sixteen bytes at a time: a
// million-line map is split at the memory's speed, not a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

// Bit i set where byte i of the sixteen at p is a line break (CR or LF),
// and in commas where it is a comma.
inline std::uint32_t BreaksAndCommas(const char* p, std::uint32_t& commas) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  commas = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(breaks));
#else
  std::uint32_t breaks = 0;
  commas = 0;
  for (int i = 0; i < 16; ++i) {
    breaks |= static_cast<std::uint32_t>(p[i] == '\n' || p[i] == '\r') << i;
    commas |= static_cast<std::uint32_t>(p[i] == ',') << i;
  }
  return breaks;
#endif
}

// The first CR or LF in [p, end), or end.
inline const char* FindBreak(const char* p, const char* end) {
  std::uint32_t commas = 0;
  for (; end - p >= 16; p += 16) {
    if (const std::uint32_t breaks = BreaksAndCommas(p, commas)) return p + __builtin_ctz(breaks);
  }
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

// Where the line after a break at e begins: a CR LF is one break.
inline const char* AfterBreak(const char* e, const char* end) {
  if (e == end) return end;
  return e + 1 + (*e == '\r' && e + 1 < end && e[1] == '\n');
}

// Bit i set in nuls where byte i of the sixteen at p is a NUL; the rest as
// BreaksAndCommas.
inline std::uint32_t BreaksCommasAndNuls(const char* p, std::uint32_t& commas, std::uint32_t& nuls) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  nuls = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
#else
  nuls = 0;
  for (int i = 0; i < 16; ++i) nuls |= static_cast<std::uint32_t>(p[i] == '\0') << i;
#endif
  return BreaksAndCommas(p, commas);
}

// Calls onLine(start, stop, hasComma) for each line of [begin, end), split
// as ForEachLine splits a text: at CR LF, a lone CR or a lone LF, a break at
// the very end adding no empty line, and a NUL ending the text. Returns
// where the text ended: the first NUL, or end. Looking for the NUL in the
// same pass saves a pass of its own over a text of millions of lines.
template <typename OnLine>
const char* ScanLines(const char* begin, const char* end, OnLine&& onLine) {
  std::size_t n = static_cast<std::size_t>(end - begin);
  std::size_t start = 0;  // of the line under way
  bool comma = false;     // in it, before the chunk at hand
  // Each break of a chunk ends a line; the LF of a CR LF lies before the
  // next line's start and is passed over. A NUL ends the text: nothing at
  // or after it counts. Returns false there.
  auto chunk = [&](std::size_t at, std::uint32_t breaks, std::uint32_t commas, std::uint32_t nuls) {
    if (nuls != 0) {
      const std::uint32_t before = (std::uint32_t{1} << __builtin_ctz(nuls)) - 1;
      breaks &= before;
      commas &= before;
    }
    while (breaks != 0) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(breaks));
      const std::uint32_t below = (std::uint32_t{2} << bit) - 1;
      breaks &= ~below;
      const std::size_t e = at + bit;
      if (e < start) continue;
      onLine(begin + start, begin + e, comma || (commas & below) != 0);
      commas &= ~below;
      comma = false;
      start = static_cast<std::size_t>(AfterBreak(begin + e, end) - begin);
    }
    comma = comma || commas != 0;
    if (nuls == 0) return true;
    n = at + static_cast<std::size_t>(__builtin_ctz(nuls));
    return false;
  };
  std::size_t at = 0;
  std::uint32_t commas = 0;
  std::uint32_t nuls = 0;
  bool going = true;
  for (; going && n - at >= 16; at += 16) {
    const std::uint32_t breaks = BreaksCommasAndNuls(begin + at, commas, nuls);
    if ((breaks | nuls) == 0) {
      comma = comma || commas != 0;
      continue;
    }
    going = chunk(at, breaks, commas, nuls);
  }
  if (going && at < n) {
    char tail[16] = {};
    std::memcpy(tail, begin + at, n - at);
    const std::uint32_t breaks = BreaksCommasAndNuls(tail, commas, nuls);
    // The padding is no NUL of the text.
    chunk(at, breaks, commas, nuls & ((std::uint32_t{1} << (n - at)) - 1));
  }
  if (start < n) onLine(begin + start, begin + n, comma);
  return begin + n;
}

}  // namespace velmora
