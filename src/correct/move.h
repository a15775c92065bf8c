// Moving the whole target by any number of metres east and north, as the
// arrows do by one step, and reading typed metres.
#pragma once

#include <string_view>

#include "common/decimal.h"
#include "common/extended.h"
#include "correct/axis_shift.h"
#include "rundata/lap_track.h"

namespace velmora {

// The farthest a typed move may go along each axis: 20,000 km.
inline constexpr Extended kMaxMoveMetres = 20000000;

enum class TMetresText { Ok, NotANumber, TooFar };

// Typed metres: blank (spaces only) is 0, otherwise ParseDecimal's grammar
// with "." whatever the locale, correctly rounded to Extended; beyond
// kMaxMoveMetres either way is TooFar. metres is set only for Ok.
TMetresText ParseMetres(std::string_view text, Extended& metres);

// The degrees a move of east and north metres shifts Lon and Lat by: an
// arrow step's arithmetic with d = the metres (negative for west and south),
// the east step at the first record's latitude before the move. A zero axis
// is not shifted at all.
struct TMoveDegrees {
  bool MovesLon = false;
  bool MovesLat = false;
  Extended Lon = 0;
  Extended Lat = 0;
};

// Raises FloatError(InvalidOp) for a step that is not finite, or an east
// step of more than 180 degrees (near a pole). An empty track moves on
// neither axis.
TMoveDegrees MoveDegrees(const TLapDtRec& track, Extended eastMetres, Extended northMetres);

// Moves the track east-west, then north-south, each exactly as an arrow
// click of that many metres does. Raises before anything moves when a step
// is refused (see MoveDegrees).
void MoveTrack(TLapDtRec& track, Extended eastMetres, Extended northMetres);

}  // namespace velmora
