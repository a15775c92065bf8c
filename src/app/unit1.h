// The application state: both track slots with their flags, the view extent,
// the reference latitude and the course map. It lives for the whole process
// and starts with nothing loaded.
#pragma once

#include "common/extended.h"
#include "correct/move_history.h"
#include "course/course_path.h"
#include "rundata/lap_track.h"
#include "view/view_extent.h"
#include "view/view_zoom.h"

namespace velmora::Unit1 {

inline TLapDtRec BaseTrack;
inline TLapDtRec TargetTrack;
inline bool BaseLoaded = false;
inline bool TargetLoaded = false;

// The target's moves since it was loaded, for undo and redo.
inline TMoveHistory TargetHistory;

inline TViewExtent ViewExtent;
// The user's zoom and pan of the view; the fit until zoomed.
inline TViewZoom ViewZoom;

// Latitude at which a metre east and a metre north get the same pixels.
inline Extended RefLat = 0;

// The course map's polylines, drawn under the base.
inline TCourseMap Paths;
inline std::int64_t PathCount = 0;

// Puts everything back to its start values, as at program start.
void ResetState();

}  // namespace velmora::Unit1
