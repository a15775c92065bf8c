// Packing the chosen lanes of an AVX2 register of eight 32-bit values to
// the front of a list: AVX2 has no compress instruction, so a permutation
// from a table stands in for AVX-512's.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace velmora {

// For each 8-bit lane mask, the indices of its set lanes first: a
// permutation that packs the chosen lanes of a register to its front.
inline constexpr auto kLanePack = [] {
  std::array<std::array<std::int32_t, 8>, 256> table{};
  for (int mask = 0; mask < 256; ++mask) {
    int k = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if ((mask >> lane) & 1) table[mask][k++] = lane;
    }
  }
  return table;
}();

// Packs the lanes of v that mask chooses to out[count...] and counts them;
// all eight lanes are stored, so out needs room for count + 8.
__attribute__((target("avx2"))) inline void PackLanes(__m256i v, int mask, std::int32_t* out, int& count) {
  const __m256i order = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanePack[mask].data()));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count), _mm256_permutevar8x32_epi32(v, order));
  count += __builtin_popcount(mask);
}

}  // namespace velmora
