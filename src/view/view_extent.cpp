#include "view/view_extent.h"

namespace velmora {

void ResetExtent(TViewExtent& extent) { extent = TViewExtent{}; }

void MergeBounds(TViewExtent& extent, const TLapDtRec& slot) {
  if (slot.MinLat < extent.ViewMinLat) extent.ViewMinLat = slot.MinLat;
  if (slot.MaxLat > extent.ViewMaxLat) extent.ViewMaxLat = slot.MaxLat;
  if (slot.MinLon < extent.ViewMinLon) extent.ViewMinLon = slot.MinLon;
  if (slot.MaxLon > extent.ViewMaxLon) extent.ViewMaxLon = slot.MaxLon;
}

}  // namespace velmora
