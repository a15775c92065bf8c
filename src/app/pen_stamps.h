// The segments of a wide round pen as QPainter fills them, aliased, drawn
// once each and kept (see view/segment_stamps.h for why that is enough).
#pragma once

#include "view/segment_stamps.h"

class TPenStamps {
 public:
  static constexpr int kReach = velmora::TSegmentStamps::kReach;

  // The spans of the segment from (0, 0) to (dx, dy) in a round pen of the
  // width, drawn by QPainter the first time it is asked for.
  const velmora::TStamp& Segment(int width, int dx, int dy);
  const velmora::TSegmentStamps& Kept() const { return kept_; }

 private:
  velmora::TSegmentStamps kept_;
};
