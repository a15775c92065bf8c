/*
 * Turns latitude and longitude records into metres on a flat plane, and turns a shift found there
 * back into metres of a move. PlaneForBase picks the origin and scale, and Project then maps a
 * track with them while growing its box. Two runs can only be compared when the same Plane
 * projected both.
 */
#include "align/plane.h"

#include "common/ground.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::align {

void Box::Add(PlanePt p) {
  // The first point replaces the empty marker; merging with it would pull the corner (0, 0) into
  // the box.
  if (Empty()) {
    minX = maxX = p.x;
    minY = maxY = p.y;
    return;
  }
  minX = std::min(minX, p.x);
  maxX = std::max(maxX, p.x);
  minY = std::min(minY, p.y);
  maxY = std::max(maxY, p.y);
}

Plane::Plane(Extended refLat, Extended lat0, Extended lon0)
    : lat0_(lat0),
      lon0_(lon0),
      metresPerDegLon_(Pi * EarthRadius * std::cos(refLat / 180 * Pi) / 180),
      metresPerDegLat_(Pi * EarthRadius / 180) {}

bool Plane::Valid() const {
  return std::isfinite(lat0_) && std::isfinite(lon0_) && std::isfinite(metresPerDegLon_) &&
         metresPerDegLon_ > 0;
}

PlaneRun Plane::Project(const TLapDtRec& track, std::int64_t stride) const {
  PlaneRun run;
  const std::int64_t count = std::min<std::int64_t>(track.Count, static_cast<std::int64_t>(track.Data.size()));
  run.pts.reserve(static_cast<std::size_t>(count / stride + 1));
  run.breakBefore.reserve(static_cast<std::size_t>(count / stride + 1));
  // Starting true gives the first kept fix a break too, so good, NaN, good yields breakBefore 1,
  // 1.
  bool gap = true;
  for (std::int64_t i = 0; i < count; i += stride) {
    const auto rec = track.Data[static_cast<std::size_t>(i)];
    // The hardware's prefetch does not run far enough ahead on its own.
    if (i + 16 * stride < count) {
      __builtin_prefetch(track.Data.LatColumn() + (i + 16 * stride) * TRunStore::kSlot);
      __builtin_prefetch(track.Data.LonColumn() + (i + 16 * stride) * TRunStore::kSlot);
    }
    // The origin is subtracted in Extended, so narrowing to double only rounds small local
    // distances.
    const Extended x = (rec.Lon() - lon0_) * metresPerDegLon_;
    const Extended y = (rec.Lat() - lat0_) * metresPerDegLat_;
    // Far beyond any earthly distance means a broken fix, as does NaN.
    if (!(std::fabs(x) < 1e8L && std::fabs(y) < 1e8L)) {
      gap = true;
      continue;
    }
    const PlanePt p{static_cast<double>(x), static_cast<double>(y)};
    run.pts.push_back(p);
    run.breakBefore.push_back(gap ? 1 : 0);
    run.box.Add(p);
    gap = false;
  }
  return run;
}

void Plane::MoveMetres(Extended x, Extended y, Extended phi0, Extended& east, Extended& north) const {
  const Extended dLon = x / metresPerDegLon_;
  const Extended dLat = y / metresPerDegLat_;
  // Inverse of the step conversion the move applies: d / (k * pi) * 180.
  east = dLon / 180 * (MetresPerRadianOfLon(phi0) * Pi);
  // The latitude scale is the same on both sides, so north equals y up to rounding; only east
  // changes with phi0.
  north = dLat / 180 * (EarthRadius * Pi);
}

Plane PlaneForBase(const TLapDtRec& base, Extended refLat) {
  const std::int64_t count = std::min<std::int64_t>(base.Count, static_cast<std::int64_t>(base.Data.size()));
  for (std::int64_t i = 0; i < count; ++i) {
    const auto rec = base.Data[static_cast<std::size_t>(i)];
    const Extended lat = rec.Lat();
    const Extended lon = rec.Lon();
    // Latitudes of 90 and beyond are refused because the cosine that scales longitude reaches zero
    // there.
    if (std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) < 90) {
      return Plane(std::isfinite(refLat) && std::fabs(refLat) < 90 ? refLat : lat, lat, lon);
    }
  }
  // The NaN latitude is what makes Valid() return false.
  return Plane(0, std::numeric_limits<Extended>::quiet_NaN(), 0);
}

}  // namespace velmora::align
