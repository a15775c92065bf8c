#include "correct/nudge.h"

#include <cmath>

#include "common/errors.h"
#include "common/ground.h"

namespace velmora {

namespace {

constexpr Extended kSteps[] = {0.1L, 0.5L, 1, 5, 10, 30};

// How far ahead the nudge asks for records: the loop is too short for the
// processor to keep enough cache misses in flight on its own.
constexpr std::size_t kPrefetchBytes = 24 * TRunDtRec::kSize;

// Adds delta to the Extended at offset in every record and returns the new
// bounds. One pass, touching only those 10 bytes of each record; the sums
// and comparisons are the x87's own, in record order.
void ShiftField(TLapDtRec& track, std::size_t offset, Extended delta, Extended& minOut, Extended& maxOut) {
  Extended lo = minOut;
  Extended hi = maxOut;
  TRunDtRec* record = track.Data.data();
  const std::int64_t count = track.Count;
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint8_t* field = record[i].Bytes + offset;
    __builtin_prefetch(field + kPrefetchBytes, 1);
    const Extended value = LoadExtended(field) + delta;
    StoreExtended(field, value);
    // Branches, not conditional moves: the bounds rarely change, and a
    // conditional move would chain every record to the one before.
    if (value < lo) {
      lo = value;
      asm volatile("");
    }
    if (value > hi) {
      hi = value;
      asm volatile("");
    }
  }
  minOut = lo;
  maxOut = hi;
}

}  // namespace

Extended StepMetres(int index) {
  if (index >= 0 && index < static_cast<int>(std::size(kSteps))) return kSteps[index];
  return 1;
}

void NudgeTrack(TLapDtRec& track, TNudge direction, int stepIndex) {
  if (track.Count <= 0) return;
  const Extended d = StepMetres(stepIndex);
  const bool alongLon = direction == TNudge::East || direction == TNudge::West;
  Extended delta = alongLon ? LonDegreesOf(track.Data[0].Lat(), d) : LatDegreesOf(d);
  // A NaN or infinite first latitude would otherwise overwrite every
  // longitude with NaN in one click. At a pole the cosine is a rounding
  // remnant and the step comes out finite but huge: moving by it and back
  // would smear every longitude, so a step past half the globe is refused
  // the same way.
  if (!std::isfinite(delta) || (alongLon && std::fabs(delta) > 180)) throw FloatError(FloatFault::InvalidOp);
  if (direction == TNudge::West || direction == TNudge::South) delta = -delta;
  track.Revision = NewRevision();

  if (alongLon) {
    track.MinLon = 180;
    track.MaxLon = -180;
    ShiftField(track, TRunDtRec::kLonOffset, delta, track.MinLon, track.MaxLon);
  } else {
    track.MinLat = 90;
    track.MaxLat = -90;
    ShiftField(track, TRunDtRec::kLatOffset, delta, track.MinLat, track.MaxLat);
  }
}

}  // namespace velmora
