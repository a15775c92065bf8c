// SortCourseSegments' step for sixteen segments in AVX-512 registers,
// shared by the sort of projected blocks and by the projection that sorts
// a course map's points as it goes.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "view/course_steps.h"

namespace velmora::course512 {

#define VELMORA_COURSE512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))

// The others of a group of eight or sixteen starting at segment j, rest
// their lanes, and the events (lifts and steps) among them: each of the
// others with whether an event lies between it and the one before. They
// are few on a dense map.
inline void AddOthers(int j, unsigned rest, unsigned events, std::int32_t* others, TCourseSegments& out) {
  for (unsigned left = rest; left != 0; left &= left - 1) {
    const int lane = __builtin_ctz(left);
    const unsigned before = events & ((1u << lane) - 1);
    others[out.Others++] = (j + lane) | (out.EventAfter || before != 0 ? kEventBefore : 0);
    out.EventAfter = false;
    events &= ~((2u << lane) - 1);
  }
  if (events != 0) out.EventAfter = true;
}

struct TConstants {
  __m512i Zero;
  __m512i One;
  __m512i Two;
  __m512i Three;
  __m512i Four;
  __m512i Margin;
  __m512i LastColumn;  // start + margin, unsigned, at most this
  __m512i LastRow;
  __m512i Columns;
};

VELMORA_COURSE512 inline TConstants Constants(int width, int height, int margin, int columns) {
  return TConstants{_mm512_setzero_si512(),        _mm512_set1_epi32(1),
                    _mm512_set1_epi32(2),          _mm512_set1_epi32(3),
                    _mm512_set1_epi32(4),          _mm512_set1_epi32(margin),
                    _mm512_set1_epi32(width + 2 * margin), _mm512_set1_epi32(height + 2 * margin),
                    _mm512_set1_epi32(columns)};
}

// Lane l is segment j + l, from (sx, sy) to (ex, ey), for the lanes in
// lanes; lift has those that lift the pen (a path starts at the end, or an
// end has no pixel), narrow those whose ends both have a 32-bit pixel.
// Lanes outside lanes add nothing, as a still segment. Differences are taken
// in 32-bit lanes: one may wrap only where an end lies far beyond the
// surface, and a wrapped one is still no step from a start near it (or
// zero unless the ends are equal).
VELMORA_COURSE512 inline void Sort16(const TConstants& k, __m512i sx, __m512i sy, __m512i ex, __m512i ey,
                                     __mmask16 lanes, __mmask16 lift, __mmask16 narrow, int j, std::int32_t* steps,
                                     std::int32_t* others, TCourseSegments& out) {
  const __m512i dx = _mm512_sub_epi32(ex, sx);
  const __m512i dy = _mm512_sub_epi32(ey, sy);
  const __mmask16 still = _mm512_cmpeq_epi32_mask(dx, k.Zero) & _mm512_cmpeq_epi32_mask(dy, k.Zero);
  // |d| <= 1 as d + 1 <= 2, unsigned.
  const __mmask16 step = _mm512_cmple_epu32_mask(_mm512_add_epi32(dx, k.One), k.Two) &
                         _mm512_cmple_epu32_mask(_mm512_add_epi32(dy, k.One), k.Two) &
                         _mm512_cmple_epu32_mask(_mm512_add_epi32(sx, k.Margin), k.LastColumn) &
                         _mm512_cmple_epu32_mask(_mm512_add_epi32(sy, k.Margin), k.LastRow);
  lift &= lanes;
  const __mmask16 drawn = narrow & lanes & ~lift;
  const __mmask16 steps16 = drawn & step & ~still;
  const __mmask16 events = lift | steps16;
  const __mmask16 rest = lanes & static_cast<__mmask16>(~(lift | (drawn & still) | steps16));
  // The steps' codes: a lane that is no step may compute anything.
  const __m512i mark =
      _mm512_add_epi32(_mm512_mullo_epi32(_mm512_add_epi32(sy, k.Margin), k.Columns), _mm512_add_epi32(sx, k.Margin));
  const __m512i neighbour = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(dy, k.Three), dx), k.Four);
  const __m512i bit = _mm512_mask_sub_epi32(neighbour, _mm512_cmpgt_epi32_mask(neighbour, k.Four), neighbour, k.One);
  const __m512i code = _mm512_add_epi32(_mm512_slli_epi32(mark, 3), bit);
  _mm512_storeu_si512(steps + out.Steps, _mm512_maskz_compress_epi32(steps16, code));
  out.Steps += __builtin_popcount(steps16);
  AddOthers(j, rest, events, others, out);
}

}  // namespace velmora::course512
