#include "align/places.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmora::align {

namespace {

// Fixes are first summed into small cells, one per direction of the line,
// so that the work stays bounded however many laps lie on a place.
constexpr double kCell = 5;
constexpr int kDirections = 8;  // over half a turn
// A fix's place: the cells within this many metres of its cell whose line
// runs the same way (normals within about 30 degrees), across all laps.
constexpr double kPlaceRadius = 15;
constexpr double kSameWay = 0.87;
// A place whose mean lies further than this many standard errors from the
// line is another line; so is everything within kFlank of it, where the
// line eases in and out.
constexpr double kPlaceCut = 4.0;
constexpr double kFlank = 30;
// Tukey cut-off for single fixes, in robust standard deviations.
constexpr double kFixCut = 4.685;
constexpr int kIterations = 12;

struct Fix {
  double r;       // signed distance from the line, along (nx, ny), at the start offset
  double nx, ny;  // the line's normal, turned to a fixed half-plane so a place's signs agree
  std::uint64_t key;
};

// Weighted sums over the fixes of a cell, or of a place.
struct Sums {
  double x = 0, y = 0, n = 0;             // position sums and fix count
  double w = 0, w2 = 0, r = 0, nx = 0, ny = 0;
  double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
  void Add(const Sums& o) {
    w += o.w, w2 += o.w2, r += o.r, nx += o.nx, ny += o.ny;
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

double Biweight(double u) { return std::fabs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0; }

std::int64_t CellOf(double v) { return static_cast<std::int64_t>(std::floor(v / kCell)); }

std::uint64_t Key(std::int64_t cx, std::int64_t cy) {
  return (static_cast<std::uint64_t>(cx) & 0x3FFFFFFF) << 34 | (static_cast<std::uint64_t>(cy) & 0x3FFFFFFF) << 4;
}

}  // namespace

PlanePt FitOverPlaces(const SegmentGrid& grid, const std::vector<PlanePt>& fixes, PlanePt offset, double reach) {
  std::vector<Fix> fx;
  std::vector<PlanePt> at;
  fx.reserve(fixes.size());
  at.reserve(fixes.size());
  for (const PlanePt& f : fixes) {
    const PlanePt p{f.x + offset.x, f.y + offset.y};
    Across n;
    if (!grid.FindAcross(p, reach, n) || !(std::fabs(n.offset) < reach)) continue;
    // Both directions of travel through a place give the same sign.
    const double s = (n.nx > 0 || (n.nx == 0 && n.ny > 0)) ? 1 : -1;
    const double angle = std::atan2(s * n.ny, s * n.nx) / std::numbers::pi + 0.5;  // [0, 1]
    const auto direction = static_cast<std::uint64_t>(std::min(kDirections - 1, static_cast<int>(angle * kDirections)));
    fx.push_back({s * n.offset, s * n.nx, s * n.ny, Key(CellOf(p.x), CellOf(p.y)) | direction});
    at.push_back(p);
  }
  if (fx.size() < 10) return offset;
  std::vector<double> spread;
  spread.reserve(fx.size());
  for (const Fix& f : fx) spread.push_back(std::fabs(f.r));
  const double sigma = std::max(1e-3, 1.4826 * Median(spread));

  // The cells, sorted by key.
  std::vector<std::uint32_t> order(fx.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return fx[a].key < fx[b].key; });
  std::vector<std::uint64_t> keys;
  std::vector<Sums> cells;
  for (const std::uint32_t i : order) {
    const Fix& f = fx[i];
    if (keys.empty() || keys.back() != f.key) {
      keys.push_back(f.key);
      cells.emplace_back();
    }
    Sums& c = cells.back();
    const double w = Biweight(f.r / (kFixCut * sigma));
    c.x += at[i].x, c.y += at[i].y, c.n += 1;
    c.w += w, c.w2 += w * w, c.r += w * f.r, c.nx += w * f.nx, c.ny += w * f.ny;
    c.a11 += w * f.nx * f.nx, c.a12 += w * f.nx * f.ny, c.a22 += w * f.ny * f.ny;
    c.b1 += w * f.r * f.nx, c.b2 += w * f.r * f.ny;
  }
  const std::size_t count = cells.size();

  // Each cell's neighbours running the same way: within kPlaceRadius they
  // make its place, within kFlank they share its fate when it is out.
  std::vector<std::uint32_t> near, nearStart(count + 1, 0);
  std::vector<Sums> places(count);
  const auto ring = static_cast<std::int64_t>(std::ceil(kFlank / kCell));
  for (std::size_t i = 0; i < count; ++i) {
    nearStart[i] = static_cast<std::uint32_t>(near.size());
    const Sums& a = cells[i];
    const double ax = a.x / a.n, ay = a.y / a.n, al = std::hypot(a.nx, a.ny);
    const std::int64_t cx = CellOf(ax), cy = CellOf(ay);
    for (std::int64_t y = cy - ring; y <= cy + ring; ++y) {
      for (std::int64_t x = cx - ring; x <= cx + ring; ++x) {
        const std::uint64_t key = Key(x, y);
        for (auto it = std::lower_bound(keys.begin(), keys.end(), key); it != keys.end() && (*it & ~std::uint64_t{15}) == key;
             ++it) {
          const auto j = static_cast<std::uint32_t>(it - keys.begin());
          const Sums& b = cells[j];
          const double bl = std::hypot(b.nx, b.ny);
          if (!(al > 0 && bl > 0) || std::fabs(a.nx * b.nx + a.ny * b.ny) < kSameWay * al * bl) continue;
          const double dist = std::hypot(b.x / b.n - ax, b.y / b.n - ay);
          if (dist > kFlank) continue;
          near.push_back(j);
          if (dist <= kPlaceRadius) places[i].Add(b);
        }
      }
    }
  }
  nearStart[count] = static_cast<std::uint32_t>(near.size());

  PlanePt d{0, 0};
  std::vector<double> z(count, 0), spreadZ;
  std::vector<std::uint8_t> out(count);
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    // Each place's mean at the offset d on, in units that give every place
    // the same standard error; the places' spread sets that unit.
    spreadZ.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const Sums& s = places[i];
      z[i] = s.w2 > 0 ? (s.r + s.nx * d.x + s.ny * d.y) / std::sqrt(s.w2) : 0;
      if (s.w2 > 0) spreadZ.push_back(std::fabs(z[i]));
    }
    const double tau = std::max(1e-9, 1.4826 * Median(spreadZ));
    for (std::size_t i = 0; i < count; ++i) {
      z[i] /= tau;
      out[i] = std::fabs(z[i]) >= kPlaceCut;
    }
    double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (std::any_of(near.begin() + nearStart[i], near.begin() + nearStart[i + 1],
                      [&](std::uint32_t k) { return out[k] != 0; })) {
        continue;
      }
      const Sums& c = cells[i];
      const double w = Biweight(z[i] / kPlaceCut);
      a11 += w * c.a11;
      a12 += w * c.a12;
      a22 += w * c.a22;
      // The cell's residuals at d are r + n.d.
      b1 += w * (c.b1 + c.a11 * d.x + c.a12 * d.y);
      b2 += w * (c.b2 + c.a12 * d.x + c.a22 * d.y);
    }
    const double det = a11 * a22 - a12 * a12;
    if (!(det > 1e-9 * (a11 + a22) * (a11 + a22))) break;
    const double sx = -(a22 * b1 - a12 * b2) / det;
    const double sy = -(a11 * b2 - a12 * b1) / det;
    d.x += sx;
    d.y += sy;
    if (std::hypot(sx, sy) < 1e-5) break;
  }
  return {offset.x + d.x, offset.y + d.y};
}

}  // namespace velmora::align
