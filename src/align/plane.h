// A local metric plane for fitting one run onto another: metres east and
// north of the base's first fix, with the east-west scale of RefLat. A shift
// in degrees is a shift in this plane, so a translation found here is exact
// as a translation of the records.
#pragma once

#include <cstdint>
#include <vector>

#include "common/extended.h"
#include "rundata/lap_track.h"

namespace velmora::align {

struct PlanePt {
  double x = 0;  // metres east
  double y = 0;  // metres north
};

struct Box {
  double minX = 0, minY = 0, maxX = -1, maxY = -1;
  bool Empty() const { return maxX < minX; }
  void Add(PlanePt p);
  double Width() const { return maxX - minX; }
  double Height() const { return maxY - minY; }
};

// The finite fixes of a run in the plane, in record order. breakBefore[i]
// says that a non-finite fix lay between fixes i-1 and i, so no segment
// joins them.
struct PlaneRun {
  std::vector<PlanePt> pts;
  std::vector<std::uint8_t> breakBefore;
  Box box;
};

class Plane {
 public:
  // Origin at (lat0, lon0); east-west metres per degree taken at refLat.
  Plane(Extended refLat, Extended lat0, Extended lon0);

  bool Valid() const;
  // Every stride-th fix of the track (a break where a skipped or
  // non-finite fix was is kept only for stride 1).
  PlaneRun Project(const TLapDtRec& track, std::int64_t stride = 1) const;

  // The plane shift (x, y) as metres of a typed move of a track whose first
  // fix lies at latitude phi0: east first at phi0's scale, then north.
  void MoveMetres(Extended x, Extended y, Extended phi0, Extended& east, Extended& north) const;

 private:
  Extended lat0_, lon0_;
  Extended metresPerDegLon_, metresPerDegLat_;
};

// The plane for a base run: origin at its first finite fix, scale at refLat
// (or at that fix when refLat is not finite). Invalid when the base has no
// finite fix.
Plane PlaneForBase(const TLapDtRec& base, Extended refLat);

}  // namespace velmora::align
