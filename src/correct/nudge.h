// Moving the whole target track one step over the ground, east, west, south
// or north: a pure translation in degrees of every record's Lon or Lat.
#pragma once

#include "common/extended.h"
#include "rundata/lap_track.h"

namespace velmora {

enum class TNudge { East, West, South, North };

// The step in metres for the step list's selected index; any other index,
// including none (-1), means 1 m.
Extended StepMetres(int index);

// One step as metres east and north; west and south are negative.
struct TStepMetres {
  Extended East = 0;
  Extended North = 0;
};
TStepMetres NudgeMetres(TNudge direction, int stepIndex);

// Moves every record of the track by the step for stepIndex and recomputes
// the two bounds of the moved axis. Only the Lon (east, west) or the Lat
// (south, north) bytes of the records change. A step that is not finite,
// or an east/west step of more than 180 degrees (a first latitude at a
// pole), raises FloatError(InvalidOp) and moves nothing. An empty track is
// left as it is.
void NudgeTrack(TLapDtRec& track, TNudge direction, int stepIndex);

}  // namespace velmora
