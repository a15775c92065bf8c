/*
 * Reduces the lower layers' inputs to a small key and compares two keys field by field.
 */
#include "view/layer_key.h"

namespace velmora {

TLayerKey LayerKey(int width, int height, const TProjection& projection, bool baseLoaded, const TLapDtRec& base,
                   const TCourseMap& course) {
  TLayerKey key{width, height, projection};
  key.BaseLoaded = baseLoaded;
  // Without a base these fields keep their defaults, so a changed revision cannot make two keys
  // differ.
  if (baseLoaded) {
    key.BaseData = base.Data.Identity();
    key.BaseCount = base.Count;
    key.BaseRevision = base.Revision;
    key.CourseRevision = course.Revision();
  }
  return key;
}

bool operator==(const TLayerKey& a, const TLayerKey& b) {
  // Sizes need their own test: widths 100 and 101 both give gw 48 and offX 26, alike to
  // SameMapping.
  return a.Width == b.Width && a.Height == b.Height && a.Projection.SameMapping(b.Projection) &&
         a.BaseLoaded == b.BaseLoaded && a.BaseData == b.BaseData && a.BaseCount == b.BaseCount &&
         a.BaseRevision == b.BaseRevision && a.CourseRevision == b.CourseRevision;
}

}  // namespace velmora
