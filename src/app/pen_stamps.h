// The pixels QPainter fills for one short segment of a wide round pen,
// aliased, kept by the segment's size and width. They do not depend on
// where the segment lies (the ends being whole pixels), and a round-capped,
// round-joined polyline fills exactly the pixels of its segments drawn one
// by one, so a long polyline can be drawn as copies of a few kept segments
// with the same pixels QPainter gives, at a small part of its cost.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// Pixels [X0, X1) of the row Dy below the segment's start (Dy may be < 0),
// with X0 and X1 relative to the start.
struct TStampSpan {
  int Dy;
  int X0;
  int X1;
};

class TPenStamps {
 public:
  // The segments kept are those with both sides of at most this many pixels.
  static constexpr int kReach = 32;

  // The spans of the segment from (0, 0) to (dx, dy) in a round pen of the
  // width, drawn by QPainter the first time it is asked for.
  const std::vector<TStampSpan>& Segment(int width, int dx, int dy);

 private:
  std::unordered_map<std::uint64_t, std::vector<TStampSpan>> stamps_;
};
