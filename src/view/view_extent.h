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

// Brings the extent up to date before a paint. With a base it becomes the
// base's box; a target whose centre lies outside the extent then widens it
// to take the target in. Without a base the extent keeps what it held and
// can only grow.
void UpdateExtent(TViewExtent& extent, const TLapDtRec& base, bool baseLoaded, const TLapDtRec& target,
                  bool targetLoaded);

}  // namespace velmora
