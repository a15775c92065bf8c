#include "correct/move.h"

#include <cmath>

#include "common/errors.h"
#include "common/ground.h"

namespace velmora {

TMetresText ParseMetres(std::string_view text, Extended& metres) {
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    metres = 0;
    return TMetresText::Ok;
  }
  Extended value = 0;
  switch (ParseDecimal(text, value)) {
    case TDecimal::NotANumber:
      return TMetresText::NotANumber;
    case TDecimal::OutOfRange:
      return TMetresText::TooFar;
    case TDecimal::Ok:
      break;
  }
  if (std::fabs(value) > kMaxMoveMetres) return TMetresText::TooFar;
  metres = value;
  return TMetresText::Ok;
}

TMoveDegrees MoveDegrees(const TLapDtRec& track, Extended eastMetres, Extended northMetres) {
  TMoveDegrees move;
  if (track.Count <= 0) return move;
  move.MovesLon = eastMetres != 0;
  move.MovesLat = northMetres != 0;
  if (move.MovesLon) move.Lon = LonDegreesOf(track.Data[0].Lat(), eastMetres);
  if (move.MovesLat) move.Lat = LatDegreesOf(northMetres);
  // A NaN or infinite first latitude would otherwise overwrite every
  // longitude with NaN in one click. At a pole the cosine is a rounding
  // remnant and the step comes out finite but huge: moving by it would smear
  // every longitude, so a step past half the globe is refused the same way.
  if (!std::isfinite(move.Lon) || !std::isfinite(move.Lat) || std::fabs(move.Lon) > 180) {
    throw FloatError(FloatFault::InvalidOp);
  }
  return move;
}

void MoveTrack(TLapDtRec& track, Extended eastMetres, Extended northMetres) {
  const TMoveDegrees move = MoveDegrees(track, eastMetres, northMetres);
  if (move.MovesLon) ShiftAxis(track, TAxis::Lon, move.Lon);
  if (move.MovesLat) ShiftAxis(track, TAxis::Lat, move.Lat);
}

}  // namespace velmora
