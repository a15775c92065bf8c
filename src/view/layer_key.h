// What the layers under the target (grid, course map and base) are drawn
// from. Two paints with equal keys draw those layers with the same pixels,
// so a paint may reuse them as the last one left them.
#pragma once

#include <cstdint>

#include "course/course_path.h"
#include "rundata/lap_track.h"
#include "view/projection.h"

namespace velmora {

struct TLayerKey {
  int Width = 0;
  int Height = 0;
  TProjection Projection;
  bool BaseLoaded = false;
  // The base's records by identity and revision, the course map by its
  // revision: checking either costs nothing, however many points they hold.
  const void* BaseData = nullptr;
  std::int64_t BaseCount = 0;
  std::uint64_t BaseRevision = 0;
  std::uint64_t CourseRevision = 0;

  friend bool operator==(const TLayerKey& a, const TLayerKey& b);
};

// The course map is drawn only with the base, so without one it is left
// out of the key.
TLayerKey LayerKey(int width, int height, const TProjection& projection, bool baseLoaded, const TLapDtRec& base,
                   const TCourseMap& course);

}  // namespace velmora
