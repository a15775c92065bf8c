// The pixels a wide round pen fills for one short segment, kept by the
// segment's size: they do not depend on where the segment lies (its ends
// being whole pixels), and a round-capped, round-joined polyline fills
// exactly the pixels of its segments drawn one by one, so a long polyline
// can be drawn as copies of a few kept segments. Who draws them the first
// time (QPainter, in the application) fills this store; the course paint
// reads it from several threads while nothing is added.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "view/projection.h"
#include "view/raster.h"

namespace velmora {

// Pixels [X0, X1) of the row Dy below the segment's start (Dy may be < 0),
// with X0 and X1 relative to the start.
struct TStampSpan {
  int Dy;
  int X0;
  int X1;
};
using TStamp = std::vector<TStampSpan>;

class TSegmentStamps {
 public:
  // The segments kept are those with both sides of at most this many pixels.
  static constexpr int kReach = 32;
  // Their start lies this near the surface at most: the kept segments were
  // checked against QPainter there, and far off nothing of them shows.
  static constexpr std::int64_t kNear = 64;

  // The kept segments of one pen width, looked up without a search.
  class TWidth {
   public:
    const TStamp* Find(std::int64_t dx, std::int64_t dy) const { return stamps_[Index(dx, dy)].get(); }

   private:
    friend class TSegmentStamps;
    static std::size_t Index(std::int64_t dx, std::int64_t dy) {
      return static_cast<std::size_t>((dx + kReach) * (2 * kReach + 1) + (dy + kReach));
    }
    std::array<std::unique_ptr<const TStamp>, (2 * kReach + 1) * (2 * kReach + 1)> stamps_;
  };

  // Whether a segment of a surface of the size is drawn as a kept one.
  static bool Stampable(TPixel from, TPixel to, int width, int height) {
    const std::int64_t dx = to.X - from.X;
    const std::int64_t dy = to.Y - from.Y;
    return dx >= -kReach && dx <= kReach && dy >= -kReach && dy <= kReach && from.X >= -kNear && from.Y >= -kNear &&
           from.X <= width + kNear && from.Y <= height + kNear;
  }

  // The kept segments of the pen width, or nullptr where none is kept.
  const TWidth* Width(int width) const;
  // The segment (0, 0)-(dx, dy) in the pen width, or nullptr where not kept.
  const TStamp* Find(int width, std::int64_t dx, std::int64_t dy) const;
  const TStamp& Keep(int width, std::int64_t dx, std::int64_t dy, TStamp stamp);

  // Writes the stamp's pixels with its start at from, those in the raster.
  static void Draw(const TRaster& raster, TPixel from, const TStamp& stamp, std::uint32_t pixel);

 private:
  std::map<int, std::unique_ptr<TWidth>> widths_;
};

}  // namespace velmora
