// The last step of the fit: each target fix is judged by its place, the
// fixes of every lap near it along the base's line, and the offset is fitted
// over the places that agree. Laps repeat, so a place's mean distance from
// the line is known far better than one fix's: a stretch where the target
// keeps another line stands out, and is left out whole, flanks and all.
#pragma once

#include <vector>

#include "align/plane.h"
#include "align/segment_grid.h"

namespace velmora::align {

// Starts from offset (already within some centimetres) with fixes counting
// out to reach metres from the line; returns the refined offset.
PlanePt FitOverPlaces(const SegmentGrid& grid, const std::vector<PlanePt>& fixes, PlanePt offset, double reach);

}  // namespace velmora::align
