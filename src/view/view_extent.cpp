#include "view/view_extent.h"

namespace velmora {

void ResetExtent(TViewExtent& extent) { extent = TViewExtent{}; }

void MergeBounds(TViewExtent& extent, const TLapDtRec& slot) {
  if (slot.MinLat < extent.ViewMinLat) extent.ViewMinLat = slot.MinLat;
  if (slot.MaxLat > extent.ViewMaxLat) extent.ViewMaxLat = slot.MaxLat;
  if (slot.MinLon < extent.ViewMinLon) extent.ViewMinLon = slot.MinLon;
  if (slot.MaxLon > extent.ViewMaxLon) extent.ViewMaxLon = slot.MaxLon;
}

void UpdateExtent(TViewExtent& extent, const TLapDtRec& base, bool baseLoaded, const TLapDtRec& target,
                  bool targetLoaded) {
  if (baseLoaded) {
    ResetExtent(extent);
    MergeBounds(extent, base);
  }
  if (targetLoaded) {
    const Extended cLat = (target.MinLat + target.MaxLat) / 2;
    const Extended cLon = (target.MinLon + target.MaxLon) / 2;
    // A centre inside the extent, or on its edge, leaves it as it is, even
    // when part of the target lies outside.
    if (extent.ViewMinLat > cLat || extent.ViewMaxLat < cLat || extent.ViewMinLon > cLon ||
        extent.ViewMaxLon < cLon) {
      MergeBounds(extent, target);
    }
  }
}

}  // namespace velmora
