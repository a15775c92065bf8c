#include "align/coarse_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora::align {

namespace {

constexpr int kMargin = 3;            // raster cells around the base's box
constexpr float kTruncate = 2.0f;     // a fix further than this (cells) from the base scores this
constexpr double kMaxFineCells = 512;
constexpr double kMaxSearchCells = 12000;  // offsets scored at the top level
constexpr std::size_t kCarried = 24;       // offsets carried from level to level
constexpr int kChildReach = 4;             // finer offsets tried around each carried one

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Level {
  double cell = 0;
  std::int64_t nx = 0, ny = 0;
  std::vector<std::uint8_t> occupied;
  std::vector<std::int64_t> occupiedList;
  std::vector<float> dist;  // distance to the nearest occupied cell, truncated
};

struct Candidate {
  std::int64_t jx, jy;  // offset in cells of its level
  double score;
};

void Mark(Level& level, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x >= level.nx || y >= level.ny) return;
  const std::int64_t c = y * level.nx + x;
  if (!level.occupied[c]) {
    level.occupied[c] = 1;
    level.occupiedList.push_back(c);
  }
}

// Truncated distances by stamping a small disc around each occupied cell:
// the base's cells are few beside the raster's.
void Distances(Level& level) {
  level.dist.assign(level.occupied.size(), kTruncate);
  const int r = static_cast<int>(kTruncate);
  for (const std::int64_t c : level.occupiedList) {
    const std::int64_t x = c % level.nx, y = c / level.nx;
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        const std::int64_t xx = x + dx, yy = y + dy;
        if (xx < 0 || yy < 0 || xx >= level.nx || yy >= level.ny) continue;
        float& d = level.dist[yy * level.nx + xx];
        d = std::min(d, static_cast<float>(std::sqrt(dx * dx + dy * dy)));
      }
    }
  }
}

Level FinestLevel(const PlaneRun& base, double cell) {
  Level level;
  level.cell = cell;
  level.nx = static_cast<std::int64_t>(base.box.Width() / cell) + 1 + 2 * kMargin;
  level.ny = static_cast<std::int64_t>(base.box.Height() / cell) + 1 + 2 * kMargin;
  level.occupied.assign(static_cast<std::size_t>(level.nx * level.ny), 0);
  auto at = [&](PlanePt p, double& fx, double& fy) {
    fx = (p.x - base.box.minX) / cell + kMargin;
    fy = (p.y - base.box.minY) / cell + kMargin;
  };
  for (std::size_t i = 0; i < base.pts.size(); ++i) {
    double fx, fy;
    at(base.pts[i], fx, fy);
    Mark(level, static_cast<std::int64_t>(fx), static_cast<std::int64_t>(fy));
    if (i == 0 || base.breakBefore[i]) continue;
    // Fill in steps longer than half a cell, unless they are jumps across the map.
    double gx, gy;
    at(base.pts[i - 1], gx, gy);
    const double steps = std::ceil(2 * std::max(std::fabs(fx - gx), std::fabs(fy - gy)));
    if (steps > 1 && steps < 64) {
      for (double k = 1; k < steps; ++k) {
        Mark(level, static_cast<std::int64_t>(gx + (fx - gx) * k / steps),
             static_cast<std::int64_t>(gy + (fy - gy) * k / steps));
      }
    }
  }
  return level;
}

// Each cell of the coarser level covers 4 x 4 of the finer one, both
// counted from the same corner of the base's box less their margins.
Level Coarser(const Level& fine) {
  Level level;
  level.cell = fine.cell * 4;
  level.nx = FloorDiv(fine.nx - 1 - kMargin, 4) + 1 + 2 * kMargin;
  level.ny = FloorDiv(fine.ny - 1 - kMargin, 4) + 1 + 2 * kMargin;
  level.occupied.assign(static_cast<std::size_t>(level.nx * level.ny), 0);
  for (const std::int64_t c : fine.occupiedList) {
    const std::int64_t x = c % fine.nx, y = c / fine.nx;
    Mark(level, FloorDiv(x - kMargin, 4) + kMargin, FloorDiv(y - kMargin, 4) + kMargin);
  }
  return level;
}

// Sum over the sample of the truncated distance at the offset (jx, jy).
double Score(const Level& level, const std::vector<std::int64_t>& sx, const std::vector<std::int64_t>& sy,
             std::int64_t jx, std::int64_t jy) {
  double sum = 0;
  for (std::size_t i = 0; i < sx.size(); ++i) {
    const std::int64_t x = sx[i] + jx, y = sy[i] + jy;
    sum += (x < 0 || y < 0 || x >= level.nx || y >= level.ny) ? kTruncate : level.dist[y * level.nx + x];
  }
  return sum;
}

// The best candidates, each at least two cells from every better one kept.
std::vector<Candidate> Best(std::vector<Candidate> all, std::size_t keep) {
  std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
    return a.score != b.score ? a.score < b.score : (a.jx != b.jx ? a.jx < b.jx : a.jy < b.jy);
  });
  std::vector<Candidate> kept;
  for (const Candidate& c : all) {
    if (kept.size() >= keep) break;
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
      return std::max(std::llabs(k.jx - c.jx), std::llabs(k.jy - c.jy)) <= 2;
    });
    if (!near) kept.push_back(c);
  }
  return kept;
}

}  // namespace

CoarseResult CoarseSearch(const PlaneRun& base, const std::vector<PlanePt>& sample, const Box& targetBox,
                          std::size_t keep) {
  CoarseResult result;
  if (base.pts.empty() || sample.empty() || targetBox.Empty()) return result;
  const double fineCell = std::max(0.5, std::max(base.box.Width(), base.box.Height()) / kMaxFineCells);
  std::vector<Level> levels;
  levels.push_back(FinestLevel(base, fineCell));

  // Offsets that put the target's box over the base's, in metres.
  const double loX = base.box.minX - targetBox.maxX, hiX = base.box.maxX - targetBox.minX;
  const double loY = base.box.minY - targetBox.maxY, hiY = base.box.maxY - targetBox.minY;
  auto searchCells = [&](double cell) { return ((hiX - loX) / cell + 3) * ((hiY - loY) / cell + 3); };
  while (searchCells(levels.back().cell) > kMaxSearchCells && levels.size() < 16) {
    levels.push_back(Coarser(levels.back()));
  }
  for (Level& level : levels) Distances(level);

  std::vector<std::int64_t> sx(sample.size()), sy(sample.size());
  auto sampleCells = [&](const Level& level) {
    for (std::size_t i = 0; i < sample.size(); ++i) {
      sx[i] = static_cast<std::int64_t>(std::floor((sample[i].x - base.box.minX) / level.cell)) + kMargin;
      sy[i] = static_cast<std::int64_t>(std::floor((sample[i].y - base.box.minY) / level.cell)) + kMargin;
    }
  };

  const Level& top = levels.back();
  sampleCells(top);
  std::vector<Candidate> all;
  for (auto jy = static_cast<std::int64_t>(std::floor(loY / top.cell)) - 1; jy <= std::ceil(hiY / top.cell) + 1; ++jy) {
    for (auto jx = static_cast<std::int64_t>(std::floor(loX / top.cell)) - 1; jx <= std::ceil(hiX / top.cell) + 1;
         ++jx) {
      all.push_back({jx, jy, Score(top, sx, sy, jx, jy)});
    }
  }
  std::vector<Candidate> carried = Best(std::move(all), levels.size() > 1 ? kCarried : keep);

  for (std::size_t l = levels.size() - 1; l-- > 0;) {
    const Level& level = levels[l];
    sampleCells(level);
    all.clear();
    for (const Candidate& parent : carried) {
      for (int dy = -kChildReach; dy <= kChildReach; ++dy) {
        for (int dx = -kChildReach; dx <= kChildReach; ++dx) {
          const std::int64_t jx = parent.jx * 4 + dx, jy = parent.jy * 4 + dy;
          all.push_back({jx, jy, Score(level, sx, sy, jx, jy)});
        }
      }
    }
    carried = Best(std::move(all), l > 0 ? kCarried : keep);
  }

  result.cell = fineCell;
  for (const Candidate& c : carried) {
    result.offsets.push_back({static_cast<double>(c.jx) * fineCell, static_cast<double>(c.jy) * fineCell});
  }
  return result;
}

}  // namespace velmora::align
