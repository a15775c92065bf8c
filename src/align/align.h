// Automatic alignment: the east and north metres that best lay the target
// run on the base run, found as a pure translation, with how well it fits.
#pragma once

#include <cstddef>

#include "common/extended.h"
#include "rundata/lap_track.h"

namespace velmora {

struct TAlignResult {
  bool Found = false;
  // Metres to move the target, as a typed offset: east first at the
  // latitude of its first fix, then north.
  Extended East = 0;
  Extended North = 0;
  // Distances of the fixes that count from the base's line after the move.
  double MedianCm = 0;
  double P90Cm = 0;
  double UsedShare = 0;  // share of the target's usable fixes that count
};

// Fits the target onto the base in a local plane around refLat (the view's
// reference latitude; the base's first fix when that is not finite). No fit
// when either run has too few finite fixes, when the runs share no stretch
// of shape, or when the shared stretch is straight and so leaves the offset
// along it open.
TAlignResult AlignTarget(const TLapDtRec& base, const TLapDtRec& target, Extended refLat);

}  // namespace velmora
