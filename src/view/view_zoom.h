// How far the user has zoomed in from the fit, and onto which ground: a
// scale and the ground point at the surface's centre. Kept on the ground,
// so a move of the target, a widened extent or a resized surface leaves
// the view where it is.
#pragma once

#include "common/extended.h"
#include "view/projection.h"
#include "view/view_extent.h"

namespace velmora {

// The finest the view zooms to: a centimetre of ground a pixel.
inline constexpr Extended kFinestMetresPerPixel = 0.01L;

class TViewZoom {
 public:
  bool Zoomed() const { return zoomed_; }
  // Back to the fit.
  void Fit() { zoomed_ = false; }

  // The projection to draw with, given the fit of the surface now: the fit
  // itself, or the zoomed view of the same extent. A zoom the extent can no
  // longer take shows the fit.
  TProjection View(const TProjection& fit) const;

  // Zooms by factor (above 1 in, below 1 out) so the ground point at (x, y)
  // on the surface, in pixels from its top-left corner, stays there. Never
  // finer than kFinestMetresPerPixel; reaching the fit's scale returns to
  // the fit exactly. Nothing where the fit has no area.
  void ZoomAbout(const TProjection& fit, long double factor, long double x, long double y);

  // While zoomed, moves the picture by (dx, dy) pixels as a drag does; the
  // ground at the surface's centre stays within the extent and `reach`, so
  // the tracks cannot be lost from view.
  void PanBy(const TProjection& fit, long double dx, long double dy, const TViewExtent& reach);

 private:
  bool zoomed_ = false;
  Extended metresPerPixel_ = 0;
  Extended centreLat_ = 0;
  Extended centreLon_ = 0;
};

}  // namespace velmora
