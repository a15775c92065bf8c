// The fine fit: a robust Gauss-Newton iteration on the distances of target
// fixes to the base's line, with far fixes weighted down to nothing.
#pragma once

#include <vector>

#include "align/plane.h"
#include "align/segment_grid.h"

namespace velmora::align {

struct Refined {
  PlanePt offset;
  double cutoff = 0;    // distance beyond which a fix no longer counts, metres
  double cost = 0;      // mean of min(d, 1 m)^2 over the fixes, for comparing starts
  double weakest = 0;   // the least curvature of the cost, per used fix: near 0 when sliding along is free
  std::size_t used = 0; // fixes within the cutoff at the end
  std::vector<double> usedDistances;
};

// Starts at offset with fixes counting out to cutoff, and iterates until a
// step moves the offset less than settle (metres). maxIterations bounds the
// work. Distances are to the nearest segment, or with meanLine to the mean
// of the base's passes (slower, and free of the pull of its noise).
Refined Refine(const SegmentGrid& grid, const std::vector<PlanePt>& fixes, PlanePt offset, double cutoff,
               int maxIterations, bool meanLine, double settle);

}  // namespace velmora::align
