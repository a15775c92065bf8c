// The coarse search for where the target lies on the base: every offset at
// which the two runs' boxes overlap is scored on a pyramid of rasters of the
// base, coarsest first, keeping the best few at each level.
#pragma once

#include <vector>

#include "align/plane.h"

namespace velmora::align {

struct CoarseResult {
  std::vector<PlanePt> offsets;  // best first; add to the target to lay it on the base
  double cell = 0;               // raster cell of the finest level, metres
};

// base: the base's fixes; sample: a few hundred target fixes spread along
// its length; targetBox: the box of all usable target fixes.
CoarseResult CoarseSearch(const PlaneRun& base, const std::vector<PlanePt>& sample, const Box& targetBox,
                          std::size_t keep);

}  // namespace velmora::align
