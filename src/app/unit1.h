// The application state: both track slots with their flags, the view extent
// and the reference latitude. It lives for the whole process and starts with
// nothing loaded.
#pragma once

#include "common/extended.h"
#include "rundata/lap_track.h"
#include "view/view_extent.h"

namespace velmora::Unit1 {

inline TLapDtRec BaseTrack;
inline TLapDtRec TargetTrack;
inline bool BaseLoaded = false;
inline bool TargetLoaded = false;

inline TViewExtent ViewExtent;

// Latitude at which a metre east and a metre north get the same pixels.
inline Extended RefLat = 0;

// Puts everything back to its start values, as at program start.
void ResetState();

}  // namespace velmora::Unit1
