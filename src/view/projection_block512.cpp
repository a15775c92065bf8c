// ProjectStoredBlockNarrow on processors with AVX-512, for slots 16 bytes
// apart as the run store keeps them (four to a load), or for a course map's
// points, latitude and longitude side by side in 32 bytes (two points to a
// load): eight fixes a register. A fitted view's fixes are settled in fixed
// point (TAxis::SetFixed); otherwise the same double operations in the same
// order as TAxis::TruncStored and Finish, with Finish's error bound taken at
// its largest. Every settled answer is ProjectRecord's; a fix the group
// cannot settle takes the single-fix path.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "view/course_steps512.h"
#include "view/projection.h"
#include "view/segment_sort.h"
#include "view/segment_sort512.h"

namespace velmora {


namespace {

#define VELMORA_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))

// Truncations of this size or more leave the vector path: 32-bit lanes, and
// with small offsets sums that stay within 32 bits (see kSmall).
constexpr double kInt32Reach = 2147483000.0;
constexpr std::int64_t kSmall = std::int64_t{1} << 30;

// How far ahead, in fixes, the loads ask for memory.
constexpr int kPrefetchFixes = 128;

struct TAxis8 {
  __m512i MinSignificand;
  __m512i MinSignExponent;
  __m512d Scale;
  __m512d Error;
  __m512d Upper;
  __m512d Lower;
};

VELMORA_AVX512 inline TAxis8 Axis8(std::uint64_t minSignificand, std::uint16_t minSignExponent, double scale,
                                   double tiny, double limit) {
  // The single-fix bound |v| 2^-50 + tiny at its largest: every lane that
  // settles has |v| below limit. Looser by a few millionths of a pixel,
  // it saves three operations a register.
  return TAxis8{_mm512_set1_epi64(static_cast<long long>(minSignificand)),
                _mm512_set1_epi64(minSignExponent),
                _mm512_set1_pd(scale),
                _mm512_set1_pd(limit * 0x1p-50 + tiny),
                _mm512_set1_pd(limit),
                _mm512_set1_pd(-limit)};
}

// The significands, and the words holding sign and exponent, of eight
// fixes' two coordinates.
struct TSlots8 {
  __m512i LatSignificands;
  __m512i LatWords;
  __m512i LonSignificands;
  __m512i LonWords;
};

template <int kSlot>
VELMORA_AVX512 inline TSlots8 Load8(const std::uint8_t* lat, const std::uint8_t* lon) {
  TSlots8 slots;
  if constexpr (kSlot == 16) {
    const __m512i even = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i odd = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
    const __m512i latA = _mm512_loadu_si512(lat);
    const __m512i latB = _mm512_loadu_si512(lat + 64);
    const __m512i lonA = _mm512_loadu_si512(lon);
    const __m512i lonB = _mm512_loadu_si512(lon + 64);
    slots.LatSignificands = _mm512_permutex2var_epi64(latA, even, latB);
    slots.LatWords = _mm512_permutex2var_epi64(latA, odd, latB);
    slots.LonSignificands = _mm512_permutex2var_epi64(lonA, even, lonB);
    slots.LonWords = _mm512_permutex2var_epi64(lonA, odd, lonB);
  } else {
    // A point's latitude and longitude side by side (lon is lat + 16), two
    // points a load: four points' latitude significands and then their
    // longitude ones from each pair of loads, and so for the words.
    static_assert(kSlot == 32);
    const __m512i a = _mm512_loadu_si512(lat);
    const __m512i b = _mm512_loadu_si512(lat + 64);
    const __m512i c = _mm512_loadu_si512(lat + 128);
    const __m512i d = _mm512_loadu_si512(lat + 192);
    const __m512i significands = _mm512_setr_epi64(0, 4, 8, 12, 2, 6, 10, 14);
    const __m512i words = _mm512_setr_epi64(1, 5, 9, 13, 3, 7, 11, 15);
    const __m512i lowSignificands = _mm512_permutex2var_epi64(a, significands, b);
    const __m512i highSignificands = _mm512_permutex2var_epi64(c, significands, d);
    const __m512i lowWords = _mm512_permutex2var_epi64(a, words, b);
    const __m512i highWords = _mm512_permutex2var_epi64(c, words, d);
    slots.LatSignificands = _mm512_shuffle_i64x2(lowSignificands, highSignificands, _MM_SHUFFLE(1, 0, 1, 0));
    slots.LonSignificands = _mm512_shuffle_i64x2(lowSignificands, highSignificands, _MM_SHUFFLE(3, 2, 3, 2));
    slots.LatWords = _mm512_shuffle_i64x2(lowWords, highWords, _MM_SHUFFLE(1, 0, 1, 0));
    slots.LonWords = _mm512_shuffle_i64x2(lowWords, highWords, _MM_SHUFFLE(3, 2, 3, 2));
  }
  return slots;
}

// TAxis::TruncStored for eight fixes' slots: the truncations in fix order,
// and the bits of the fixes it settled.
VELMORA_AVX512 inline __mmask8 Trunc8(const TAxis8& axis, __m512i significands, __m512i words, __m256i& out) {
  words = _mm512_and_si512(words, _mm512_set1_epi64(0xFFFF));
  // Min's sign and exponent, and an integer bit of 1 (an explicit 0 is an
  // encoding the x87 refuses).
  const __mmask8 usable = _mm512_cmpeq_epi64_mask(words, axis.MinSignExponent) & _mm512_movepi64_mask(significands);
  // The exact 64-bit difference, rounded once to double as the scalar
  // conversion rounds it.
  const __m512d v =
      _mm512_mul_pd(_mm512_cvtepi64_pd(_mm512_sub_epi64(significands, axis.MinSignificand)), axis.Scale);
  const __m512d lo = _mm512_sub_pd(v, axis.Error);
  const __m512d hi = _mm512_add_pd(v, axis.Error);
  // False for NaN.
  const __mmask8 inside =
      _mm512_cmp_pd_mask(lo, axis.Lower, _CMP_GT_OQ) & _mm512_cmp_pd_mask(hi, axis.Upper, _CMP_LT_OQ);
  // A lane outside converts zero instead.
  const __m256i low = _mm512_cvttpd_epi32(_mm512_maskz_mov_pd(inside, lo));
  const __m256i top = _mm512_cvttpd_epi32(_mm512_maskz_mov_pd(inside, hi));
  out = low;
  return usable & inside & _mm256_cmpeq_epi32_mask(low, top);
}

// TAxis's fixed-point form in registers (see TAxis::SetFixed).
struct TFixed8 {
  __m512i Flip;
  __m512i Min;
  __m512i Scale;
  __m512i SignExponent;  // Min's, in the top 16 bits
  __m128i Shift;
  __m128i FitShift;  // 31 + Shift
  __m128i Fraction;
};

VELMORA_AVX512 inline TFixed8 Fixed8(std::uint64_t flip, std::uint64_t min, std::uint32_t scale, int shift,
                                     int fraction, std::uint16_t minSignExponent) {
  return TFixed8{_mm512_set1_epi64(static_cast<long long>(flip)),
                 _mm512_set1_epi64(static_cast<long long>(min)),
                 _mm512_set1_epi64(scale),
                 _mm512_set1_epi64(static_cast<long long>(std::uint64_t{minSignExponent} << 48)),
                 _mm_cvtsi32_si128(shift),
                 _mm_cvtsi32_si128(31 + shift),
                 _mm_cvtsi32_si128(fraction)};
}

// Trunc8's answers from the fixed-point form, with integer operations
// alone: the truncations in out, and a lane that is zero for each fix it
// settled. The lanes are gathered without masks, so the checks of a group
// run side by side rather than one after another.
VELMORA_AVX512 inline __m512i FixedTrunc8(const TFixed8& axis, __m512i significands, __m512i words, __m512i& out) {
  const __m512i margin = _mm512_set1_epi64(std::int64_t{1} << 32);
  const __m512i integerBit = _mm512_set1_epi64(INT64_MIN);
  const __m512i d = _mm512_sub_epi64(_mm512_xor_si512(significands, axis.Flip), axis.Min);
  // d' below 2^(31 + Shift); a value on Min's far side wraps above.
  const __m512i above = _mm512_srl_epi64(d, axis.FitShift);
  const __m512i product = _mm512_mul_epu32(_mm512_srl_epi64(d, axis.Shift), axis.Scale);
  // Below 2^32 the low end wraps far above the high one.
  out = _mm512_srl_epi64(_mm512_sub_epi64(product, margin), axis.Fraction);
  const __m512i high = _mm512_srl_epi64(_mm512_add_epi64(product, margin), axis.Fraction);
  // Min's sign and exponent, and an integer bit of 1 (an explicit 0 is an
  // encoding the x87 refuses): a | (b ^ c), then a | (~b & c), a | (b ^ c).
  __m512i unsettled = _mm512_ternarylogic_epi64(above, _mm512_slli_epi64(words, 48), axis.SignExponent, 0xF6);
  unsettled = _mm512_ternarylogic_epi64(unsettled, significands, integerBit, 0xF2);
  return _mm512_ternarylogic_epi64(unsettled, out, high, 0xF6);
}

// The low 32 bits of a's and then b's eight lanes.
VELMORA_AVX512 inline __m512i Low32Of16(__m512i a, __m512i b) {
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  return _mm512_permutex2var_epi32(a, even, b);
}

VELMORA_AVX512 inline void StoreWhere(std::uint8_t* where, __mmask8 pixel, __mmask8 far) {
  const __m128i one = _mm_set1_epi8(1);
  const __m128i bytes = _mm_add_epi8(_mm_maskz_mov_epi8(pixel, one), _mm_maskz_mov_epi8(far, one));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(where), bytes);
}

// What a block's groups share: the axes, in doubles and in fixed point, and
// the placing of truncations as pixels.
struct TEights {
  TAxis8 LonAxis;
  TAxis8 LatAxis;
  bool Fixed;
  TFixed8 LonFixed;
  TFixed8 LatFixed;
  // With offsets and truncations all below 2^30 in size, every sum fits 32
  // bits and lies within any projection's range: placing is two additions.
  bool Small;
  std::int64_t X0;
  std::int64_t YTop;
  std::int64_t Range;
};

template <typename Axis>
VELMORA_AVX512 inline TEights MakeEights(const Axis& lon, const Axis& lat, std::int64_t x0, std::int64_t yTop,
                                         std::int64_t range) {
  const bool small = std::max(std::abs(x0), std::abs(yTop)) < kSmall;
  const double reach = small ? static_cast<double>(kSmall) : kInt32Reach;
  return TEights{Axis8(lon.MinSignificand, lon.MinSignExponent, lon.StoredScale, lon.Tiny, std::min(lon.Limit, reach)),
                 Axis8(lat.MinSignificand, lat.MinSignExponent, lat.StoredScale, lat.Tiny, std::min(lat.Limit, reach)),
                 lon.FixedUsable && lat.FixedUsable,
                 Fixed8(lon.FixedFlip, lon.FixedMin, lon.FixedScale, lon.FixedShift, lon.FixedFraction,
                        lon.MinSignExponent),
                 Fixed8(lat.FixedFlip, lat.FixedMin, lat.FixedScale, lat.FixedShift, lat.FixedFraction,
                        lat.MinSignExponent),
                 small,
                 x0,
                 yTop,
                 range};
}

// Asks for the memory of kFixes fixes from latAt and lonAt on, kPrefetchFixes
// fixes ahead of them. Inlined by force: GCC takes a function whose only
// effect is a prefetch for one without effects, and drops its calls.
template <int kSlot, int kFixes>
[[gnu::always_inline]] inline void AskAhead(const std::uint8_t* latAt, const std::uint8_t* lonAt) {
  for (int line = 0; line < kFixes * kSlot / 64; ++line) {
    __builtin_prefetch(latAt + kPrefetchFixes * kSlot + 64 * line);
    if constexpr (kSlot == 16) __builtin_prefetch(lonAt + kPrefetchFixes * kSlot + 64 * line);
  }
}

// Fixes i..i+7: their answers into x, y and where, a fix the group cannot
// settle through the single-fix path. The loads ask for memory
// kPrefetchFixes fixes ahead.
template <int kSlot>
[[gnu::always_inline]] VELMORA_AVX512 inline void ProjectGroup8(const TEights& e, const TProjection& projection,
                                                                   const std::uint8_t* lat, const std::uint8_t* lon,
                                                                   int i, std::int32_t* x, std::int32_t* y,
                                                                   std::uint8_t* where) {
  const std::uint8_t* latAt = lat + i * kSlot;
  const std::uint8_t* lonAt = lon + i * kSlot;
  AskAhead<kSlot, 8>(latAt, lonAt);
  const TSlots8 slots = Load8<kSlot>(latAt, lonAt);
  __m256i px32;
  __m256i py32;
  __m256i across;
  __m256i up;
  // Nearly every group of a fitted view is settled in fixed point; the
  // rest, and every group elsewhere, go through the doubles.
  __mmask8 settled = 0;
  if (e.Fixed) {
    __m512i lonOut;
    __m512i latOut;
    const __m512i unsettled = _mm512_or_si512(FixedTrunc8(e.LonFixed, slots.LonSignificands, slots.LonWords, lonOut),
                                              FixedTrunc8(e.LatFixed, slots.LatSignificands, slots.LatWords, latOut));
    settled = _mm512_testn_epi64_mask(unsettled, unsettled);
    across = _mm512_cvtepi64_epi32(lonOut);
    up = _mm512_cvtepi64_epi32(latOut);
  }
  if (settled != 0xFF) {
    settled = Trunc8(e.LonAxis, slots.LonSignificands, slots.LonWords, across) &
              Trunc8(e.LatAxis, slots.LatSignificands, slots.LatWords, up);
  }
  if (e.Small) {
    px32 = _mm256_add_epi32(across, _mm256_set1_epi32(static_cast<std::int32_t>(e.X0)));
    py32 = _mm256_sub_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(e.YTop)), up);
    StoreWhere(where + i, settled, 0);
  } else {
    // Place's sums and range in 64 bits, and a mark for a pixel beyond 32.
    const __m512i px = _mm512_add_epi64(_mm512_cvtepi32_epi64(across), _mm512_set1_epi64(e.X0));
    const __m512i py = _mm512_sub_epi64(_mm512_set1_epi64(e.YTop), _mm512_cvtepi32_epi64(up));
    const __m512i most = _mm512_set1_epi64(e.Range);
    const __m512i least = _mm512_set1_epi64(-e.Range - 1);
    const __m512i most32 = _mm512_set1_epi64(INT32_MAX);
    const __m512i least32 = _mm512_set1_epi64(INT32_MIN);
    const __mmask8 outside = _mm512_cmpgt_epi64_mask(least, px) | _mm512_cmpgt_epi64_mask(px, most) |
                             _mm512_cmpgt_epi64_mask(least, py) | _mm512_cmpgt_epi64_mask(py, most);
    const __mmask8 placed = settled & ~outside;
    const __mmask8 far = placed & (_mm512_cmpgt_epi64_mask(least32, px) | _mm512_cmpgt_epi64_mask(px, most32) |
                                   _mm512_cmpgt_epi64_mask(least32, py) | _mm512_cmpgt_epi64_mask(py, most32));
    px32 = _mm512_cvtepi64_epi32(px);
    py32 = _mm512_cvtepi64_epi32(py);
    StoreWhere(where + i, placed, far);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + i), px32);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), py32);
  if (settled != 0xFF) {
    for (int lane = 0; lane < 8; ++lane) {
      if ((settled >> lane) & 1) continue;
      const int f = i + lane;
      TPixel pixel;
      const bool has = projection.ProjectStored(lat + f * kSlot, lon + f * kSlot, pixel);
      StoreNarrow(has, pixel, x[f], y[f], where[f]);
    }
  }
}

}  // namespace

template <int kSlot>
VELMORA_AVX512 int TProjection::ProjectEights(const std::uint8_t* lat, const std::uint8_t* lon, int n,
                                              std::int32_t* x, std::int32_t* y, std::uint8_t* where) const {
  if (!lon_.StoredUsable || !lat_.StoredUsable) return 0;
  const TEights e = MakeEights(lon_, lat_, x0_, y0_ + pxH_, range_);
  // Groups from the start up, as the callers take their blocks: memory is
  // read in one rising stream, asked for ahead.
  int i = 0;
  for (; i + 8 <= n; i += 8) ProjectGroup8<kSlot>(e, *this, lat, lon, i, x, y, where);
  return i;
}

// Fixes i..i+15 through the general group path, for a group the fixed
// point does not settle whole.
template <int kSlot>
[[gnu::noinline]] VELMORA_AVX512 void ProjectSixteen(const TEights& e, const TProjection& projection,
                                                     const std::uint8_t* lat, const std::uint8_t* lon, int i,
                                                     std::int32_t* x, std::int32_t* y, std::uint8_t* where) {
  ProjectGroup8<kSlot>(e, projection, lat, lon, i, x, y, where);
  ProjectGroup8<kSlot>(e, projection, lat, lon, i + 8, x, y, where);
}

// A fitted view's sixteen fixes i..i+15 into x, y and where, as the loops
// that project and sort take them: their pixels in (X, Y), Near the fixes
// with a 32-bit pixel, Any those with a pixel at all. Memory is asked for
// kPrefetchFixes fixes ahead.
struct TSixteen {
  __m512i X;
  __m512i Y;
  __mmask16 Near;
  __mmask16 Any;
};

template <int kSlot>
[[gnu::always_inline]] VELMORA_AVX512 inline TSixteen ProjectSixteenFitted(const TEights& e,
                                                                            const TProjection& projection,
                                                                            const std::uint8_t* lat,
                                                                            const std::uint8_t* lon, int i,
                                                                            __m512i x0, __m512i yTop, std::int32_t* x,
                                                                            std::int32_t* y, std::uint8_t* where) {
  const __m128i placed = _mm_set1_epi8(1);
  const std::uint8_t* latAt = lat + i * kSlot;
  const std::uint8_t* lonAt = lon + i * kSlot;
  AskAhead<kSlot, 16>(latAt, lonAt);
  const TSlots8 low = Load8<kSlot>(latAt, lonAt);
  const TSlots8 high = Load8<kSlot>(latAt + 8 * kSlot, lonAt + 8 * kSlot);
  __m512i acrossLow;
  __m512i upLow;
  __m512i acrossHigh;
  __m512i upHigh;
  const __m512i unsettled = _mm512_ternarylogic_epi64(
      _mm512_or_si512(FixedTrunc8(e.LonFixed, low.LonSignificands, low.LonWords, acrossLow),
                      FixedTrunc8(e.LatFixed, low.LatSignificands, low.LatWords, upLow)),
      FixedTrunc8(e.LonFixed, high.LonSignificands, high.LonWords, acrossHigh),
      FixedTrunc8(e.LatFixed, high.LatSignificands, high.LatWords, upHigh), 0xFE);
  TSixteen g;
  if (_mm512_test_epi64_mask(unsettled, unsettled) == 0) {
    g.X = _mm512_add_epi32(Low32Of16(acrossLow, acrossHigh), x0);
    g.Y = _mm512_sub_epi32(yTop, Low32Of16(upLow, upHigh));
    _mm512_storeu_si512(x + i, g.X);
    _mm512_storeu_si512(y + i, g.Y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(where + i), placed);
    g.Near = 0xFFFF;
    g.Any = 0xFFFF;
  } else {
    ProjectSixteen<kSlot>(e, projection, lat, lon, i, x, y, where);
    g.X = _mm512_loadu_si512(x + i);
    g.Y = _mm512_loadu_si512(y + i);
    const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(where + i));
    g.Near = _mm_cmpeq_epi8_mask(marks, placed);
    g.Any = _mm_test_epi8_mask(marks, marks);
  }
  return g;
}

VELMORA_AVX512 int TProjection::ProjectSortSixteens(const std::uint8_t* lat, const std::uint8_t* lon, int n,
                                                    std::int32_t* x, std::int32_t* y, std::uint8_t* where,
                                                    const TRaster& raster, std::int32_t* plots,
                                                    std::int32_t* others, TSortedSegments& out) const {
  if (!lon_.StoredUsable || !lat_.StoredUsable) return 0;
  const TEights e = MakeEights(lon_, lat_, x0_, y0_ + pxH_, range_);
  // A fitted view: the only one that comes here often enough to count.
  if (!e.Fixed || !e.Small) return 0;
  const sort512::TConstants k = sort512::Constants(raster);
  const __m512i x0 = _mm512_set1_epi32(static_cast<std::int32_t>(e.X0));
  const __m512i yTop = _mm512_set1_epi32(static_cast<std::int32_t>(e.YTop));
  int plotCount = out.Plots;
  int otherCount = out.Others;
  // Fix i - 1, the start of the group's first segment, in lane 15; none
  // before fix 0.
  TSixteen below{_mm512_setzero_si512(), _mm512_setzero_si512(), 0, 0};
  // From the start up: each group's segments are sorted while the memory of
  // the next is on its way.
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const TSixteen g = ProjectSixteenFitted<16>(e, *this, lat, lon, i, x0, yTop, x, y, where);
    // Segments i .. i + 15: to fixes i .. i + 15 from the fix before each.
    const __m512i sx = _mm512_alignr_epi32(g.X, below.X, 15);
    const __m512i sy = _mm512_alignr_epi32(g.Y, below.Y, 15);
    const auto startNear = static_cast<__mmask16>(g.Near << 1 | below.Near >> 15);
    const auto startAny = static_cast<__mmask16>(g.Any << 1 | below.Any >> 15);
    sort512::Sort16(k, sx, sy, g.X, g.Y, startNear & g.Near, startAny & g.Any, i, plots, plotCount, others,
                    otherCount);
    below = g;
  }
  out.Plots = plotCount;
  out.Others = otherCount;
  return i;
}

VELMORA_AVX512 int TProjection::ProjectSortCourseSixteens(const std::uint8_t* points, int n, std::int32_t* x,
                                                          std::int32_t* y, std::uint8_t* where,
                                                          const std::uint8_t* fresh, int width, int height,
                                                          int margin, int columns, std::int32_t* steps,
                                                          std::int32_t* others, TCourseSegments& out) const {
  if (!lon_.StoredUsable || !lat_.StoredUsable) return 0;
  const TEights e = MakeEights(lon_, lat_, x0_, y0_ + pxH_, range_);
  if (!e.Fixed || !e.Small) return 0;
  const course512::TConstants k = course512::Constants(width, height, margin, columns);
  const __m512i x0 = _mm512_set1_epi32(static_cast<std::int32_t>(e.X0));
  const __m512i yTop = _mm512_set1_epi32(static_cast<std::int32_t>(e.YTop));
  TCourseSegments counts = out;  // a local: see SortCourseSegments' vector steps
  TSixteen below{_mm512_setzero_si512(), _mm512_setzero_si512(), 0, 0};
  // Segment 0 has no start: the first group sorts lanes 1..15.
  __mmask16 lanes = 0xFFFE;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const TSixteen g = ProjectSixteenFitted<32>(e, *this, points, points + 16, i, x0, yTop, x, y, where);
    const __m512i sx = _mm512_alignr_epi32(g.X, below.X, 15);
    const __m512i sy = _mm512_alignr_epi32(g.Y, below.Y, 15);
    const auto startNear = static_cast<__mmask16>(g.Near << 1 | below.Near >> 15);
    const auto startAny = static_cast<__mmask16>(g.Any << 1 | below.Any >> 15);
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fresh + i));
    const auto lift = static_cast<__mmask16>(_mm_test_epi8_mask(starts, starts) | ~(startAny & g.Any));
    course512::Sort16(k, sx, sy, g.X, g.Y, lanes, lift, startNear & g.Near, i, steps, others, counts);
    lanes = 0xFFFF;
    below = g;
  }
  out = counts;
  return i;
}

template int TProjection::ProjectEights<16>(const std::uint8_t*, const std::uint8_t*, int, std::int32_t*,
                                            std::int32_t*, std::uint8_t*) const;
template int TProjection::ProjectEights<32>(const std::uint8_t*, const std::uint8_t*, int, std::int32_t*,
                                            std::int32_t*, std::uint8_t*) const;

}  // namespace velmora
