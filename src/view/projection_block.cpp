// ProjectStoredBlock: the stored-value path of the projection for a block of
// fixes at once, four fixes to a vector register where the processor has
// AVX2: their slots are loaded whole, both axes truncated and placed in the
// registers, and only a fix the fast path cannot settle takes the single-fix
// path. Every answer is ProjectRecord's: the vector path does the same
// double operations in the same order, or, for a fitted view, settles the
// fix in fixed point with integer operations alone (TAxis::SetFixed).
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "view/projection.h"
#include "view/vector_unit.h"

namespace velmora {

namespace {

// The block path truncates into 32 bits, the conversion the vector units
// have; a pixel further out takes ProjectRecord's own path.
constexpr double kInt32Reach = 2147483000.0;

// Offsets and truncations below this in size keep Place within 32 bits.
constexpr std::int64_t kSmall = std::int64_t{1} << 30;

// How far ahead, in fixes, the loads ask for memory.
constexpr int kPrefetchFixes = 128;

// A register's four lanes hold fixes 0, 2, 1 and 3 of a group: the order
// in which two loads of two slots each unpack.
constexpr int kLaneFix[4] = {0, 2, 1, 3};

// The valid flags of a group's four fixes, one byte each, by the lanes'
// bits in lane order.
struct TFlags {
  std::uint8_t Bytes[16][4];
};
constexpr TFlags kFlags = [] {
  TFlags f{};
  for (int bits = 0; bits < 16; ++bits) {
    for (int lane = 0; lane < 4; ++lane) f.Bytes[bits][kLaneFix[lane]] = (bits >> lane) & 1;
  }
  return f;
}();

struct TVectorAxis {
  __m256i MinSignificand;
  __m256i MinSignExponent;
  __m256d Scale;
  __m256d Tiny;
  __m256d Upper;
  __m256d Lower;
};

__attribute__((target("avx2"))) inline TVectorAxis VectorAxis(std::uint64_t minSignificand,
                                                              std::uint16_t minSignExponent, double scale,
                                                              double tiny, double limit, double reach) {
  limit = std::min(limit, reach);
  return TVectorAxis{_mm256_set1_epi64x(static_cast<long long>(minSignificand)),
                     _mm256_set1_epi64x(minSignExponent),
                     _mm256_set1_pd(scale),
                     _mm256_set1_pd(tiny),
                     _mm256_set1_pd(limit),
                     _mm256_set1_pd(-limit)};
}

// The significands and the sign-and-exponent words of a group of four
// fixes whose slots lie at p, p + stride, ..., in the lanes of fixes 0, 2,
// 1 and 3.
__attribute__((target("avx2"))) inline void LoadGroup(const std::uint8_t* p, std::ptrdiff_t stride,
                                                      __m256i& significands, __m256i& words) {
  auto slot = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * stride)); };
  const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(slot(0)), slot(1), 1);
  const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(slot(2)), slot(3), 1);
  significands = _mm256_unpacklo_epi64(a, b);
  words = _mm256_and_si256(_mm256_unpackhi_epi64(a, b), _mm256_set1_epi64x(0xFFFF));
}

// Lanes holding Min's sign and exponent and an integer bit of 1 (an
// explicit 0 is an encoding the x87 refuses).
__attribute__((target("avx2"))) inline __m256i Usable(__m256i minSignExponent, __m256i significands,
                                                      __m256i words) {
  return _mm256_and_si256(_mm256_cmpeq_epi64(words, minSignExponent),
                          _mm256_cmpgt_epi64(_mm256_setzero_si256(), significands));
}

// TAxis::TruncStored for a group: the truncations in lane order, and the
// lanes' bits where the fast path settled the fix. The 64-bit difference
// of the significands becomes a double as the scalar conversion rounds it:
// its high half times 2^32 plus 2^31, and its low half less 2^31, are
// exact, and their sum is rounded once.
__attribute__((target("avx2"))) inline int TruncGroup(const TVectorAxis& axis, __m256i significands, __m256i words,
                                                      __m128i& out) {
  const __m256i usable = Usable(axis.MinSignExponent, significands, words);
  const __m256i d = _mm256_sub_epi64(significands, axis.MinSignificand);
  const __m256i split = _mm256_permutevar8x32_epi32(d, _mm256_setr_epi32(1, 3, 5, 7, 0, 2, 4, 6));
  const __m128i high32 = _mm256_castsi256_si128(split);
  const __m128i low32 =
      _mm_xor_si128(_mm256_extracti128_si256(split, 1), _mm_set1_epi32(static_cast<int>(0x80000000u)));
  const __m256d high =
      _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(high32), _mm256_set1_pd(0x1p32)), _mm256_set1_pd(0x1p31));
  const __m256d v = _mm256_mul_pd(_mm256_add_pd(high, _mm256_cvtepi32_pd(low32)), axis.Scale);
  const __m256d magnitude = _mm256_and_pd(v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
  const __m256d e = _mm256_add_pd(_mm256_mul_pd(magnitude, _mm256_set1_pd(0x1p-50)), axis.Tiny);
  const __m256d lo = _mm256_sub_pd(v, e);
  const __m256d hi = _mm256_add_pd(v, e);
  // False for NaN; a fix outside converts 0 instead.
  const __m256d inside =
      _mm256_and_pd(_mm256_cmp_pd(lo, axis.Lower, _CMP_GT_OQ), _mm256_cmp_pd(hi, axis.Upper, _CMP_LT_OQ));
  const __m128i low = _mm256_cvttpd_epi32(_mm256_and_pd(lo, inside));
  const __m128i top = _mm256_cvttpd_epi32(_mm256_and_pd(hi, inside));
  out = low;
  return _mm256_movemask_pd(_mm256_and_pd(inside, _mm256_castsi256_pd(usable))) &
         _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, top)));
}

// TAxis's fixed-point form in registers.
// Min's sign and exponent are the doubles' (TVectorAxis).
struct TFixedAxis {
  __m256i Flip;
  __m256i Min;
  __m256i Scale;
  __m128i Shift;
  __m128i FitShift;  // 31 + Shift
  __m128i Fraction;
};

__attribute__((target("avx2"))) inline TFixedAxis FixedAxis(std::uint64_t flip, std::uint64_t min,
                                                            std::uint32_t scale, int shift, int fraction) {
  return TFixedAxis{_mm256_set1_epi64x(static_cast<long long>(flip)),
                    _mm256_set1_epi64x(static_cast<long long>(min)),
                    _mm256_set1_epi64x(scale),
                    _mm_cvtsi32_si128(shift),
                    _mm_cvtsi32_si128(31 + shift),
                    _mm_cvtsi32_si128(fraction)};
}

// The same answers from the fixed-point form (see TAxis::SetFixed): all
// ones in the 64-bit lanes it settled, whose truncations are in out.
__attribute__((target("avx2"))) inline __m256i FixedGroup(const TFixedAxis& axis, __m256i minSignExponent,
                                                          __m256i significands, __m256i words, __m128i& out) {
  const __m256i margin = _mm256_set1_epi64x(std::int64_t{1} << 32);
  const __m256i d = _mm256_sub_epi64(_mm256_xor_si256(significands, axis.Flip), axis.Min);
  // d' below 2^(31 + Shift); a value on Min's far side wraps above.
  const __m256i fits = _mm256_cmpeq_epi64(_mm256_srl_epi64(d, axis.FitShift), _mm256_setzero_si256());
  const __m256i product = _mm256_mul_epu32(_mm256_srl_epi64(d, axis.Shift), axis.Scale);
  // Below 2^32 the low end wraps far above the high one.
  const __m256i low = _mm256_srl_epi64(_mm256_sub_epi64(product, margin), axis.Fraction);
  const __m256i high = _mm256_srl_epi64(_mm256_add_epi64(product, margin), axis.Fraction);
  out = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(low, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
  return _mm256_and_si256(_mm256_and_si256(Usable(minSignExponent, significands, words), fits),
                          _mm256_cmpeq_epi64(low, high));
}

std::uint32_t FlagWord(int bits) {
  std::uint32_t word;
  std::memcpy(&word, kFlags.Bytes[bits], 4);
  return word;
}

// Place's sums and range for a group, in 64-bit lanes: the pixels in lane
// order 0, 2, 1, 3, and the lanes' bits of the fixes placed in range.
struct TWidePlace {
  std::int64_t X0, YTop, Range;

  __attribute__((target("avx2"))) int operator()(__m128i across, __m128i up, int settled, __m256i& x,
                                                  __m256i& y) const {
    const __m256i most = _mm256_set1_epi64x(Range);
    const __m256i least = _mm256_set1_epi64x(-Range - 1);
    x = _mm256_add_epi64(_mm256_cvtepi32_epi64(across), _mm256_set1_epi64x(X0));
    y = _mm256_sub_epi64(_mm256_set1_epi64x(YTop), _mm256_cvtepi32_epi64(up));
    const __m256i outside =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi64(least, x), _mm256_cmpgt_epi64(x, most)),
                        _mm256_or_si256(_mm256_cmpgt_epi64(least, y), _mm256_cmpgt_epi64(y, most)));
    return settled & ~_mm256_movemask_pd(_mm256_castsi256_pd(outside));
  }
};

// Answers as ProjectStoredBlock gives them: 64-bit pixels and a flag.
struct TWideSink {
  TPixel* Pixels;
  bool* Valid;
  TWidePlace Place;

  // The low halves unpack to fixes 0 and 1, the high halves to 2 and 3,
  // each as TPixel lays it out.
  __attribute__((target("avx2"))) void Group(int i, __m128i across, __m128i up, int settled) const {
    __m256i x, y;
    const int placed = Place(across, up, settled, x, y);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Pixels + i), _mm256_unpacklo_epi64(x, y));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Pixels + i + 2), _mm256_unpackhi_epi64(x, y));
    std::memcpy(Valid + i, kFlags.Bytes[placed], 4);
  }
  void One(int i, bool has, TPixel pixel) const {
    Valid[i] = has;
    Pixels[i] = pixel;
  }
};

// Answers in 32 bits, see ProjectStoredBlockNarrow.
struct TNarrowSink {
  std::int32_t* X;
  std::int32_t* Y;
  std::uint8_t* Where;
  TWidePlace Place;
  // With offsets and truncations all below 2^30 in size, every sum fits 32
  // bits and lies within any projection's range: Place is two additions.
  bool Small;
  std::int32_t X0, YTop;

  __attribute__((target("avx2"))) void Group(int i, __m128i across, __m128i up, int settled) const {
    // Lanes 0, 2, 1, 3 hold fixes 0, 1, 2, 3 after this shuffle.
    constexpr int kFixOrder = _MM_SHUFFLE(3, 1, 2, 0);
    if (Small) {
      const __m128i x = _mm_add_epi32(across, _mm_set1_epi32(X0));
      const __m128i y = _mm_sub_epi32(_mm_set1_epi32(YTop), up);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(X + i), _mm_shuffle_epi32(x, kFixOrder));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Y + i), _mm_shuffle_epi32(y, kFixOrder));
      const std::uint32_t where = FlagWord(settled);
      std::memcpy(Where + i, &where, 4);
      return;
    }
    __m256i x, y;
    const int placed = Place(across, up, settled, x, y);
    const __m256i most = _mm256_set1_epi64x(INT32_MAX);
    const __m256i least = _mm256_set1_epi64x(INT32_MIN);
    const __m256i beyond =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi64(x, most), _mm256_cmpgt_epi64(least, x)),
                        _mm256_or_si256(_mm256_cmpgt_epi64(y, most), _mm256_cmpgt_epi64(least, y)));
    const int far = placed & _mm256_movemask_pd(_mm256_castsi256_pd(beyond));
    // The low half of lane k, for fixes 0 to 3 (lanes 0, 2, 1, 3).
    const __m256i order = _mm256_setr_epi32(0, 4, 2, 6, 1, 3, 5, 7);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(X + i),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(x, order)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Y + i),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(y, order)));
    // One for a pixel, one more for a far one: bytes of at most 2 add
    // without a carry.
    const std::uint32_t where = FlagWord(placed) + FlagWord(far);
    std::memcpy(Where + i, &where, 4);
  }
  void One(int i, bool has, TPixel pixel) const { StoreNarrow(has, pixel, X[i], Y[i], Where[i]); }
};

}  // namespace

template <typename Sink>
__attribute__((target("avx2"))) int TProjection::ProjectGroups(const std::uint8_t* lat, const std::uint8_t* lon,
                                                                std::ptrdiff_t stride, int n, double reach,
                                                                const Sink& given) const {
  if (!lon_.StoredUsable || !lat_.StoredUsable) return 0;
  // A copy of its own, so its constants stay in registers through the
  // loop's stores.
  const Sink sink = given;
  const TVectorAxis lonAxis =
      VectorAxis(lon_.MinSignificand, lon_.MinSignExponent, lon_.StoredScale, lon_.Tiny, lon_.Limit, reach);
  const TVectorAxis latAxis =
      VectorAxis(lat_.MinSignificand, lat_.MinSignExponent, lat_.StoredScale, lat_.Tiny, lat_.Limit, reach);
  const bool fixed = lon_.FixedUsable && lat_.FixedUsable;
  const TFixedAxis lonFixed =
      FixedAxis(lon_.FixedFlip, lon_.FixedMin, lon_.FixedScale, lon_.FixedShift, lon_.FixedFraction);
  const TFixedAxis latFixed =
      FixedAxis(lat_.FixedFlip, lat_.FixedMin, lat_.FixedScale, lat_.FixedShift, lat_.FixedFraction);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t* latAt = lat + i * stride;
    const std::uint8_t* lonAt = lon + i * stride;
    __builtin_prefetch(latAt + kPrefetchFixes * stride);
    __builtin_prefetch(lonAt + kPrefetchFixes * stride);
    __m256i lonSignificands, lonWords, latSignificands, latWords;
    LoadGroup(lonAt, stride, lonSignificands, lonWords);
    LoadGroup(latAt, stride, latSignificands, latWords);
    __m128i across;
    __m128i up;
    // Nearly every group of a fitted view is settled in fixed point; the
    // rest, and every group elsewhere, go through the doubles.
    if (fixed) {
      const __m256i settled =
          _mm256_and_si256(FixedGroup(lonFixed, lonAxis.MinSignExponent, lonSignificands, lonWords, across),
                           FixedGroup(latFixed, latAxis.MinSignExponent, latSignificands, latWords, up));
      if (_mm256_movemask_pd(_mm256_castsi256_pd(settled)) == 0xF) {
        sink.Group(i, across, up, 0xF);
        continue;
      }
    }
    const int settled = TruncGroup(lonAxis, lonSignificands, lonWords, across) &
                        TruncGroup(latAxis, latSignificands, latWords, up);
    sink.Group(i, across, up, settled);
    if (settled != 0xF) {
      for (int lane = 0; lane < 4; ++lane) {
        if ((settled >> lane) & 1) continue;
        const int f = i + kLaneFix[lane];
        TPixel pixel;
        const bool has = ProjectStored(lat + f * stride, lon + f * stride, pixel);
        sink.One(f, has, pixel);
      }
    }
  }
  return i;
}

// Without the vector unit, or for the fixes a group leaves over, the
// single-fix path.
void TProjection::ProjectStoredBlock(const std::uint8_t* lat, const std::uint8_t* lon, std::ptrdiff_t stride, int n,
                                     TPixel* pixels, bool* valid) const {
  static_assert(sizeof(TPixel) == 16 && offsetof(TPixel, X) == 0 && offsetof(TPixel, Y) == 8);
  if (!HasAvx2()) {
    for (int i = 0; i < n; ++i) valid[i] = ProjectStored(lat + i * stride, lon + i * stride, pixels[i]);
    return;
  }
  TWideSink sink{pixels, valid, TWidePlace{x0_, y0_ + pxH_, range_}};
  const int done = ProjectGroups(lat, lon, stride, n, kInt32Reach, sink);
  for (int i = done; i < n; ++i) valid[i] = ProjectStored(lat + i * stride, lon + i * stride, pixels[i]);
}

void TProjection::ProjectStoredBlockNarrow(const std::uint8_t* lat, const std::uint8_t* lon, std::ptrdiff_t stride,
                                           int n, std::int32_t* x, std::int32_t* y, std::uint8_t* where) const {
  // The fixes from `from` on are left to the single-fix path.
  int from = 0;
  TNarrowSink sink{x, y, where, {}, false, 0, 0};
  if (HasAvx512() && stride == 16) {
    from = ProjectEights<16>(lat, lon, n, x, y, where);
  } else if (HasAvx512() && stride == 32 && lon == lat + 16) {
    from = ProjectEights<32>(lat, lon, n, x, y, where);
  } else if (HasAvx2()) {
    const std::int64_t yTop = y0_ + pxH_;
    sink.Place = TWidePlace{x0_, yTop, range_};
    sink.Small = std::max(std::abs(x0_), std::abs(yTop)) < kSmall;
    sink.X0 = static_cast<std::int32_t>(sink.Small ? x0_ : 0);
    sink.YTop = static_cast<std::int32_t>(sink.Small ? yTop : 0);
    from = ProjectGroups(lat, lon, stride, n, sink.Small ? static_cast<double>(kSmall) : kInt32Reach, sink);
  }
  for (int i = from; i < n; ++i) {
    TPixel pixel;
    const bool has = ProjectStored(lat + i * stride, lon + i * stride, pixel);
    sink.One(i, has, pixel);
  }
}

}  // namespace velmora
