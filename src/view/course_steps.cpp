#include "view/course_steps.h"

#include <immintrin.h>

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
    AddOthers(j, rest, events, others, out);
  }
  result = out;
  return j;
}

#define VELMORA_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))

// SortOneByOne's answers for segments 1..m, sixteen at a time, m the last
// whole sixteen's end; returns the segment to go on from. Differences are
// taken in 32-bit lanes: one may wrap only where an end lies far beyond the
// surface, and a wrapped one is still no step from a start near it (or
// zero unless the ends are equal).
VELMORA_AVX512 int SortSixteens(int width, int height, int margin, int columns, const std::int32_t* x, const std::int32_t* y,
                                const std::uint8_t* where, const std::uint8_t* fresh, int n, std::int32_t* steps,
                                std::int32_t* others, TCourseSegments& result) {
  TCourseSegments out = result;  // a local, as in SortEights
  const __m512i zero = _mm512_setzero_si512();
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i two = _mm512_set1_epi32(2);
  // start + margin, unsigned, at most the surface and both margins.
  const __m512i shift = _mm512_set1_epi32(margin);
  const __m512i lastColumn = _mm512_set1_epi32(width + 2 * margin);
  const __m512i lastRow = _mm512_set1_epi32(height + 2 * margin);
  const __m512i rowLength = _mm512_set1_epi32(columns);
  const __m512i four = _mm512_set1_epi32(4);
  int j = 1;
  for (; j + 16 <= n; j += 16) {
    const __m512i sx = _mm512_loadu_si512(x + j - 1);
    const __m512i sy = _mm512_loadu_si512(y + j - 1);
    const __m512i dx = _mm512_sub_epi32(_mm512_loadu_si512(x + j), sx);
    const __m512i dy = _mm512_sub_epi32(_mm512_loadu_si512(y + j), sy);
    const __m128i ws = _mm_loadu_si128(reinterpret_cast<const __m128i*>(where + j - 1));
    const __m128i we = _mm_loadu_si128(reinterpret_cast<const __m128i*>(where + j));
    const __m128i fr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fresh + j));
    const __mmask16 lift = _mm_test_epi8_mask(fr, fr) | _mm_cmpeq_epi8_mask(ws, _mm_setzero_si128()) |
                           _mm_cmpeq_epi8_mask(we, _mm_setzero_si128());
    const __mmask16 narrow = _mm_cmpeq_epi8_mask(ws, _mm_set1_epi8(1)) & _mm_cmpeq_epi8_mask(we, _mm_set1_epi8(1));
    const __mmask16 still = _mm512_cmpeq_epi32_mask(dx, zero) & _mm512_cmpeq_epi32_mask(dy, zero);
    // |d| <= 1 as d + 1 <= 2, unsigned.
    const __mmask16 step = _mm512_cmple_epu32_mask(_mm512_add_epi32(dx, one), two) &
                           _mm512_cmple_epu32_mask(_mm512_add_epi32(dy, one), two) &
                           _mm512_cmple_epu32_mask(_mm512_add_epi32(sx, shift), lastColumn) &
                           _mm512_cmple_epu32_mask(_mm512_add_epi32(sy, shift), lastRow);
    const __mmask16 drawn = narrow & ~lift;
    const __mmask16 steps16 = drawn & step & ~still;
    const __mmask16 events = lift | steps16;
    const __mmask16 rest = static_cast<__mmask16>(~(lift | (drawn & still) | steps16));
    // The steps' codes: a lane that is no step may compute anything.
    const __m512i mark = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_add_epi32(sy, shift), rowLength),
                                          _mm512_add_epi32(sx, shift));
    const __m512i neighbour = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(dy, _mm512_set1_epi32(3)), dx), four);
    const __m512i bit = _mm512_mask_sub_epi32(neighbour, _mm512_cmpgt_epi32_mask(neighbour, four), neighbour, one);
    const __m512i code = _mm512_add_epi32(_mm512_slli_epi32(mark, 3), bit);
    _mm512_storeu_si512(steps + out.Steps, _mm512_maskz_compress_epi32(steps16, code));
    out.Steps += __builtin_popcount(steps16);
    AddOthers(j, rest, events, others, out);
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

}  // namespace velmora
