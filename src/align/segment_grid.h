// A uniform grid over the segments of the base's polyline, for the nearest
// point of the line to a fix.
#pragma once

#include <cstdint>
#include <vector>

#include "align/plane.h"

namespace velmora::align {

struct Nearest {
  double dist = 0;
  double ux = 0, uy = 0;  // unit vector from the line towards the fix
};

// The fix's signed distance from the base's mean line nearby, across it.
struct Across {
  double offset = 0;      // along (nx, ny); negative on the other side
  double nx = 0, ny = 0;  // unit normal of the line there
};

class SegmentGrid {
 public:
  // Indexes the segments between consecutive fixes of run, leaving out
  // jumps far longer than the run's usual step (a lost signal, a glitch).
  explicit SegmentGrid(const PlaneRun& run);

  std::size_t SegmentCount() const { return segments_.size(); }
  double MedianStep() const { return medianStep_; }

  // The nearest point of the line to p within radius; false when none.
  bool Find(PlanePt p, double radius, Nearest& out) const;

  // The nearest stretch of line within radius, and the fix's distance
  // across it from the mean of every pass of the base over that stretch:
  // a parabola through the base's fixes there, so neither the fixes' noise
  // nor the chords of a bend pull it to one side.
  bool FindAcross(PlanePt p, double radius, Across& out) const;

 private:
  // A cell keeps at most this many segments: many laps over the same
  // ground add nothing but time once a handful of them are in.
  static constexpr std::uint32_t kCellCap = 16;
  // The mean line wants more of the passes: its noise is shared by every
  // target lap over the place.
  static constexpr std::uint32_t kPointCap = 48;

  const std::vector<PlanePt>& pts_;
  std::vector<std::uint32_t> segments_;  // index of each segment's first fix
  double medianStep_ = 0;
  mutable std::uint32_t lastSegment_ = 0;
  double originX_ = 0, originY_ = 0, cell_ = 1;
  std::int64_t nx_ = 0, ny_ = 0;
  std::vector<std::uint32_t> start_;  // nx*ny+1 offsets into items_
  std::vector<std::uint32_t> items_;  // segment first-fix indices, by cell
  std::vector<std::uint32_t> pointStart_;  // nx*ny+1 offsets into points_
  std::vector<std::uint32_t> points_;      // first fixes of segments, by the cell they lie in
};

}  // namespace velmora::align
