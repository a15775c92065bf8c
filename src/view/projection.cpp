#include "view/projection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/ground.h"

namespace velmora {

namespace {

// Truncation toward zero into 64 and 32 bits. Each refuses a NaN or a value
// whose integer part does not fit, where a plain conversion is undefined.
bool Trunc64(Extended value, std::int64_t& out) {
  if (!(value > -9223372036854775809.0L && value < 9223372036854775808.0L)) return false;
  out = static_cast<std::int64_t>(value);
  return true;
}

// Truncation toward zero into [-range - 1, range].
bool TruncIn(Extended value, std::int64_t range, std::int64_t& out) {
  const Extended bound = static_cast<Extended>(range) + 1;
  if (!(value > -bound - 1 && value < bound)) return false;
  out = static_cast<std::int64_t>(value);
  return true;
}

// The low 32 bits, as a 32-bit integer keeps them.
std::int32_t Low32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

TGridArea GridArea(int width, int height) {
  TGridArea grid;
  grid.gw = ((width - 49) / kGridCell) * kGridCell;
  grid.gh = ((height - 49) / kGridCell) * kGridCell;
  grid.offX = (width - grid.gw) / 2;
  grid.offY = (height - grid.gh) / 2;
  return grid;
}

TProjection::TProjection(const TViewExtent& extent, Extended refLat, int width, int height)
    : grid_(GridArea(width, height)), width_(width), height_(height) {
  const Extended k = MetresPerRadianOfLon(refLat);
  minLat_ = extent.ViewMinLat;
  minLon_ = extent.ViewMinLon;
  dLat_ = extent.ViewMaxLat - extent.ViewMinLat;
  dLon_ = extent.ViewMaxLon - extent.ViewMinLon;
  // An axis without size would divide by zero below; give it a small ground
  // size around its centre instead.
  if (dLat_ == 0) {
    dLat_ = LatDegreesOf(kDegenerateSpanMetres);
    minLat_ = extent.ViewMinLat - dLat_ / 2;
  }
  if (dLon_ == 0) {
    dLon_ = LonDegreesOf(refLat, kDegenerateSpanMetres);
    minLon_ = extent.ViewMinLon - dLon_ / 2;
  }
  const Extended hM = Pi * EarthRadius * (dLat_ / 180);
  const Extended wM = Pi * k * (dLon_ / 180);
  hM_ = hM;
  wM_ = wM;

  // An infinite side or ratio has no scale-true fit; nothing is drawn.
  const Extended tallness = hM / wM * grid_.gw;
  if (!std::isfinite(hM) || !std::isfinite(wM) || !std::isfinite(tallness)) return;
  // Beyond 64 bits the finite extent is simply far too tall or too wide:
  // the nearest 64-bit value decides the fit the same way.
  if (!Trunc64(tallness, t_)) {
    t_ = tallness > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  std::int64_t fitted = 0;
  if (grid_.gh < t_) {
    if (!Trunc64(wM / hM * grid_.gh, fitted)) return;
    pxH_ = grid_.gh;
    pxW_ = Low32(fitted);
    x0_ = (static_cast<std::int64_t>(grid_.gw) - pxW_) / 2 + grid_.offX;
    y0_ = grid_.offY;
    metresPerPixel_ = hM / grid_.gh;
  } else {
    if (!Trunc64(tallness, fitted)) return;
    pxW_ = grid_.gw;
    pxH_ = Low32(fitted);
    x0_ = grid_.offX;
    y0_ = (static_cast<std::int64_t>(grid_.gh) - pxH_) / 2 + grid_.offY;
    metresPerPixel_ = wM / grid_.gw;
  }
  valid_ = true;
  lon_.Set(minLon_, dLon_, pxW_, range_);
  lat_.Set(minLat_, dLat_, pxH_, range_);
}

bool TProjection::ZoomTo(Extended metresPerPixel, Extended centreLat, Extended centreLon) {
  if (!valid_ || !(metresPerPixel > 0)) return false;
  // Each side of the extent gets its own ground length in pixels, so the
  // zoomed view stays scale-true whatever the fit truncated.
  const std::int64_t limit = kZoomedPixelLimit / 4;
  const Extended width = std::round(wM_ / metresPerPixel);
  const Extended height = std::round(hM_ / metresPerPixel);
  if (!(width > 0 && width < limit && height > 0 && height < limit)) return false;
  const auto pxW = static_cast<std::int64_t>(width);
  const auto pxH = static_cast<std::int64_t>(height);
  // The centre's pixel comes from the mapping itself, so the centre point
  // projects onto the centre pixel exactly.
  std::int64_t across = 0;
  std::int64_t up = 0;
  if (!TruncIn((centreLon - minLon_) / dLon_ * pxW, limit, across)) return false;
  if (!TruncIn((centreLat - minLat_) / dLat_ * pxH, limit, up)) return false;
  pxW_ = pxW;
  pxH_ = pxH;
  x0_ = width_ / 2 - across;
  y0_ = height_ / 2 - pxH + up;
  range_ = kZoomedPixelLimit;
  metresPerPixel_ = metresPerPixel;
  lon_.Set(minLon_, dLon_, pxW_, range_);
  lat_.Set(minLat_, dLat_, pxH_, range_);
  return true;
}

bool TProjection::SameMapping(const TProjection& other) const {
  auto same = [](Extended a, Extended b) { return std::memcmp(&a, &b, kExtendedBytes) == 0; };
  return grid_.gw == other.grid_.gw && grid_.gh == other.grid_.gh && grid_.offX == other.grid_.offX &&
         grid_.offY == other.grid_.offY && valid_ == other.valid_ && t_ == other.t_ && pxW_ == other.pxW_ &&
         pxH_ == other.pxH_ && x0_ == other.x0_ && y0_ == other.y0_ && range_ == other.range_ && same(minLat_, other.minLat_) &&
         same(minLon_, other.minLon_) && same(dLat_, other.dLat_) && same(dLon_, other.dLon_);
}

void TProjection::TAxis::Set(Extended min, Extended d, std::int64_t px, std::int64_t range) {
  Min = min;
  Scale = static_cast<double>(px / d);
  Tiny = __builtin_fabs(Scale) * 0x1p-1070;
  // A little short of the range: Place checks the sum with the offset.
  Limit = static_cast<double>(range) - 647.0;
  // Without pixels across the axis, or with a scale beyond double's range,
  // the 80-bit path alone knows the answer (for example an overflowing
  // quotient times zero pixels is no pixel at all).
  Usable = px != 0 && std::isnormal(Scale);

  std::memcpy(&MinSignificand, &min, 8);
  std::memcpy(&MinSignExponent, reinterpret_cast<const std::uint8_t*>(&min) + 8, 2);
  const int exponent = (MinSignExponent & 0x7FFF) - 16383 - 63;
  const bool negative = MinSignExponent & 0x8000;
  // Only for a normal Min, and while the unit's scale stays a normal double.
  StoredScale = std::ldexp(negative ? -Scale : Scale, exponent);
  StoredUsable = Usable && std::isnormal(min) && exponent > -1000 && exponent < 1000 && std::isnormal(StoredScale);
  SetFixed(d, px, exponent, negative);
}

// The fixed-point form. With A = 2^exponent px / d, a value's quotient is
// v = d' A exactly, and the 80-bit formula's is within 2^-62 v of it (the
// difference is exact, the division and the product each round once).
// With D = floor(d' / 2^s) below 2^31 and K = round(A 2^(F + s)) at most
// 2^31 (and within 0.5 + 2^-33 of that product, from the 80-bit px / d),
// P = D K differs from v 2^F by at most A 2^(F + s) (the bits of d' shifted
// out) plus D (0.5 + 2^-33), below 1.51 2^31; the 80-bit rounding adds at
// most 2^-62 of v 2^F < 2^63, 2 more. So the formula's v lies within
// (P - 2^32, P + 2^32) / 2^F, and where both ends truncate alike, so does
// it. s is the least that lets the pixels up to twice px (at least 2^12)
// from Min have D below 2^31; F then follows from K's range, and the path
// is used only where the 2^(32 - F) of a pixel it leaves to the others is
// small.
void TProjection::TAxis::SetFixed(Extended d, std::int64_t px, int exponent, bool negative) {
  FixedUsable = false;
  if (!StoredUsable || px <= 0) return;
  const Extended a = static_cast<Extended>(px) / d;
  if (!(a > 0) || !std::isfinite(a)) return;
  int ea = 0;
  const Extended fa = std::frexp(a, &ea);  // a = fa 2^ea, fa in [0.5, 1)
  // A >= 2^(ea + exponent - 1), so D reaches 2^31 only beyond 2^reach
  // pixels.
  const int reach = std::max(12, static_cast<int>(std::bit_width(static_cast<std::uint64_t>(px))) + 1);
  const int s = std::clamp(reach - 30 - ea - exponent, 0, 32);
  const int f = 31 - ea - exponent - s;
  if (f < kLeastFixedFraction || f > 63) return;
  FixedFlip = negative ? ~std::uint64_t{0} : 0;
  FixedMin = MinSignificand ^ FixedFlip;
  FixedShift = s;
  FixedFraction = f;
  FixedScale = static_cast<std::uint32_t>(std::llround(std::ldexp(fa, 31)));
  FixedUsable = true;
}

bool TProjection::ProjectExact(Extended lat, Extended lon, TPixel& pixel) const {
  if (!valid_) return false;
  std::int64_t across = 0;
  std::int64_t up = 0;
  if (!TruncIn((lon - minLon_) / dLon_ * pxW_, range_, across)) return false;
  if (!TruncIn((lat - minLat_) / dLat_ * pxH_, range_, up)) return false;
  return Place(across, up, pixel);
}

void TProjection::GroundAt(long double x, long double y, Extended& lat, Extended& lon) const {
  lon = minLon_ + (x - x0_) / pxW_ * dLon_;
  lat = minLat_ + (y0_ + pxH_ - y) / pxH_ * dLat_;
}

}  // namespace velmora
