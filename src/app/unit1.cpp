/*
 * Clears the shared state in place, so a reference to one of these objects stays valid.
 */
#include "app/unit1.h"

namespace velmora::Unit1 {

void ResetState() {
  BaseTrack = TLapDtRec{};
  TargetTrack = TLapDtRec{};
  BaseLoaded = false;
  TargetLoaded = false;
  TargetHistory.Clear();
  ViewExtent = TViewExtent{};
  ViewZoom = TViewZoom{};
  RefLat = 0;
  Paths.clear();
  PathCount = 0;
}

}  // namespace velmora::Unit1
