// Whether the processor has AVX2, the vector unit the block paths of the
// projection and the track paint are written for; elsewhere they take their
// one-at-a-time paths.
#pragma once

namespace velmora {

bool HasAvx2();

}  // namespace velmora
