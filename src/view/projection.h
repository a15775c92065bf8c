// The scale-true projection of the view extent onto the drawing surface: a
// metre east and a metre north get the same pixels at the reference
// latitude, and the extent is fitted, keeping its shape, into a grid area of
// whole 16-pixel cells centred on the surface.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/extended.h"
#include "rundata/run_record.h"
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
  // fitted at all (see Valid). Always exactly ProjectExact's answer; most
  // points get it through double arithmetic (see Across).
  bool Project(Extended lat, Extended lon, TPixel& pixel) const {
    std::int32_t across = 0;
    std::int32_t up = 0;
    if (!lon_.Trunc(lon, across) || !lat_.Trunc(lat, up)) return ProjectExact(lat, lon, pixel);
    return Place(across, up, pixel);
  }

  // The pixel of a record's fix, read straight from its bytes; the same
  // answer as Project.
  bool ProjectRecord(const TRunDtRec& record, TPixel& pixel) const {
    std::int32_t across = 0;
    std::int32_t up = 0;
    if (!lon_.TruncStored(record.Bytes + TRunDtRec::kLonOffset, across) ||
        !lat_.TruncStored(record.Bytes + TRunDtRec::kLatOffset, up)) {
      return Project(record.Lat(), record.Lon(), pixel);
    }
    return Place(across, up, pixel);
  }

  // The same, computed as written in 80-bit arithmetic throughout.
  bool ProjectExact(Extended lat, Extended lon, TPixel& pixel) const;

  // The same pixel for every point: every value the mapping is made of is
  // equal, bit for bit.
  bool SameMapping(const TProjection& other) const;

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
  // One axis's Trunc((c - min) / d * px) without the 80-bit divisions: the
  // 80-bit difference c - min, exactly as the formula takes it, then in
  // doubles times px / d. Rounding that difference to double, the product
  // and the scale each add at most 2^-53 of the result (the scale also
  // 2^-64), and the 80-bit quotient itself is within 2 x 2^-64 of the exact
  // one: |v| 2^-50 is more than twice the sum. Where no integer lies within
  // that of v, both truncate alike; otherwise, or with no usable scale, the
  // caller takes the 80-bit path.
  struct TAxis {
    bool Usable = false;
    Extended Min = 0;
    double Scale = 0;
    double Tiny = 0;  // |Scale| 2^-1070: differences below double's normal range
    // A stored value with Min's sign and exponent differs from it by the
    // difference of the two significands, exactly, in units of
    // 2^(exponent - 63): no 80-bit arithmetic needed. StoredScale is Scale
    // in those units, with Min's sign.
    bool StoredUsable = false;
    std::uint16_t MinSignExponent = 0;
    std::uint64_t MinSignificand = 0;
    double StoredScale = 0;

    void Set(Extended min, Extended d, std::int32_t px);
    bool Trunc(Extended c, std::int32_t& out) const {
      if (!Usable) return false;
      return Finish(static_cast<double>(c - Min) * Scale, out);
    }
    bool TruncStored(const std::uint8_t* bytes, std::int32_t& out) const {
      std::uint64_t significand;
      std::uint16_t signExponent;
      std::memcpy(&significand, bytes, 8);
      std::memcpy(&signExponent, bytes + 8, 2);
      // An explicit integer bit of 0 is an encoding the x87 refuses.
      if (!StoredUsable || signExponent != MinSignExponent || !(significand >> 63)) return false;
      const auto difference = static_cast<std::int64_t>(significand - MinSignificand);
      return Finish(static_cast<double>(difference) * StoredScale, out);
    }
    bool Finish(double v, std::int32_t& out) const {
      const double e = __builtin_fabs(v) * 0x1p-50 + Tiny;
      const double lo = v - e;
      const double hi = v + e;
      // Well inside the 32-bit range, and false for NaN.
      if (!(lo > -2147483000.0 && hi < 2147483000.0)) return false;
      const auto a = static_cast<std::int32_t>(lo);
      if (a != static_cast<std::int32_t>(hi)) return false;
      out = a;
      return true;
    }
  };

  bool Place(std::int32_t across, std::int32_t up, TPixel& pixel) const {
    const std::int64_t x = across + x0_;
    const std::int64_t y = y0_ + pxH_ - up;
    if (x != static_cast<std::int32_t>(x) || y != static_cast<std::int32_t>(y)) return false;
    pixel.X = static_cast<std::int32_t>(x);
    pixel.Y = static_cast<std::int32_t>(y);
    return true;
  }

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
  TAxis lon_;
  TAxis lat_;
};

}  // namespace velmora
