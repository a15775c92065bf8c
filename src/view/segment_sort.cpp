/*
 * Splits the segments between consecutive projected fixes into those whose one or two pixels
 * become raster offsets at once and those handed on by number. The vector loops take whole groups
 * of eight or sixteen from segment 1 and return the segment they stopped at, and SortOneByOne goes
 * on from there. Each pass appends behind the counts in one TSortedSegments, so they must run in
 * that order. The vector loops compute offsets in 32-bit lanes without checking them, so
 * OffsetsFit has to hold before they are called.
 */
#include "view/segment_sort.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "view/lane_pack.h"
#include "view/segment_sort512.h"
#include "view/vector_unit.h"

namespace velmora {

namespace {

int Sign(std::int64_t v) { return (v > 0) - (v < 0); }

// Segments first..n-1, one at a time.
void SortOneByOne(const TRaster& raster, const std::int32_t* x, const std::int32_t* y, const std::uint8_t* where,
                  int first, int n, bool offsetsFit, std::int32_t* plots, std::int32_t* others, TSortedSegments& out) {
  for (int j = first; j < n; ++j) {
    // A fix with where 0 has no pixel, so neither the segment to it nor the one from it exists.
    if (where[j - 1] == 0 || where[j] == 0) continue;
    const bool near = where[j - 1] == 1 && where[j] == 1;
    // Widened before subtracting, as two 32-bit coordinates can lie further apart than 32 bits
    // hold.
    const std::int64_t dx = std::int64_t{x[j]} - x[j - 1];
    const std::int64_t dy = std::int64_t{y[j]} - y[j - 1];
    const std::int64_t length = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    // Equal x and y mean one pixel only if both fixes are 1. With a 2 the stored numbers are not
    // the whole pixel, so the segment goes to others.
    if (near && length == 0) continue;
    const TPixel start{x[j - 1], y[j - 1]};
    // Serves as a factor of 1 or 0. From (5, 5) to (7, 6) the middle is (6, 6); at length 1 it is
    // the start itself, and checking it again changes nothing.
    const std::int64_t two = length == 2;
    const TPixel middle{start.X + two * Sign(dx), start.Y + two * Sign(dy)};
    if (offsetsFit && near && length <= 2 && raster.Contains(start) && raster.Contains(middle)) {
      plots[out.Plots++] = static_cast<std::int32_t>(start.Y * raster.Stride + start.X);
      if (two) plots[out.Plots++] = static_cast<std::int32_t>(middle.Y * raster.Stride + middle.X);
    } else {
      others[out.Others++] = j;
    }
  }
}

__attribute__((target("avx2"))) inline __m256i Load8(const std::int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i LoadWhere8(const std::uint8_t* p) {
  // Reads exactly eight bytes and widens each to a 32-bit lane, so that masks made from them line
  // up with the coordinates.
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Lanes whose pixel lies in [0, width) x [0, height).
__attribute__((target("avx2"))) inline __m256i Inside(__m256i px, __m256i py, __m256i width, __m256i height) {
  // AVX2 compares 32-bit lanes only as signed greater-than, so "at least 0" is written as "greater
  // than -1".
  const __m256i none = _mm256_set1_epi32(-1);
  return _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(width, px), _mm256_cmpgt_epi32(px, none)),
                          _mm256_and_si256(_mm256_cmpgt_epi32(height, py), _mm256_cmpgt_epi32(py, none)));
}

// SortOneByOne's answers for segments 1..m, eight at a time, m the last
// whole eight's end; returns the segment to go on from. In 32-bit lanes a
// difference may wrap, but only for a start far outside the raster or an
// end far from the start: the wrapped length is still no 1 or 2 for a start
// inside, and no 0 unless the ends are equal.
__attribute__((target("avx2"))) int SortEights(const TRaster& raster, const std::int32_t* x, const std::int32_t* y,
                                                const std::uint8_t* where, int n, std::int32_t* plots,
                                                std::int32_t* others, TSortedSegments& out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i two = _mm256_set1_epi32(2);
  const __m256i none = _mm256_set1_epi32(-1);
  const __m256i width = _mm256_set1_epi32(raster.Width);
  const __m256i height = _mm256_set1_epi32(raster.Height);
  const __m256i stride = _mm256_set1_epi32(static_cast<std::int32_t>(raster.Stride));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // Counted in registers: out could alias the arrays written, so counting
  // in it would put a store and a load between each eight and the next.
  int plotCount = out.Plots;
  int otherCount = out.Others;
  int j = 1;
  // The last lane reads fix j + 7, which this bound keeps below n. With n = 20 the rounds cover
  // segments 1 to 8 and 9 to 16, and 17 is returned.
  for (; j + 8 <= n; j += 8) {
    const __m256i sx = Load8(x + j - 1);
    const __m256i sy = Load8(y + j - 1);
    const __m256i dx = _mm256_sub_epi32(Load8(x + j), sx);
    const __m256i dy = _mm256_sub_epi32(Load8(y + j), sy);
    const __m256i ws = LoadWhere8(where + j - 1);
    const __m256i we = LoadWhere8(where + j);
    const __m256i both = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpeq_epi32(ws, zero), _mm256_cmpeq_epi32(we, zero)),
                                             none);
    const __m256i near = _mm256_and_si256(_mm256_cmpeq_epi32(ws, one), _mm256_cmpeq_epi32(we, one));
    // The absolute value of the lowest 32-bit number keeps its bit pattern. Taken as unsigned it
    // is 2^31, a long length, where a signed maximum would see a negative one.
    const __m256i length = _mm256_max_epu32(_mm256_abs_epi32(dx), _mm256_abs_epi32(dy));
    const __m256i still = _mm256_cmpeq_epi32(length, zero);
    const __m256i isTwo = _mm256_cmpeq_epi32(length, two);
    // Unsigned length <= 2, written as a minimum that leaves the length unchanged.
    const __m256i upToTwo = _mm256_cmpeq_epi32(_mm256_min_epu32(length, two), length);
    // The sign step is 1, 0 or -1 and is masked away unless the length is 2, so in the remaining
    // lanes the middle equals the start.
    const __m256i mx = _mm256_add_epi32(sx, _mm256_and_si256(_mm256_sign_epi32(one, dx), isTwo));
    const __m256i my = _mm256_add_epi32(sy, _mm256_and_si256(_mm256_sign_epi32(one, dy), isTwo));
    const __m256i simple = _mm256_and_si256(_mm256_andnot_si256(still, _mm256_and_si256(near, upToTwo)),
                                            _mm256_and_si256(Inside(sx, sy, width, height), Inside(mx, my, width, height)));
    // Drops only segments that stand still between two near fixes. Lanes with a where of 2 are
    // never near, so they come here even if their stored numbers are equal.
    const __m256i other = _mm256_andnot_si256(_mm256_or_si256(simple, _mm256_and_si256(near, still)), both);
    const int simpleBits = _mm256_movemask_ps(_mm256_castsi256_ps(simple));
    const int twoBits = simpleBits & _mm256_movemask_ps(_mm256_castsi256_ps(isTwo));
    const int otherBits = _mm256_movemask_ps(_mm256_castsi256_ps(other));
    // The product may wrap in lanes outside the raster, but those are not in simpleBits; the
    // chosen ones fit by OffsetsFit. Starts of an eight are written before its middles, so plots
    // does not follow segment order.
    PackLanes(_mm256_add_epi32(_mm256_mullo_epi32(sy, stride), sx), simpleBits, plots, plotCount);
    if (twoBits) PackLanes(_mm256_add_epi32(_mm256_mullo_epi32(my, stride), mx), twoBits, plots, plotCount);
    if (otherBits) PackLanes(_mm256_add_epi32(lanes, _mm256_set1_epi32(j)), otherBits, others, otherCount);
  }
  out.Plots = plotCount;
  out.Others = otherCount;
  return j;
}

// SortEights' answers sixteen at a time with AVX-512.
VELMORA_SORT512 int SortSixteens(const TRaster& raster, const std::int32_t* x, const std::int32_t* y,
                                 const std::uint8_t* where, int n, std::int32_t* plots, std::int32_t* others,
                                 TSortedSegments& out) {
  const sort512::TConstants k = sort512::Constants(raster);
  const __m128i placed = _mm_set1_epi8(1);
  // In registers, as in SortEights.
  int plotCount = out.Plots;
  int otherCount = out.Others;
  int j = 1;
  // With n = 1025, 64 rounds cover segments 1 to 1024 and leave nothing for the scalar loop.
  for (; j + 16 <= n; j += 16) {
    const __m128i ws = _mm_loadu_si128(reinterpret_cast<const __m128i*>(where + j - 1));
    const __m128i we = _mm_loadu_si128(reinterpret_cast<const __m128i*>(where + j));
    const __mmask16 near = _mm_cmpeq_epi8_mask(ws, placed) & _mm_cmpeq_epi8_mask(we, placed);
    // Testing a byte against itself sets its mask bit when it is not zero, that is for where 1 and
    // 2 alike.
    const __mmask16 both = _mm_test_epi8_mask(ws, ws) & _mm_test_epi8_mask(we, we);
    // Each pack in here stores sixteen whole lanes however few are chosen, so both arrays need
    // their 16 spare entries past the last count.
    sort512::Sort16(k, _mm512_loadu_si512(x + j - 1), _mm512_loadu_si512(y + j - 1), _mm512_loadu_si512(x + j),
                    _mm512_loadu_si512(y + j), near, both, j, plots, plotCount, others, otherCount);
  }
  out.Plots = plotCount;
  out.Others = otherCount;
  return j;
}

}  // namespace

namespace {

// With the stride at least the width, an offset inside the raster is below stride times height, so
// bounding that product bounds them all. 1920 x 1080 gives 2073600 and fits; 65536 x 32768 is
// 2^31, one too many.
bool OffsetsFit(const TRaster& raster) {
  return raster.Width >= 0 && raster.Height >= 0 && raster.Stride >= raster.Width &&
         raster.Stride * std::int64_t{raster.Height} <= INT32_MAX;
}

}  // namespace

TSortedSegments SortSegments(const TRaster& raster, const std::int32_t* x, const std::int32_t* y,
                             const std::uint8_t* where, int n, std::int32_t* plots, std::int32_t* others) {
  TSortedSegments out;
  const bool offsetsFit = OffsetsFit(raster);
  int first = 1;
  if (offsetsFit && HasAvx512()) {
    first = SortSixteens(raster, x, y, where, n, plots, others, out);
  } else if (offsetsFit && HasAvx2()) {
    first = SortEights(raster, x, y, where, n, plots, others, out);
  }
  // Without a vector pass first is still 1, and the loop takes every segment.
  SortOneByOne(raster, x, y, where, first, n, offsetsFit, plots, others, out);
  return out;
}

TSortedSegments ProjectSortSegments(const TProjection& projection, const TRaster& raster, const std::uint8_t* lat,
                                    const std::uint8_t* lon, int n, std::int32_t* x, std::int32_t* y,
                                    std::uint8_t* where, std::int32_t* plots, std::int32_t* others) {
  TSortedSegments out;
  const int done = OffsetsFit(raster) && HasAvx512()
                       ? projection.ProjectSortSixteens(lat, lon, n, x, y, where, raster, plots, others, out)
                       : 0;
  // SortSegments starts from fresh counts and writes both arrays from their beginning.
  if (done == 0) {
    projection.ProjectStoredBlockNarrow(lat, lon, 16, n, x, y, where);
    return SortSegments(raster, x, y, where, n, plots, others);
  }
  // The fixes after the last whole sixteen, and the segments to them.
  if (done < n) {
    projection.ProjectStoredBlockNarrow(lat + done * 16, lon + done * 16, 16, n - done, x + done, y + done,
                                        where + done);
    std::int32_t* const rest = others + out.Others;
    // Starts one fix early, at the last one already projected, or the segment across the seam
    // would be lost. With done = 16 and n = 20 it sorts fixes 15 to 19, and its segment 1 is
    // segment 16 of the block. The offsets in plots need no such shift.
    const TSortedSegments sorted = SortSegmentsOneByOne(raster, x + done - 1, y + done - 1, where + done - 1,
                                                        n - done + 1, plots + out.Plots, rest);
    // Numbered from fix done - 1 there.
    for (int k = 0; k < sorted.Others; ++k) rest[k] += done - 1;
    out.Plots += sorted.Plots;
    out.Others += sorted.Others;
  }
  return out;
}

TSortedSegments SortSegmentsOneByOne(const TRaster& raster, const std::int32_t* x, const std::int32_t* y,
                                     const std::uint8_t* where, int n, std::int32_t* plots, std::int32_t* others) {
  TSortedSegments out;
  SortOneByOne(raster, x, y, where, 1, n, OffsetsFit(raster), plots, others, out);
  return out;
}

}  // namespace velmora
