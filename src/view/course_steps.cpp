#include "view/course_steps.h"

#include <immintrin.h>

#include "view/course_steps512.h"
#include "view/projection.h"
#include "view/lane_pack.h"
#include "view/vector_unit.h"

namespace velmora {

namespace {

enum TKind { kLift, kStill, kStep, kOther };

// The step from (x[j - 1], y[j - 1]) to (x[j], y[j]) as a code.
std::int32_t CodeOf(int margin, int columns, const std::int32_t* x, const std::int32_t* y, int j) {
  const int neighbour = (y[j] - y[j - 1] + 1) * 3 + (x[j] - x[j - 1] + 1);
  const int mark = (y[j - 1] + margin) * columns + x[j - 1] + margin;
  return mark * 8 + neighbour - (neighbour > 4);
}

TKind KindOf(int width, int height, int margin, const std::int32_t* x, const std::int32_t* y,
             const std::uint8_t* where, const std::uint8_t* fresh, int j) {
  if (fresh[j] != 0 || where[j - 1] == 0 || where[j] == 0) return kLift;
  if (where[j - 1] != 1 || where[j] != 1) return kOther;
  const std::int64_t dx = std::int64_t{x[j]} - x[j - 1];
  const std::int64_t dy = std::int64_t{y[j]} - y[j - 1];
  if (dx == 0 && dy == 0) return kStill;
  const bool step = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
  const bool near = x[j - 1] >= -margin && x[j - 1] <= std::int64_t{width} + margin && y[j - 1] >= -margin &&
                    y[j - 1] <= std::int64_t{height} + margin;
  return step && near ? kStep : kOther;
}

// Segments first..n-1, one at a time.
void SortOneByOne(int width, int height, int margin, int columns, const std::int32_t* x, const std::int32_t* y,
                  const std::uint8_t* where, const std::uint8_t* fresh, int first, int n, std::int32_t* steps,
                  std::int32_t* others, TCourseSegments& out) {
  for (int j = first; j < n; ++j) {
    switch (KindOf(width, height, margin, x, y, where, fresh, j)) {
      case kLift:
        out.EventAfter = true;
        break;
      case kStill:
        break;
      case kStep:
        steps[out.Steps++] = CodeOf(margin, columns, x, y, j);
        out.EventAfter = true;
        break;
      case kOther:
        others[out.Others++] = j | (out.EventAfter ? kEventBefore : 0);
        out.EventAfter = false;
        break;
    }
  }
}

#define VELMORA_AVX2 __attribute__((target("avx2")))

VELMORA_AVX2 inline __m256i Load8(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

VELMORA_AVX2 inline __m128i LoadBytes8(const std::uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

VELMORA_AVX2 inline int BitsOf(__m256i lanes) { return _mm256_movemask_ps(_mm256_castsi256_ps(lanes)); }

// Lanes where a <= b, unsigned.
VELMORA_AVX2 inline __m256i AtMostUnsigned(__m256i a, __m256i b) { return _mm256_cmpeq_epi32(_mm256_min_epu32(a, b), a); }

// SortOneByOne's answers for segments 1..m, eight at a time, m the last
// whole eight's end; returns the segment to go on from. As in SortSixteens,
// differences are taken in 32-bit lanes: one may wrap only where an end
// lies far beyond the surface, and a wrapped one is still no step from a
// start near it (or zero unless the ends are equal). The length max(|dx|,
// |dy|) is compared unsigned, so |INT_MIN| (itself) counts as long.
VELMORA_AVX2 int SortEights(int width, int height, int margin, int columns, const std::int32_t* x, const std::int32_t* y,
                            const std::uint8_t* where, const std::uint8_t* fresh, int n, std::int32_t* steps,
                            std::int32_t* others, TCourseSegments& result) {
  // Counted in a local: through result, every store to steps or others
  // might change the counts, and each group would wait for them in memory.
  TCourseSegments out = result;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i four = _mm256_set1_epi32(4);
  // start + margin, unsigned, at most the surface and both margins.
  const __m256i shift = _mm256_set1_epi32(margin);
  const __m256i lastColumn = _mm256_set1_epi32(width + 2 * margin);
  const __m256i lastRow = _mm256_set1_epi32(height + 2 * margin);
  const __m256i rowLength = _mm256_set1_epi32(columns);
  int j = 1;
  for (; j + 8 <= n; j += 8) {
    const __m256i sx = Load8(x + j - 1);
    const __m256i sy = Load8(y + j - 1);
    const __m256i dx = _mm256_sub_epi32(Load8(x + j), sx);
    const __m256i dy = _mm256_sub_epi32(Load8(y + j), sy);
    // where and fresh are told apart as bytes, eight to a register's low half.
    const __m128i ws = LoadBytes8(where + j - 1);
    const __m128i we = LoadBytes8(where + j);
    const __m128i fr = LoadBytes8(fresh + j);
    const int liftBits = (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(ws, we), _mm_setzero_si128())) |
                          ~_mm_movemask_epi8(_mm_cmpeq_epi8(fr, _mm_setzero_si128()))) & 0xff;
    // Both where 1, given neither is 0.
    const int narrowBits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(ws, we), _mm_set1_epi8(1))) & ~liftBits & 0xff;
    const __m256i length = _mm256_max_epu32(_mm256_abs_epi32(dx), _mm256_abs_epi32(dy));
    const __m256i sx0 = _mm256_add_epi32(sx, shift);
    const __m256i sy0 = _mm256_add_epi32(sy, shift);
    const __m256i near = _mm256_and_si256(AtMostUnsigned(sx0, lastColumn), AtMostUnsigned(sy0, lastRow));
    const int stillBits = narrowBits & BitsOf(_mm256_cmpeq_epi32(length, zero));
    const int stepBits = narrowBits & BitsOf(_mm256_and_si256(_mm256_cmpeq_epi32(length, one), near));
    // The steps' codes: a lane that is no step may compute anything.
    const __m256i mark = _mm256_add_epi32(_mm256_mullo_epi32(sy0, rowLength), sx0);
    const __m256i neighbour = _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(dy, dy), _mm256_add_epi32(dy, dx)), four);
    // Past the start (4) a neighbour's bit is one less: cmpgt gives -1.
    const __m256i bit = _mm256_add_epi32(neighbour, _mm256_cmpgt_epi32(neighbour, four));
    PackLanes(_mm256_add_epi32(_mm256_slli_epi32(mark, 3), bit), stepBits, steps, out.Steps);
    const unsigned rest = ~static_cast<unsigned>(liftBits | stillBits | stepBits) & 0xffu;
    const unsigned events = static_cast<unsigned>(liftBits | stepBits);
    course512::AddOthers(j, rest, events, others, out);
  }
  result = out;
  return j;
}

// SortOneByOne's answers for segments 1..m, sixteen at a time, m the last
// whole sixteen's end; returns the segment to go on from.
VELMORA_COURSE512 int SortSixteens(int width, int height, int margin, int columns, const std::int32_t* x,
                                   const std::int32_t* y, const std::uint8_t* where, const std::uint8_t* fresh, int n,
                                   std::int32_t* steps, std::int32_t* others, TCourseSegments& result) {
  TCourseSegments out = result;  // a local, as in SortEights
  const course512::TConstants k = course512::Constants(width, height, margin, columns);
  int j = 1;
  for (; j + 16 <= n; j += 16) {
    const __m128i ws = _mm_loadu_si128(reinterpret_cast<const __m128i*>(where + j - 1));
    const __m128i we = _mm_loadu_si128(reinterpret_cast<const __m128i*>(where + j));
    const __m128i fr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fresh + j));
    const __mmask16 lift = _mm_test_epi8_mask(fr, fr) | _mm_cmpeq_epi8_mask(ws, _mm_setzero_si128()) |
                           _mm_cmpeq_epi8_mask(we, _mm_setzero_si128());
    const __mmask16 narrow = _mm_cmpeq_epi8_mask(ws, _mm_set1_epi8(1)) & _mm_cmpeq_epi8_mask(we, _mm_set1_epi8(1));
    course512::Sort16(k, _mm512_loadu_si512(x + j - 1), _mm512_loadu_si512(y + j - 1), _mm512_loadu_si512(x + j),
                      _mm512_loadu_si512(y + j), 0xFFFF, lift, narrow, j, steps, others, out);
  }
  result = out;
  return j;
}

}  // namespace

TCourseSegments SortCourseSegments(int width, int height, int margin, int columns, const std::int32_t* x,
                                   const std::int32_t* y, const std::uint8_t* where, const std::uint8_t* fresh, int n,
                                   std::int32_t* steps, std::int32_t* others) {
  TCourseSegments out;
  int first = 1;
  if (HasAvx512()) {
    first = SortSixteens(width, height, margin, columns, x, y, where, fresh, n, steps, others, out);
  } else if (HasAvx2()) {
    first = SortEights(width, height, margin, columns, x, y, where, fresh, n, steps, others, out);
  }
  SortOneByOne(width, height, margin, columns, x, y, where, fresh, first, n, steps, others, out);
  return out;
}

TCourseSegments ProjectSortCourseSegments(const TProjection& projection, int width, int height, int margin,
                                          int columns, const std::uint8_t* points, int n, std::int32_t* x,
                                          std::int32_t* y, std::uint8_t* where, const std::uint8_t* fresh,
                                          std::int32_t* steps, std::int32_t* others) {
  constexpr int kSlot = 32;
  TCourseSegments out;
  const int done = HasAvx512() ? projection.ProjectSortCourseSixteens(points, n, x, y, where, fresh, width, height,
                                                                      margin, columns, steps, others, out)
                               : 0;
  if (done == 0) {
    projection.ProjectStoredBlockNarrow(points, points + 16, kSlot, n, x, y, where);
    return SortCourseSegments(width, height, margin, columns, x, y, where, fresh, n, steps, others);
  }
  // The points after the last whole sixteen, and the segments to them.
  if (done < n) {
    projection.ProjectStoredBlockNarrow(points + done * kSlot, points + done * kSlot + 16, kSlot, n - done, x + done,
                                        y + done, where + done);
    SortOneByOne(width, height, margin, columns, x, y, where, fresh, done, n, steps, others, out);
  }
  return out;
}

}  // namespace velmora
