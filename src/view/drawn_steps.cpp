#include "view/drawn_steps.h"

#include <immintrin.h>

#include "view/vector_unit.h"

namespace velmora {

namespace {

// The marks of sixteen codes read at once: a step whose bit is set there
// was drawn (a bit is never cleared), so only the rest, few on a dense map,
// go through SeenCode, which also tells apart a code met twice in the
// sixteen. A bit another thread sets meanwhile may be missed here, not
// there.
__attribute__((target("avx512f"))) int KeepUnseenSixteens(TDrawnSteps& steps, const std::uint8_t* marks,
                                                          const std::int32_t* codes, int n, std::int32_t* unseen) {
  const __m512i seven = _mm512_set1_epi32(7);
  const __m512i one = _mm512_set1_epi32(1);
  int count = 0;
  for (int i = 0; i < n; i += 16) {
    const __mmask16 valid = n - i >= 16 ? __mmask16{0xffff} : static_cast<__mmask16>((1u << (n - i)) - 1);
    const __m512i code = _mm512_maskz_loadu_epi32(valid, codes + i);
    const __m512i got = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), valid, _mm512_srai_epi32(code, 3), marks, 1);
    const __m512i bit = _mm512_sllv_epi32(one, _mm512_and_si512(code, seven));
    const __mmask16 rest = _mm512_mask_testn_epi32_mask(valid, got, bit);
    if (rest == 0) continue;
    // Kept aside: unseen may be codes, and is written up to lane i + lane.
    alignas(64) std::int32_t lanes[16];
    _mm512_store_si512(lanes, code);
    for (unsigned left = rest; left != 0; left &= left - 1) {
      const std::int32_t c = lanes[__builtin_ctz(left)];
      if (!steps.SeenCode(c)) unseen[count++] = c;
    }
  }
  return count;
}

}  // namespace

int TDrawnSteps::KeepUnseen(const std::int32_t* codes, int n, std::int32_t* unseen) {
  if (HasAvx512()) return KeepUnseenSixteens(*this, marks_.get(), codes, n, unseen);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const std::int32_t c = codes[i];
    if (!SeenCode(c)) unseen[count++] = c;
  }
  return count;
}

}  // namespace velmora
