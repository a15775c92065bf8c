// ProjectStoredBlock: the stored-value path of a projection axis for a block of
// fixes at once, one step at a time over the block, four fixes to a vector
// register where the processor has AVX2. Every answer is ProjectRecord's:
// the vector path does the same double operations in the same order.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "view/projection.h"

namespace velmora {

namespace {

constexpr int kBlock = 256;

// The block path truncates into 32 bits, the conversion the vector units
// have; a pixel further out takes ProjectRecord's own path.
constexpr double kInt32Reach = 2147483000.0;

// How far ahead, in fixes, the gathering asks for memory.
constexpr int kPrefetchFixes = 32;

struct TStoredAxis {
  std::uint64_t MinSignificand;
  std::uint16_t MinSignExponent;
  double Scale;
  double Tiny;
  double Limit;
};

// The stored values' significands, and whether the fast path may take
// each at all: Min's sign and exponent, and an integer bit of 1. Both axes
// in one pass, as a fix's two values share a cache line.
struct TGathered {
  std::uint64_t Significands[kBlock];
  std::int32_t Usable[kBlock];
};

void GatherAxis(const std::uint8_t* bytes, std::ptrdiff_t i, std::uint16_t minSignExponent, TGathered& to) {
  std::uint16_t signExponent;
  std::memcpy(&to.Significands[i], bytes, 8);
  std::memcpy(&signExponent, bytes + 8, 2);
  to.Usable[i] = signExponent == minSignExponent && (to.Significands[i] >> 63);
}

// TAxis::TruncStored for the fixes of a block, four at a time; the few
// left over are marked for the single-fix path. The 64-bit difference becomes a double as the
// scalar conversion rounds it: its high half times 2^32 plus 2^31, and its
// low half less 2^31, are exact, and their sum is rounded once.
__attribute__((target("avx2"))) void TruncAvx2(const TStoredAxis& axis, const std::uint64_t* significands,
                                               const std::int32_t* usable, int m, std::int32_t* out,
                                               std::int32_t* ok) {
  const __m256i min = _mm256_set1_epi64x(static_cast<long long>(axis.MinSignificand));
  const __m256i halves = _mm256_setr_epi32(1, 3, 5, 7, 0, 2, 4, 6);
  const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m256d two32 = _mm256_set1_pd(0x1p32);
  const __m256d two31 = _mm256_set1_pd(0x1p31);
  const __m256d scale = _mm256_set1_pd(axis.Scale);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m256d relative = _mm256_set1_pd(0x1p-50);
  const __m256d tiny = _mm256_set1_pd(axis.Tiny);
  const __m256d upper = _mm256_set1_pd(axis.Limit);
  const __m256d lower = _mm256_set1_pd(-axis.Limit);
  int i = 0;
  for (; i + 4 <= m; i += 4) {
    const __m256i d =
        _mm256_sub_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(significands + i)), min);
    const __m256i split = _mm256_permutevar8x32_epi32(d, halves);
    const __m128i high32 = _mm256_castsi256_si128(split);
    const __m128i low32 = _mm_xor_si128(_mm256_extracti128_si256(split, 1), flip);
    const __m256d high = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(high32), two32), two31);
    const __m256d v = _mm256_mul_pd(_mm256_add_pd(high, _mm256_cvtepi32_pd(low32)), scale);
    const __m256d e = _mm256_add_pd(_mm256_mul_pd(_mm256_and_pd(v, magnitude), relative), tiny);
    const __m256d lo = _mm256_sub_pd(v, e);
    const __m256d hi = _mm256_add_pd(v, e);
    // False for NaN; a fix outside converts 0 instead.
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(lo, lower, _CMP_GT_OQ), _mm256_cmp_pd(hi, upper, _CMP_LT_OQ));
    const __m128i a = _mm256_cvttpd_epi32(_mm256_and_pd(lo, inside));
    const __m128i b = _mm256_cvttpd_epi32(_mm256_and_pd(hi, inside));
    const int same = _mm256_movemask_pd(inside) & _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), a);
    for (int k = 0; k < 4; ++k) ok[i + k] = usable[i + k] & (same >> k);
  }
  std::fill(ok + i, ok + m, 0);
}

// Decided once, before main: the processor's features must be read first.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace

void TProjection::ProjectStoredBlock(const std::uint8_t* lat, const std::uint8_t* lon, std::ptrdiff_t stride, int n,
                                     TPixel* pixels, bool* valid) const {
  // Without the vector unit the block has nothing to gain.
  if (!kHasAvx2) {
    for (int i = 0; i < n; ++i) valid[i] = ProjectStored(lat + i * stride, lon + i * stride, pixels[i]);
    return;
  }
  TGathered lats;
  TGathered lons;
  std::int32_t across[kBlock];
  std::int32_t up[kBlock];
  std::int32_t acrossOk[kBlock];
  std::int32_t upOk[kBlock];
  auto stored = [](const TAxis& axis) {
    return TStoredAxis{axis.MinSignificand, axis.MinSignExponent, axis.StoredScale, axis.Tiny,
                       std::min(axis.Limit, kInt32Reach)};
  };
  const TStoredAxis lonAxis = stored(lon_);
  const TStoredAxis latAxis = stored(lat_);
  auto trunc = [](const TAxis& axis, const TStoredAxis& storedAxis, const TGathered& from, int m,
                  std::int32_t* out, std::int32_t* ok) {
    if (axis.StoredUsable) {
      TruncAvx2(storedAxis, from.Significands, from.Usable, m, out, ok);
    } else {
      std::fill(ok, ok + m, 0);
    }
  };
  for (int done = 0; done < n; done += kBlock) {
    const int m = std::min(kBlock, n - done);
    const std::uint8_t* latAt = lat + done * stride;
    const std::uint8_t* lonAt = lon + done * stride;
    for (int i = 0; i < m; ++i) {
      __builtin_prefetch(latAt + (i + kPrefetchFixes) * stride);
      __builtin_prefetch(lonAt + (i + kPrefetchFixes) * stride);
      GatherAxis(lonAt + i * stride, i, lonAxis.MinSignExponent, lons);
      GatherAxis(latAt + i * stride, i, latAxis.MinSignExponent, lats);
    }
    trunc(lon_, lonAxis, lons, m, across, acrossOk);
    trunc(lat_, latAxis, lats, m, up, upOk);
    for (int i = 0; i < m; ++i) {
      TPixel& pixel = pixels[done + i];
      if (acrossOk[i] && upOk[i]) {
        valid[done + i] = Place(across[i], up[i], pixel);
      } else {
        valid[done + i] = ProjectStored(latAt + i * stride, lonAt + i * stride, pixel);
      }
    }
  }
}

}  // namespace velmora
