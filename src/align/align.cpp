#include "align/align.h"

#include <algorithm>
#include <cmath>

#include "align/coarse_search.h"
#include "align/places.h"
#include "align/plane.h"
#include "align/refine.h"
#include "align/segment_grid.h"

namespace velmora {

namespace {

using align::PlanePt;

constexpr std::size_t kMinFixes = 10;
constexpr std::size_t kCoarseSample = 384;   // fixes scored per offset in the coarse search
constexpr std::size_t kStarts = 4;           // coarse offsets refined to the end of the first stage
constexpr std::size_t kFirstSample = 800;    // fixes of the first stage
constexpr std::size_t kSettleSample = 3000;  // fixes the refinement settles with, and the fit is judged on
constexpr std::size_t kFinalSample = 8000;   // fixes of the fit over places: noise averages to millimetres
// The target is read at most this many fixes: plenty for every sample above.
constexpr std::int64_t kTargetFixes = 1 << 17;
// The base's line is read at most about this many fixes: a run longer than
// that goes over the same ground again and again, and every few fixes of it
// still draw the line to well under a fix's noise.
constexpr std::int64_t kBaseFixes = 1 << 18;
constexpr double kMinUsedShare = 0.2;
// Least curvature per fix of the cost in its flattest direction; a bent
// stretch gives about 0.5, a straight one 0.
constexpr double kMinWeakest = 0.02;

// Every step-th fix, up to about count of them.
std::vector<PlanePt> Thin(const std::vector<PlanePt>& pts, std::size_t count) {
  const std::size_t step = std::max<std::size_t>(1, pts.size() / count);
  std::vector<PlanePt> out;
  out.reserve(pts.size() / step + 1);
  for (std::size_t i = 0; i < pts.size(); i += step) out.push_back(pts[i]);
  return out;
}

// About count fixes evenly spread along the run's length, so that a long
// stop does not fill the sample.
std::vector<PlanePt> AlongLength(const align::PlaneRun& run, std::size_t count) {
  double length = 0;
  for (std::size_t i = 1; i < run.pts.size(); ++i) {
    if (!run.breakBefore[i]) length += std::hypot(run.pts[i].x - run.pts[i - 1].x, run.pts[i].y - run.pts[i - 1].y);
  }
  if (!(length > 0)) return Thin(run.pts, count);
  const double spacing = length / static_cast<double>(count);
  std::vector<PlanePt> out{run.pts.front()};
  double since = 0;
  for (std::size_t i = 1; i < run.pts.size(); ++i) {
    if (!run.breakBefore[i]) since += std::hypot(run.pts[i].x - run.pts[i - 1].x, run.pts[i].y - run.pts[i - 1].y);
    if (since >= spacing) {
      out.push_back(run.pts[i]);
      since = 0;
    }
  }
  return out;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + k, v.end());
  return v[k];
}

}  // namespace

TAlignResult AlignTarget(const TLapDtRec& base, const TLapDtRec& target, Extended refLat) {
  TAlignResult result;
  if (target.Count <= 0) return result;
  const Extended phi0 = target.Data[0].Lat();
  // The move converts east metres at the first fix's latitude.
  if (!std::isfinite(phi0) || std::fabs(phi0) >= 90) return result;
  const align::Plane plane = align::PlaneForBase(base, refLat);
  if (!plane.Valid()) return result;
  const align::PlaneRun baseRun = plane.Project(base, std::max<std::int64_t>(1, base.Count / kBaseFixes));
  const align::PlaneRun targetRun = plane.Project(target, std::max<std::int64_t>(1, target.Count / kTargetFixes));
  if (baseRun.pts.size() < 2 || targetRun.pts.size() < kMinFixes) return result;

  const align::SegmentGrid grid(baseRun);
  if (grid.SegmentCount() == 0) return result;
  const align::CoarseResult coarse =
      align::CoarseSearch(baseRun, AlongLength(targetRun, kCoarseSample), targetRun.box, kStarts);

  const std::vector<PlanePt> first = Thin(targetRun.pts, kFirstSample);
  align::Refined best;
  bool any = false;
  for (const PlanePt& start : coarse.offsets) {
    const align::Refined r = align::Refine(grid, first, start, 3 * coarse.cell, 20, false, 1e-3);
    if (!any || r.cost < best.cost) {
      best = r;
      any = true;
    }
  }
  if (!any) return result;
  const std::vector<PlanePt> settleSample = Thin(targetRun.pts, kSettleSample);
  const align::Refined settled =
      align::Refine(grid, settleSample, best.offset, std::max(3 * best.cutoff, 2.0), 20, true, 1e-3);
  const double share = static_cast<double>(settled.used) / static_cast<double>(settleSample.size());
  if (settled.used < kMinFixes || share < kMinUsedShare || settled.weakest < kMinWeakest) return result;
  const std::vector<PlanePt> final = Thin(targetRun.pts, kFinalSample);
  const PlanePt offset = align::FitOverPlaces(grid, final, settled.offset, 2 * settled.cutoff);
  // How well it fits at the final offset; no further steps.
  const align::Refined fit = align::Refine(grid, final, offset, settled.cutoff, 0, true, 1e-4);
  result.Found = true;
  plane.MoveMetres(fit.offset.x, fit.offset.y, phi0, result.East, result.North);
  result.MedianCm = Percentile(fit.usedDistances, 0.5) * 100;
  result.P90Cm = Percentile(fit.usedDistances, 0.9) * 100;
  result.UsedShare = static_cast<double>(fit.used) / static_cast<double>(final.size());
  return result;
}

}  // namespace velmora
