// The scale-true projection of the view extent onto the drawing surface: a
// metre east and a metre north get the same pixels at the reference
// latitude, and the extent is fitted, keeping its shape, into a grid area of
// whole 16-pixel cells centred on the surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/extended.h"
#include "rundata/run_record.h"
#include "view/view_extent.h"

namespace velmora {

inline constexpr int kGridCell = 16;

struct TRaster;
struct TSortedSegments;
struct TCourseSegments;

// The part of a W x H surface covered by whole grid cells, centred.
struct TGridArea {
  int gw = 0;
  int gh = 0;
  int offX = 0;
  int offY = 0;
};

TGridArea GridArea(int width, int height);

// Pixel coordinates are 64-bit: zoomed in, points a long way off the
// surface lie far beyond the 32-bit range and their lines still cross it.
struct TPixel {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

// One fix's answer in 32 bits, as TProjection::ProjectStoredBlockNarrow
// gives it.
inline void StoreNarrow(bool has, const TPixel& pixel, std::int32_t& x, std::int32_t& y, std::uint8_t& where) {
  const bool fits = pixel.X == static_cast<std::int32_t>(pixel.X) && pixel.Y == static_cast<std::int32_t>(pixel.Y);
  where = !has ? 0 : fits ? 1 : 2;
  x = static_cast<std::int32_t>(pixel.X);
  y = static_cast<std::int32_t>(pixel.Y);
}

// Ground size given to an axis of the extent that has none (a single fix, a
// run along a meridian or a parallel), so it is drawn through the centre.
inline constexpr Extended kDegenerateSpanMetres = 10;

// Zoomed in, pixels within this distance of the origin exist; beyond it a
// point has none. Differences of two such coordinates and their products in
// line clipping stay within 64 and 128 bits.
inline constexpr std::int64_t kZoomedPixelLimit = std::int64_t{1} << 61;

class TProjection {
 public:
  // The fit: the extent in the grid area, pixels within the 32-bit range.
  TProjection(const TViewExtent& extent, Extended refLat, int width, int height);

  // The same extent at a finer scale, metresPerPixel of ground a pixel,
  // with the ground point (centreLat, centreLon) at the surface's centre
  // pixel (width div 2, height div 2). Pixels have the 64-bit range. False,
  // leaving this unchanged, where the scale gives the extent more pixels
  // than that range holds, or this is no valid fit.
  bool ZoomTo(Extended metresPerPixel, Extended centreLat, Extended centreLon);

  bool Zoomed() const { return range_ != kFitRange; }
  // Ground metres a pixel: the fit's along the side it fills, or the zoom's.
  Extended MetresPerPixel() const { return metresPerPixel_; }
  // The ground point at a position on the surface, in pixels from its
  // top-left corner; pixel (x, y) covers [x, x + 1) x [y, y + 1).
  void GroundAt(long double x, long double y, Extended& lat, Extended& lon) const;

  // The pixel of a point. False where there is none: a NaN or infinite
  // coordinate, a pixel beyond the range (32-bit for the fit, see
  // kZoomedPixelLimit when zoomed), or a view that cannot be fitted at all
  // (see Valid). Always exactly ProjectExact's answer; most points get it
  // through double arithmetic (see TAxis).
  bool Project(Extended lat, Extended lon, TPixel& pixel) const {
    std::int64_t across = 0;
    std::int64_t up = 0;
    if (!lon_.Trunc(lon, across) || !lat_.Trunc(lat, up)) return ProjectExact(lat, lon, pixel);
    return Place(across, up, pixel);
  }

  // The pixel of a record's fix, read straight from its bytes; the same
  // answer as Project.
  bool ProjectRecord(const TRunDtRec& record, TPixel& pixel) const {
    return ProjectStored(record.Bytes + TRunDtRec::kLatOffset, record.Bytes + TRunDtRec::kLonOffset, pixel);
  }
  // The same from the ten stored bytes of each coordinate.
  bool ProjectStored(const std::uint8_t* lat, const std::uint8_t* lon, TPixel& pixel) const {
    std::int64_t across = 0;
    std::int64_t up = 0;
    if (!lon_.TruncStored(lon, across) || !lat_.TruncStored(lat, up)) {
      return Project(LoadExtended(lat), LoadExtended(lon), pixel);
    }
    return Place(across, up, pixel);
  }

  // The same, computed as written in 80-bit arithmetic throughout.
  bool ProjectExact(Extended lat, Extended lon, TPixel& pixel) const;

  // The pixels of n stored fixes at once: the latitude of fix i stored at
  // lat + i * stride, its longitude at lon + i * stride. Pixel i is
  // ProjectRecord's answer where valid[i] is true, and there is none where
  // it is false. Laid out for the vector units: a block of fixes goes through
  // each step together.
  void ProjectStoredBlock(const std::uint8_t* lat, const std::uint8_t* lon, std::ptrdiff_t stride, int n,
                          TPixel* pixels, bool* valid) const;
  // The same answers in 32 bits, as a paint wants them: where[i] is 1 with
  // the pixel in (x[i], y[i]), 2 where the fix has a pixel beyond the 32-bit
  // range (only when zoomed; ProjectRecord gives it), and 0 where it has
  // none.
  void ProjectStoredBlockNarrow(const std::uint8_t* lat, const std::uint8_t* lon, std::ptrdiff_t stride, int n,
                                std::int32_t* x, std::int32_t* y, std::uint8_t* where) const;

  // ProjectStoredBlockNarrow of slots 16 bytes apart, as the run store
  // keeps them, with SortSegments of the block's segments done in the same
  // pass, for processors with AVX-512: sixteen fixes at a time from the
  // start up, each group's segments sorted while the memory of the next is
  // on its way. Returns r: x, y and where hold fixes [0, r), and segments
  // 1 .. r - 1 are added to out, their plots as SortSegments gives them and
  // their others in no particular order. r is 0, and nothing is done, where
  // the block is left to the two steps: a view other than a fit the fixed
  // point serves (zoomed in, or without the form), or fewer than sixteen
  // fixes.
  int ProjectSortSixteens(const std::uint8_t* lat, const std::uint8_t* lon, int n, std::int32_t* x, std::int32_t* y,
                          std::uint8_t* where, const TRaster& raster, std::int32_t* plots, std::int32_t* others,
                          TSortedSegments& out) const;

  // The same for a course map's n points, each longitude right after its
  // latitude in a 32-byte slot, with SortCourseSegments' sixteens (for a
  // width x height surface, margin and columns as it takes them) in the
  // same pass. fresh marks the points that start a path. Returns r as
  // above: x, y and where hold points [0, r), and segments 1 .. r - 1 are
  // added to out as SortCourseSegments adds them, in order.
  int ProjectSortCourseSixteens(const std::uint8_t* points, int n, std::int32_t* x, std::int32_t* y,
                                std::uint8_t* where, const std::uint8_t* fresh, int width, int height, int margin,
                                int columns, std::int32_t* steps, std::int32_t* others, TCourseSegments& out) const;

  // The same pixel for every point: every value the mapping is made of is
  // equal, bit for bit.
  bool SameMapping(const TProjection& other) const;

  // False when the extent's shape could not be computed (a side or the
  // ratio of the sides NaN or infinite); nothing then projects.
  bool Valid() const { return valid_; }

  const TGridArea& Grid() const { return grid_; }
  int Width() const { return width_; }  // the surface's size
  int Height() const { return height_; }
  std::int64_t T() const { return t_; }  // height the extent needs at the full grid width
  std::int64_t PxW() const { return pxW_; }
  std::int64_t PxH() const { return pxH_; }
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
    double Limit = 0;  // |v| below it fits the projection's range
    // A stored value with Min's sign and exponent differs from it by the
    // difference of the two significands, exactly, in units of
    // 2^(exponent - 63): no 80-bit arithmetic needed. StoredScale is Scale
    // in those units, with Min's sign.
    bool StoredUsable = false;
    std::uint16_t MinSignExponent = 0;
    std::uint64_t MinSignificand = 0;
    double StoredScale = 0;
    // The same in fixed point, for the vector paths: a difference d' of
    // significands (Min's minus the value's where Min is negative, so that
    // d' grows away from Min), shifted down by FixedShift, times FixedScale,
    // is the quotient in units of 2^-FixedFraction. The path takes a d'
    // below 2^(31 + FixedShift), up to 2^(62 - FixedFraction) pixels from
    // Min; see SetFixed for the error bound.
    bool FixedUsable = false;
    std::uint64_t FixedFlip = 0;  // all ones where Min is negative
    std::uint64_t FixedMin = 0;   // MinSignificand ^ FixedFlip
    int FixedShift = 0;
    int FixedFraction = 0;
    std::uint32_t FixedScale = 0;

    // The fixed-point path leaves 2^(32 - F) of a pixel either side of a
    // boundary to the others; it is not taken where that is over 2^-10.
    static constexpr int kLeastFixedFraction = 42;

    void Set(Extended min, Extended d, std::int64_t px, std::int64_t range);
    void SetFixed(Extended d, std::int64_t px, int exponent, bool negative);
    bool Trunc(Extended c, std::int64_t& out) const {
      if (!Usable) return false;
      return Finish(static_cast<double>(c - Min) * Scale, out);
    }
    bool TruncStored(const std::uint8_t* bytes, std::int64_t& out) const {
      std::uint64_t significand;
      std::uint16_t signExponent;
      std::memcpy(&significand, bytes, 8);
      std::memcpy(&signExponent, bytes + 8, 2);
      // An explicit integer bit of 0 is an encoding the x87 refuses.
      if (!StoredUsable || signExponent != MinSignExponent || !(significand >> 63)) return false;
      const auto difference = static_cast<std::int64_t>(significand - MinSignificand);
      return Finish(static_cast<double>(difference) * StoredScale, out);
    }
    bool Finish(double v, std::int64_t& out) const {
      const double e = __builtin_fabs(v) * 0x1p-50 + Tiny;
      const double lo = v - e;
      const double hi = v + e;
      // Well inside the range, and false for NaN.
      if (!(lo > -Limit && hi < Limit)) return false;
      const auto a = static_cast<std::int64_t>(lo);
      if (a != static_cast<std::int64_t>(hi)) return false;
      out = a;
      return true;
    }
  };

  // The block projections' vector path over the block's whole groups of
  // four fixes, each group's answers handed to the sink; returns how many
  // fixes it answered.
  // Truncations of reach or more in size go to the single-fix path.
  template <typename Sink>
  int ProjectGroups(const std::uint8_t* lat, const std::uint8_t* lon, std::ptrdiff_t stride, int n, double reach,
                    const Sink& sink) const;
  // The vector path of ProjectStoredBlockNarrow for processors with
  // AVX-512, eight fixes a group from the start up, for slots kSlot bytes
  // apart: 16, or 32 with each longitude right after its latitude (lon is
  // lat + 16). Returns how many fixes it answered, from the first on.
  template <int kSlot>
  int ProjectEights(const std::uint8_t* lat, const std::uint8_t* lon, int n, std::int32_t* x, std::int32_t* y,
                    std::uint8_t* where) const;
  bool Place(std::int64_t across, std::int64_t up, TPixel& pixel) const {
    const std::int64_t x = across + x0_;
    const std::int64_t y = y0_ + pxH_ - up;
    if (x < -range_ - 1 || x > range_ || y < -range_ - 1 || y > range_) return false;
    pixel.X = x;
    pixel.Y = y;
    return true;
  }

  // The fit's pixels are those of 32-bit integers.
  static constexpr std::int64_t kFitRange = 2147483647;

  TGridArea grid_;
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
  std::int64_t range_ = kFitRange;  // pixels lie in [-range_ - 1, range_]
  std::int64_t t_ = 0;
  std::int64_t pxW_ = 0;
  std::int64_t pxH_ = 0;
  std::int64_t x0_ = 0;
  std::int64_t y0_ = 0;
  Extended minLat_ = 0;
  Extended minLon_ = 0;
  Extended dLat_ = 0;
  Extended dLon_ = 0;
  Extended hM_ = 0;  // the extent's ground size, north-south and east-west
  Extended wM_ = 0;
  Extended metresPerPixel_ = 0;
  TAxis lon_;
  TAxis lat_;
};

}  // namespace velmora
