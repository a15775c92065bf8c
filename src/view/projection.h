// The scale-true projection of the view extent onto the drawing surface: a
// metre east and a metre north get the same pixels at the reference
// latitude, and the extent is fitted, keeping its shape, into a grid area of
// whole 16-pixel cells centred on the surface.
#pragma once

#include <cstdint>

#include "common/extended.h"
#include "view/view_extent.h"

namespace velmora {

inline constexpr int kGridCell = 16;

// The part of a W x H surface covered by whole grid cells, centred.
struct TGridArea {
  int gw = 0;
  int gh = 0;
  int offX = 0;
  int offY = 0;
};

TGridArea GridArea(int width, int height);

struct TPixel {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

// Ground size given to an axis of the extent that has none (a single fix, a
// run along a meridian or a parallel), so it is drawn through the centre.
inline constexpr Extended kDegenerateSpanMetres = 10;

class TProjection {
 public:
  TProjection(const TViewExtent& extent, Extended refLat, int width, int height);

  // The pixel of a point. False where there is none: a NaN or infinite
  // coordinate, a pixel beyond the 32-bit range, or a view that cannot be
  // fitted at all (see Valid).
  bool Project(Extended lat, Extended lon, TPixel& pixel) const;

  // False when the extent's shape could not be computed (a side or the
  // ratio of the sides NaN or infinite); nothing then projects.
  bool Valid() const { return valid_; }

  const TGridArea& Grid() const { return grid_; }
  std::int64_t T() const { return t_; }  // height the extent needs at the full grid width
  std::int32_t PxW() const { return pxW_; }
  std::int32_t PxH() const { return pxH_; }
  std::int64_t X0() const { return x0_; }
  std::int64_t Y0() const { return y0_; }
  // The extent as projected: an axis without size has been given one.
  Extended MinLat() const { return minLat_; }
  Extended MinLon() const { return minLon_; }
  Extended DLat() const { return dLat_; }
  Extended DLon() const { return dLon_; }

 private:
  TGridArea grid_;
  bool valid_ = false;
  std::int64_t t_ = 0;
  std::int32_t pxW_ = 0;
  std::int32_t pxH_ = 0;
  std::int64_t x0_ = 0;
  std::int64_t y0_ = 0;
  Extended minLat_ = 0;
  Extended minLon_ = 0;
  Extended dLat_ = 0;
  Extended dLon_ = 0;
};

}  // namespace velmora
