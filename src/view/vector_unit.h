// The vector units the block paths of the projection and the track paint
// are written for. Without one they take their one-at-a-time paths, which
// give the same answers.
#pragma once

namespace velmora {

// Narrowest first. Avx512 stands for the F, DQ, VL and BW parts together.
enum class TVectorUnit { None, Avx2, Avx512 };

// The widest unit the processor (and its operating system) offers.
TVectorUnit ProcessorVectorUnit();

// The unit the block paths use: the processor's, or a narrower one chosen
// with UseVectorUnitAtMost.
TVectorUnit VectorUnit();

// Keeps the block paths to unit or narrower until called again, so that a
// test can take every path this processor has.
void UseVectorUnitAtMost(TVectorUnit unit);

inline bool HasAvx2() { return VectorUnit() >= TVectorUnit::Avx2; }
inline bool HasAvx512() { return VectorUnit() >= TVectorUnit::Avx512; }

}  // namespace velmora
