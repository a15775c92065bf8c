// The lines of a course map's text, found sixteen bytes at a time (or
// counted sixty-four at a time): a million-line map is split at the
// memory's speed, not a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

#if defined(__x86_64__)
#define VELMORA_COMMA_LINES __attribute__((target("avx512f,avx512bw")))

// What a count of a course map's points needs of [begin, end), split as
// ScanLines splits it, where begin is a line start: calls onCommaLines(k)
// with the number of lines holding a comma since the last call, and
// onAngle(p) at each line start p whose byte is "<", all in text order.
// Returns where the text ended: the first NUL, or end. Reads 64 bytes at a
// time, a line's comma found by a carry that runs from it through the
// line's bytes to its break, so most lines are never looked at one by one.
template <typename OnCommaLines, typename OnAngle>
VELMORA_COMMA_LINES const char* ScanCommaLines(const char* begin, const char* end, OnCommaLines&& onCommaLines,
                                               OnAngle&& onAngle) {
  const std::size_t n = static_cast<std::size_t>(end - begin);
  unsigned char pending = 0;    // the line under way holds a comma
  std::uint64_t afterBreak = 1;  // the byte before the chunk is a break, or begin is
  for (std::size_t at = 0; at < n; at += 64) {
    const bool whole = n - at >= 64;
    const std::uint64_t valid = whole ? ~std::uint64_t{0} : (std::uint64_t{1} << (n - at)) - 1;
    // Bytes past end are neither read nor faulted on; a masked load costs
    // more than a plain one, so it takes the last bytes alone.
    const __m512i v = whole ? _mm512_loadu_si512(begin + at) : _mm512_maskz_loadu_epi8(valid, begin + at);
    const std::uint64_t nuls = _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512()) & valid;
    const std::uint64_t kept = nuls != 0 ? (nuls ^ (nuls - 1)) >> 1 : valid;
    const std::uint64_t breaks =
        (_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')) | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'))) & kept;
    const std::uint64_t commas = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(',')) & kept;
    // After a break (the LF of a CR LF, marked as one, is no "<").
    const std::uint64_t starts = (breaks << 1) | afterBreak;
    // No line starts past a NUL: the breaks stop there.
    std::uint64_t angles = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('<')) & starts;
    // Past the text's end no break stops a carry: it comes out as pending.
    unsigned long long carried = 0;
    pending = _addcarry_u64(pending, ~breaks, commas, &carried);
    std::uint64_t commaLineEnds = carried & breaks;
    while (angles != 0) {
      const std::uint64_t before = (angles ^ (angles - 1)) >> 1;
      onCommaLines(static_cast<std::uint64_t>(__builtin_popcountll(commaLineEnds & before)));
      commaLineEnds &= ~before;
      onAngle(begin + at + static_cast<std::size_t>(__builtin_ctzll(angles)));
      angles &= angles - 1;
    }
    onCommaLines(static_cast<std::uint64_t>(__builtin_popcountll(commaLineEnds)));
    if (nuls != 0) {
      onCommaLines(pending);
      return begin + at + static_cast<std::size_t>(__builtin_ctzll(nuls));
    }
    afterBreak = breaks >> 63;
  }
  onCommaLines(pending);
  return end;
}
#endif

}  // namespace velmora
