/*
 * Measures how far a point lies from a polyline, and on which side. The constructor drops breaks
 * and jumps, then files each remaining segment under the cells its bounding box touches and its
 * first fix under one cell. Find searches the segment lists in rings around the point. FindAcross
 * calls Find, takes the segment it left in lastSegment_, and fits a curve to the filed fixes
 * nearby. Since even these const queries write that field, one grid must not be queried from two
 * threads at once.
 */
#include "align/segment_grid.h"

#include <algorithm>
#include <cmath>

namespace velmora::align {

namespace {

constexpr std::int64_t kMaxCells = std::int64_t{1} << 22;

double SegmentLength(const std::vector<PlanePt>& pts, std::uint32_t i) {
  return std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
}

// splitmix64: cheap, and the same choice on every run.
std::uint64_t NextRandom(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// pts_ is a reference to run.pts, so the run must outlive the grid and stay unchanged. When no
// segment survives, the constructor returns early with items_ empty, and both queries then return
// false.
SegmentGrid::SegmentGrid(const PlaneRun& run) : pts_(run.pts) {
  const std::size_t n = pts_.size();
  std::vector<std::uint32_t> all;
  all.reserve(n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!run.breakBefore[i + 1]) all.push_back(static_cast<std::uint32_t>(i));
  }
  if (all.empty()) return;

  // Median step from a spread sample; enough to tell a jump from a step.
  std::vector<double> lengths;
  const std::size_t stride = std::max<std::size_t>(1, all.size() / 4096);
  for (std::size_t k = 0; k < all.size(); k += stride) lengths.push_back(SegmentLength(pts_, all[k]));
  std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
  medianStep_ = lengths[lengths.size() / 2];
  // With a median step of 2 m the limit is the 100 m floor; with 10 m it is 250 m.
  const double maxStep = std::max(100.0, 25 * medianStep_);
  segments_.reserve(all.size());
  for (const std::uint32_t s : all) {
    if (SegmentLength(pts_, s) <= maxStep) segments_.push_back(s);
  }
  if (segments_.empty()) return;

  Box box;
  for (const std::uint32_t s : segments_) {
    box.Add(pts_[s]);
    box.Add(pts_[s + 1]);
  }
  // A cell is at least two median steps wide, so a usual segment touches few cells. For a 4000 by
  // 3000 m box with short steps the area term gives about 1.69 m, but rounding up to 2365 by 1774
  // cells just exceeds kMaxCells, so the loop below widens the cell to about 2.54 m.
  cell_ = std::max({1.0, 2 * medianStep_, std::sqrt(std::max(box.Width(), 1.0) * std::max(box.Height(), 1.0) /
                                                    static_cast<double>(kMaxCells))});
  // Long thin runs: keep the cell count bounded along either axis too.
  while ((std::floor(box.Width() / cell_) + 1) * (std::floor(box.Height() / cell_) + 1) > kMaxCells) cell_ *= 1.5;
  originX_ = box.minX;
  originY_ = box.minY;
  nx_ = static_cast<std::int64_t>(box.Width() / cell_) + 1;
  ny_ = static_cast<std::int64_t>(box.Height() / cell_) + 1;

  // Covering the whole bounding box files a segment in every cell it crosses, which the early stop
  // in Find relies on. The clamp keeps points on the far edge of the box in the last row or
  // column.
  auto forCells = [&](std::uint32_t s, auto&& fn) {
    const PlanePt a = pts_[s], b = pts_[s + 1];
    const std::int64_t x0 = std::clamp<std::int64_t>(static_cast<std::int64_t>((std::min(a.x, b.x) - originX_) / cell_), 0, nx_ - 1);
    const std::int64_t x1 = std::clamp<std::int64_t>(static_cast<std::int64_t>((std::max(a.x, b.x) - originX_) / cell_), 0, nx_ - 1);
    const std::int64_t y0 = std::clamp<std::int64_t>(static_cast<std::int64_t>((std::min(a.y, b.y) - originY_) / cell_), 0, ny_ - 1);
    const std::int64_t y1 = std::clamp<std::int64_t>(static_cast<std::int64_t>((std::max(a.y, b.y) - originY_) / cell_), 0, ny_ - 1);
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t x = x0; x <= x1; ++x) fn(y * nx_ + x);
  };
  const std::size_t cells = static_cast<std::size_t>(nx_ * ny_);
  auto ownCell = [&](std::uint32_t s, auto&& fn) {
    const PlanePt a = pts_[s];
    const std::int64_t x = std::clamp<std::int64_t>(static_cast<std::int64_t>((a.x - originX_) / cell_), 0, nx_ - 1);
    const std::int64_t y = std::clamp<std::int64_t>(static_cast<std::int64_t>((a.y - originY_) / cell_), 0, ny_ - 1);
    fn(y * nx_ + x);
  };
  // A full cell keeps a uniform random choice of what lies in it (reservoir
  // sampling), not the first ones: a run that lays lap after lap on the
  // same ground would otherwise keep only its first laps' lines, and their
  // mean is not the session's.
  std::uint64_t random = 0x2545F4914F6CDD1Dull;
  // Builds one flat array with offsets per cell: the first pass counts up to cap, the running sum
  // turns counts into starts, and the second pass places the items. Both passes must visit the
  // same cells, or the slots would not match the counts.
  auto fill = [&](std::uint32_t cap, auto&& cellsOf, std::vector<std::uint32_t>& start,
                  std::vector<std::uint32_t>& items) {
    std::vector<std::uint32_t> count(cells + 1, 0);
    for (const std::uint32_t s : segments_) {
      cellsOf(s, [&](std::int64_t c) {
        if (count[c] < cap) ++count[c];
      });
    }
    start.assign(cells + 1, 0);
    for (std::size_t c = 0; c < cells; ++c) start[c + 1] = start[c] + count[c];
    items.resize(start[cells]);
    std::fill(count.begin(), count.end(), 0);
    for (const std::uint32_t s : segments_) {
      cellsOf(s, [&](std::int64_t c) {
        const std::uint32_t seen = count[c]++;
        const std::uint32_t slots = start[c + 1] - start[c];
        if (seen < slots) {
          items[start[c] + seen] = s;
          return;
        }
        random = NextRandom(random);
        // With 16 slots, the 17th segment has seen = 16 and draws from 0 to 16, so it gets in with
        // a chance of 16 in 17 and replaces the one in the drawn slot.
        const std::uint64_t pick = random % (std::uint64_t{seen} + 1);
        if (pick < slots) items[start[c] + pick] = s;
      });
    }
  };
  fill(kCellCap, forCells, start_, items_);
  fill(kPointCap, ownCell, pointStart_, points_);
}

// Looks at the cell of p first and then at square rings around it, shrinking best2 with each
// closer segment. In a full cell only the kept segments compete. A segment at exactly radius does
// not count, as the comparison is strict.
bool SegmentGrid::Find(PlanePt p, double radius, Nearest& out) const {
  if (items_.empty()) return false;
  const double fx = (p.x - originX_) / cell_;
  const double fy = (p.y - originY_) / cell_;
  // Nothing to find when p is further than radius from the whole grid.
  const double outX = std::max({0.0, -fx, fx - static_cast<double>(nx_)}) * cell_;
  const double outY = std::max({0.0, -fy, fy - static_cast<double>(ny_)}) * cell_;
  if (outX * outX + outY * outY > radius * radius) return false;

  const auto cx = static_cast<std::int64_t>(std::floor(fx));
  const auto cy = static_cast<std::int64_t>(std::floor(fy));
  double best2 = radius * radius;
  double bestDx = 0, bestDy = 0, bestNx = 0, bestNy = 0;
  bool found = false;
  const std::int64_t maxRing = static_cast<std::int64_t>(radius / cell_) + 2;
  for (std::int64_t ring = 0; ring <= maxRing; ++ring) {
    if (ring > 0) {
      // Every cell of this ring lies at least this far from p.
      const double inner = std::min({fx - static_cast<double>(cx - ring + 1), static_cast<double>(cx + ring) - fx,
                                     fy - static_cast<double>(cy - ring + 1), static_cast<double>(cy + ring) - fy}) *
                           cell_;
      // With p at 5.3 cells along x, ring 1 starts 0.3 cells away and ring 2 starts 1.3 away. Once
      // that distance reaches the best so far, no later ring can improve on it.
      if (inner > 0 && inner * inner >= best2) break;
    }
    for (std::int64_t y = cy - ring; y <= cy + ring; ++y) {
      if (y < 0 || y >= ny_) continue;
      const bool edgeRow = y == cy - ring || y == cy + ring;
      // The top and bottom rows are walked in full, the rows between only at their two ends, so no
      // cell is visited twice.
      for (std::int64_t x = cx - ring; x <= cx + ring; x += (edgeRow || ring == 0) ? 1 : 2 * ring) {
        if (x < 0 || x >= nx_) continue;
        const std::int64_t c = y * nx_ + x;
        for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
          const PlanePt a = pts_[items_[k]], b = pts_[items_[k] + 1];
          const double abx = b.x - a.x, aby = b.y - a.y;
          const double apx = p.x - a.x, apy = p.y - a.y;
          const double len2 = abx * abx + aby * aby;
          double t = len2 > 0 ? (apx * abx + apy * aby) / len2 : 0;
          // Clamping keeps the foot between the segment's ends; a segment of zero length counts as
          // its first point.
          t = std::clamp(t, 0.0, 1.0);
          const double dx = apx - t * abx, dy = apy - t * aby;
          const double d2 = dx * dx + dy * dy;
          if (d2 < best2) {
            best2 = d2;
            bestDx = dx;
            bestDy = dy;
            bestNx = -aby;
            bestNy = abx;
            // FindAcross reads this straight after its call to Find, so it must name the segment
            // that set best2.
            lastSegment_ = items_[k];
            found = true;
          }
        }
      }
    }
  }
  if (!found) return false;
  out.dist = std::sqrt(best2);
  if (out.dist > 1e-9) {
    out.ux = bestDx / out.dist;
    out.uy = bestDy / out.dist;
  } else {
    // On the line: its normal is the direction the distance grows in.
    const double len = std::hypot(bestNx, bestNy);
    out.ux = len > 0 ? bestNx / len : 1;
    out.uy = len > 0 ? bestNy / len : 0;
  }
  return true;
}

// Replaces the nearest segment with the local mean of the passes: fixes around the foot of p are
// expressed as distance along and across that segment, and a parabola through them gives the
// line's height c0 at the foot. The normal is the segment's direction turned left, so its sign
// flips between passes in opposite directions, while offset times normal still points from the
// line to p.
bool SegmentGrid::FindAcross(PlanePt p, double radius, Across& out) const {
  Nearest nearest;
  if (!Find(p, radius, nearest)) return false;
  const std::uint32_t s = lastSegment_;
  const PlanePt a = pts_[s], b = pts_[s + 1];
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (!(len > 0)) {
    out = {nearest.dist, nearest.ux, nearest.uy};
    return true;
  }
  const double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;  // along
  const double nx = -dy, ny = dx;                                // across
  // The foot of p on the segment's line is the local origin.
  const double t = (p.x - a.x) * dx + (p.y - a.y) * dy;
  const PlanePt q{a.x + t * dx, a.y + t * dy};
  const double reach = std::max(1.5 * medianStep_, 2.0);
  // A radius of 1 m takes in fixes up to 1.5 m to either side, and large radii stop at 2.5 m, so a
  // line further off stays out of the mean.
  const double band = std::clamp(1.5 * radius, 1.0, 2.5);

  // Least squares y = c0 + c1 x + c2 x^2 over the base fixes near q.
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
  int n = 0;
  const double r = std::hypot(reach, band);
  const std::int64_t x0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((q.x - r - originX_) / cell_)));
  const std::int64_t x1 = std::min<std::int64_t>(nx_ - 1, static_cast<std::int64_t>(std::floor((q.x + r - originX_) / cell_)));
  const std::int64_t y0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((q.y - r - originY_) / cell_)));
  const std::int64_t y1 = std::min<std::int64_t>(ny_ - 1, static_cast<std::int64_t>(std::floor((q.y + r - originY_) / cell_)));
  for (std::int64_t cy = y0; cy <= y1; ++cy) {
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
      const std::int64_t c = cy * nx_ + cx;
      for (std::uint32_t k = pointStart_[c]; k < pointStart_[c + 1]; ++k) {
        const PlanePt f = pts_[points_[k]];
        const double fx = (f.x - q.x) * dx + (f.y - q.y) * dy;
        const double fy = (f.x - q.x) * nx + (f.y - q.y) * ny;
        if (std::fabs(fx) > reach || std::fabs(fy) > band) continue;
        const double x2 = fx * fx;
        s0 += 1;
        s1 += fx;
        s2 += x2;
        s3 += x2 * fx;
        s4 += x2 * x2;
        t0 += fy;
        t1 += fx * fy;
        t2 += x2 * fy;
        ++n;
      }
    }
  }
  const double along = (p.x - q.x) * nx + (p.y - q.y) * ny;  // p's offset across the segment's line
  double c0 = 0;
  bool fitted = false;
  // Three coefficients need at least three fixes; the fourth keeps the curve from merely passing
  // through them.
  if (n >= 4) {
    // Cramer's rule on the 3 x 3 normal equations; c0 alone is needed.
    const double det = s0 * (s2 * s4 - s3 * s3) - s1 * (s1 * s4 - s3 * s2) + s2 * (s1 * s3 - s2 * s2);
    const double scale = s0 * s2 * s4;
    // The determinant is compared with a product of the same units, so the test does not depend on
    // the spacing of the fixes. It fails when they bunch at fewer than three distinct places along
    // the line, where no single parabola is defined.
    if (scale > 0 && std::fabs(det) > 1e-6 * scale) {
      c0 = (t0 * (s2 * s4 - s3 * s3) - s1 * (t1 * s4 - s3 * t2) + s2 * (t1 * s3 - s2 * t2)) / det;
      fitted = std::fabs(c0) <= band;
    }
  }
  if (!fitted) {
    // Falls back to the plain distance to the segment, which is never negative because its unit
    // vector already points towards p.
    out = {nearest.dist, nearest.ux, nearest.uy};
    return true;
  }
  out = {along - c0, nx, ny};
  return true;
}

}  // namespace velmora::align
