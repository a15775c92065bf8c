#include "correct/nudge.h"

#include <iterator>

#include "correct/move.h"

namespace velmora {

namespace {

constexpr Extended kSteps[] = {0.1L, 0.5L, 1, 5, 10, 30};

}  // namespace

Extended StepMetres(int index) {
  if (index >= 0 && index < static_cast<int>(std::size(kSteps))) return kSteps[index];
  return 1;
}

TStepMetres NudgeMetres(TNudge direction, int stepIndex) {
  const Extended d = StepMetres(stepIndex);
  switch (direction) {
    case TNudge::East: return {d, 0};
    case TNudge::West: return {-d, 0};
    case TNudge::South: return {0, -d};
    case TNudge::North: return {0, d};
  }
  return {};
}

void NudgeTrack(TLapDtRec& track, TNudge direction, int stepIndex) {
  // West and south are the negative step: (-d) / k * 180 is exactly -(d / k
  // * 180), and x + (-delta) is exactly x - delta.
  const TStepMetres step = NudgeMetres(direction, stepIndex);
  MoveTrack(track, step.East, step.North);
}

}  // namespace velmora
