/*
 * Finds the processor's widest vector unit once and caps it with a process-wide choice, which
 * starts at the widest and so limits nothing.
 */
#include "view/vector_unit.h"

#include <algorithm>
#include <atomic>

namespace velmora {

namespace {

std::atomic<TVectorUnit> chosen{TVectorUnit::Avx512};

}  // namespace

TVectorUnit ProcessorVectorUnit() {
  static const TVectorUnit unit = [] {
    // The feature bits count only where the system saves the registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")) {
      return TVectorUnit::Avx512;
    }
    return __builtin_cpu_supports("avx2") ? TVectorUnit::Avx2 : TVectorUnit::None;
  }();
  return unit;
}

// The minimum relies on the enum running from narrowest to widest; a choice above the processor's
// unit has no effect.
TVectorUnit VectorUnit() { return std::min(ProcessorVectorUnit(), chosen.load(std::memory_order_relaxed)); }

void UseVectorUnitAtMost(TVectorUnit unit) { chosen.store(unit, std::memory_order_relaxed); }

}  // namespace velmora
