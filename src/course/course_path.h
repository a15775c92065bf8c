// A course map's polylines, as read from a course map file.
#pragma once

#include <cstdint>
#include <vector>

#include "common/extended.h"

namespace velmora {

struct TPathPt {
  Extended Lat = 0;
  Extended Lon = 0;
};

struct TPathRec {
  std::int64_t Count = 0;  // points in Points
  std::vector<TPathPt> Points;
};

using TPaths = std::vector<TPathRec>;

}  // namespace velmora
