// SortSegments' step for sixteen segments in AVX-512 registers, shared by
// the sort of projected blocks and by the projection that sorts as it goes.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "view/raster.h"

namespace velmora::sort512 {

#define VELMORA_SORT512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))

struct TConstants {
  __m512i Zero;
  __m512i One;
  __m512i MinusOne;
  __m512i Two;
  __m512i Width;
  __m512i Height;
  __m512i Stride;
  __m512i Lanes;
};

VELMORA_SORT512 inline TConstants Constants(const TRaster& raster) {
  return TConstants{_mm512_setzero_si512(),
                    _mm512_set1_epi32(1),
                    _mm512_set1_epi32(-1),
                    _mm512_set1_epi32(2),
                    _mm512_set1_epi32(raster.Width),
                    _mm512_set1_epi32(raster.Height),
                    _mm512_set1_epi32(static_cast<std::int32_t>(raster.Stride)),
                    _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)};
}

// Packs the lanes of v that mask chooses to out[count...] and counts them.
VELMORA_SORT512 inline void Pack16(__m512i v, __mmask16 mask, std::int32_t* out, int& count) {
  _mm512_storeu_si512(out + count, _mm512_maskz_compress_epi32(mask, v));
  count += __builtin_popcount(mask);
}

// Lane l is segment j + l, from (sx, sy) to (ex, ey); near has the lanes
// whose two fixes both have a 32-bit pixel, both those whose two fixes both
// have a pixel at all (near's lanes among them). Plotted segments add their
// offsets to plots, the others their number to others. In 32-bit lanes a
// difference may wrap, but only for a start far outside the raster or an
// end far from the start: the wrapped length is still no 1 or 2 for a start
// inside, and no 0 unless the ends are equal.
VELMORA_SORT512 inline void Sort16(const TConstants& k, __m512i sx, __m512i sy, __m512i ex, __m512i ey,
                                   __mmask16 near, __mmask16 both, int j, std::int32_t* plots, int& plotCount,
                                   std::int32_t* others, int& otherCount) {
  const __m512i dx = _mm512_sub_epi32(ex, sx);
  const __m512i dy = _mm512_sub_epi32(ey, sy);
  const __m512i length = _mm512_max_epu32(_mm512_abs_epi32(dx), _mm512_abs_epi32(dy));
  const __mmask16 still = _mm512_cmpeq_epi32_mask(length, k.Zero);
  const __mmask16 isTwo = _mm512_cmpeq_epi32_mask(length, k.Two);
  // The middle pixel of a two-pixel segment: one step along each axis that
  // moves (each difference is then -2 to 2).
  const __m512i mx = _mm512_mask_add_epi32(sx, isTwo, sx, _mm512_max_epi32(_mm512_min_epi32(dx, k.One), k.MinusOne));
  const __m512i my = _mm512_mask_add_epi32(sy, isTwo, sy, _mm512_max_epi32(_mm512_min_epi32(dy, k.One), k.MinusOne));
  // A length of 1 or 2, and start and middle both inside: compared
  // unsigned, the larger of two coordinates is below the bound only if both
  // are. Separate masks, so that no check waits on another.
  const __mmask16 oneOrTwo = _mm512_cmple_epu32_mask(_mm512_sub_epi32(length, k.One), k.One);
  const __mmask16 across = _mm512_cmplt_epu32_mask(_mm512_max_epu32(sx, mx), k.Width);
  const __mmask16 up = _mm512_cmplt_epu32_mask(_mm512_max_epu32(sy, my), k.Height);
  const __mmask16 simple = (near & oneOrTwo) & (across & up);
  const __mmask16 twos = simple & isTwo;
  const __mmask16 other = both & ~(simple | (near & still));
  Pack16(_mm512_add_epi32(_mm512_mullo_epi32(sy, k.Stride), sx), simple, plots, plotCount);
  if (twos) Pack16(_mm512_add_epi32(_mm512_mullo_epi32(my, k.Stride), mx), twos, plots, plotCount);
  if (other) Pack16(_mm512_add_epi32(k.Lanes, _mm512_set1_epi32(j)), other, others, otherCount);
}

}  // namespace velmora::sort512
