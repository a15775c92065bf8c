#include "align/refine.h"

#include <algorithm>
#include <cmath>

namespace velmora::align {

namespace {

// Cut-off in robust standard deviations: a fix more than this from the line
// is another line (a pit lane, a different line through a corner).
constexpr double kCutoffSigmas = 2.5;
// Below this the cut-off would follow the rounding of the fixes, not noise.
constexpr double kMinCutoff = 0.15;
// Small damping so that a stretch with no turn in it does not move along itself.
constexpr double kDamping = 0.01;

double Median(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The fix's distance from the line: from the nearest segment while looking
// for the basin, from the mean of the passes when settling in it.
bool Measure(const SegmentGrid& grid, PlanePt p, double radius, bool meanLine, Across& out) {
  if (meanLine) return grid.FindAcross(p, radius, out);
  Nearest n;
  if (!grid.Find(p, radius, n)) return false;
  out = {n.dist, n.ux, n.uy};
  return true;
}

}  // namespace

Refined Refine(const SegmentGrid& grid, const std::vector<PlanePt>& fixes, PlanePt offset, double cutoff,
               int maxIterations, bool meanLine, double settle) {
  Refined out;
  std::vector<double> used;
  used.reserve(fixes.size());
  for (int iteration = 0; iteration < maxIterations; ++iteration) {
    double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0, weights = 0;
    used.clear();
    for (const PlanePt& f : fixes) {
      Across n;
      if (!Measure(grid, {f.x + offset.x, f.y + offset.y}, cutoff, meanLine, n)) continue;
      const double dist = std::fabs(n.offset);
      if (dist >= cutoff) continue;
      used.push_back(dist);
      // Tukey's biweight: full weight near the line, none at the cut-off.
      const double r = dist / cutoff;
      const double w = (1 - r * r) * (1 - r * r);
      a11 += w * n.nx * n.nx;
      a12 += w * n.nx * n.ny;
      a22 += w * n.ny * n.ny;
      b1 += w * n.offset * n.nx;
      b2 += w * n.offset * n.ny;
      weights += w;
    }
    if (used.size() < 3 || weights <= 0) {
      out.used = used.size();
      out.offset = offset;
      out.cutoff = cutoff;
      out.cost = 1;
      return out;
    }
    const double d = kDamping * weights;
    const double m11 = a11 + d, m22 = a22 + d, mdet = m11 * m22 - a12 * a12;
    const double dx = -(m22 * b1 - a12 * b2) / mdet;
    const double dy = -(m11 * b2 - a12 * b1) / mdet;
    offset.x += dx;
    offset.y += dy;

    const std::vector<double> distances = used;
    const double sigma = 1.4826 * Median(used);
    const double next = std::max(kMinCutoff, std::min(kCutoffSigmas * sigma, cutoff));
    const bool settled = std::hypot(dx, dy) < settle && next > cutoff * 0.99;
    cutoff = next;
    used = distances;
    if (settled) break;
  }
  // The final standing, at the final offset and cut-off.
  out.offset = offset;
  out.cutoff = cutoff;
  out.usedDistances.clear();
  double cost = 0, a11 = 0, a12 = 0, a22 = 0, weights = 0;
  for (const PlanePt& f : fixes) {
    Across n;
    if (!Measure(grid, {f.x + offset.x, f.y + offset.y}, std::max(cutoff, 1.0), meanLine, n)) {
      cost += 1;
      continue;
    }
    const double dist = std::fabs(n.offset);
    cost += std::min(dist * dist, 1.0);
    if (dist > cutoff) continue;
    out.usedDistances.push_back(dist);
    const double r = dist / cutoff;
    const double w = (1 - r * r) * (1 - r * r);
    a11 += w * n.nx * n.nx;
    a12 += w * n.nx * n.ny;
    a22 += w * n.ny * n.ny;
    weights += w;
  }
  const double tr = a11 + a22, det = a11 * a22 - a12 * a12;
  out.weakest = weights > 0 ? (tr / 2 - std::sqrt(std::max(0.0, tr * tr / 4 - det))) / weights : 0;
  out.cost = fixes.empty() ? 1 : cost / static_cast<double>(fixes.size());
  out.used = out.usedDistances.size();
  return out;
}

}  // namespace velmora::align
