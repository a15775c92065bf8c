// Every vector unit this processor has, so a test takes each block path in
// turn: the one-at-a-time path, AVX2 and AVX-512 where present.
#pragma once

#include <ostream>
#include <vector>

#include "view/vector_unit.h"

namespace velmora::testing {

inline std::vector<TVectorUnit> UnitsOfThisProcessor() {
  std::vector<TVectorUnit> units{TVectorUnit::None};
  if (ProcessorVectorUnit() >= TVectorUnit::Avx2) units.push_back(TVectorUnit::Avx2);
  if (ProcessorVectorUnit() >= TVectorUnit::Avx512) units.push_back(TVectorUnit::Avx512);
  return units;
}

inline const char* NameOf(TVectorUnit unit) {
  switch (unit) {
    case TVectorUnit::None: return "no vector unit";
    case TVectorUnit::Avx2: return "AVX2";
    case TVectorUnit::Avx512: return "AVX-512";
  }
  return "?";
}

// Keeps the block paths to one unit while it lives.
class UnitChoice {
 public:
  explicit UnitChoice(TVectorUnit unit) { UseVectorUnitAtMost(unit); }
  ~UnitChoice() { UseVectorUnitAtMost(TVectorUnit::Avx512); }
  UnitChoice(const UnitChoice&) = delete;
  UnitChoice& operator=(const UnitChoice&) = delete;
};

}  // namespace velmora::testing
