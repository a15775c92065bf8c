#include "view/view_zoom.h"

#include <algorithm>

namespace velmora {

TProjection TViewZoom::View(const TProjection& fit) const {
  TProjection view = fit;
  if (zoomed_) view.ZoomTo(metresPerPixel_, centreLat_, centreLon_);
  return view;
}

void TViewZoom::ZoomAbout(const TProjection& fit, long double factor, long double x, long double y) {
  if (!fit.Valid() || fit.PxW() <= 0 || fit.PxH() <= 0 || !(factor > 0)) return;
  const TProjection now = View(fit);
  // Zoomed, the ground under the pointer is read from the centre kept, not
  // from the view drawn, whose corner lies on whole pixels: a pixel off at
  // each step would add up over a run of wheel notches.
  Extended lat = 0;
  Extended lon = 0;
  if (now.Zoomed()) {
    lon = centreLon_ + (x - now.Width() / 2) / now.PxW() * now.DLon();
    lat = centreLat_ - (y - now.Height() / 2) / now.PxH() * now.DLat();
  } else {
    now.GroundAt(x, y, lat, lon);
  }
  const Extended scale = std::max(now.MetresPerPixel() / factor, kFinestMetresPerPixel);
  // Within a millionth of the fit's scale is the fit: zooming in and out
  // by the same factors comes back there despite rounding.
  if (!(scale < fit.MetresPerPixel() * (1 - 1e-6L))) {
    Fit();
    return;
  }
  // The new scale's pixels, from a view centred on the ground point; then
  // the centre that puts the point back under (x, y).
  TProjection at = fit;
  if (!at.ZoomTo(scale, lat, lon)) return;
  zoomed_ = true;
  metresPerPixel_ = scale;
  centreLon_ = lon + (at.Width() / 2 - x) / at.PxW() * at.DLon();
  centreLat_ = lat - (at.Height() / 2 - y) / at.PxH() * at.DLat();
}

void TViewZoom::PanBy(const TProjection& fit, long double dx, long double dy, const TViewExtent& reach) {
  if (!zoomed_) return;
  const TProjection now = View(fit);
  if (!now.Zoomed()) return;
  const Extended lon = centreLon_ - dx / now.PxW() * now.DLon();
  const Extended lat = centreLat_ + dy / now.PxH() * now.DLat();
  const Extended west = std::min(fit.MinLon(), reach.ViewMinLon);
  const Extended east = std::max(fit.MinLon() + fit.DLon(), reach.ViewMaxLon);
  const Extended south = std::min(fit.MinLat(), reach.ViewMinLat);
  const Extended north = std::max(fit.MinLat() + fit.DLat(), reach.ViewMaxLat);
  centreLon_ = std::clamp(lon, west, east);
  centreLat_ = std::clamp(lat, south, north);
}

}  // namespace velmora
