// The view extent: the latitude/longitude box the drawing surface shows.
#pragma once

#include "common/extended.h"
#include "rundata/lap_track.h"

namespace velmora {

struct TViewExtent {
  // The empty extent: each minimum above its maximum, so any merge sets it.
  Extended ViewMinLat = 90;
  Extended ViewMaxLat = -90;
  Extended ViewMinLon = 180;
  Extended ViewMaxLon = -180;
};

void ResetExtent(TViewExtent& extent);

// Moves each edge of the extent outward to the slot's bound where that lies
// strictly beyond it.
void MergeBounds(TViewExtent& extent, const TLapDtRec& slot);

}  // namespace velmora
