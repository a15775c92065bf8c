#include "view/segment_stamps.h"

#include <algorithm>
#include <atomic>

namespace velmora {

const TSegmentStamps::TWidth* TSegmentStamps::Width(int width) const {
  const auto found = widths_.find(width);
  return found == widths_.end() ? nullptr : found->second.get();
}

const TStamp* TSegmentStamps::Find(int width, std::int64_t dx, std::int64_t dy) const {
  const TWidth* kept = Width(width);
  return kept ? kept->Find(dx, dy) : nullptr;
}

// Both differences must lie within kReach, as Index does not check them. Keeping a size again
// destroys its earlier stamp, and pointers to that one with it.
const TStamp& TSegmentStamps::Keep(int width, std::int64_t dx, std::int64_t dy, TStamp stamp) {
  std::unique_ptr<TWidth>& kept = widths_[width];
  if (!kept) kept = std::make_unique<TWidth>();
  auto& slot = kept->stamps_[TWidth::Index(dx, dy)];
  slot = std::make_unique<const TStamp>(std::move(stamp));
  return *slot;
}

void TSegmentStamps::Draw(const TRaster& raster, TPixel from, const TStamp& stamp, std::uint32_t pixel) {
  const auto x = static_cast<int>(from.X);
  const auto y = static_cast<int>(from.Y);
  for (const TStampSpan& span : stamp) {
    const int row = y + span.Dy;
    if (row < 0 || row >= raster.Height) continue;
    const int x0 = std::max(x + span.X0, 0);
    const int x1 = std::min(x + span.X1, raster.Width);
    // Other threads may write the same colour to the same pixels; a pixel
    // drawn already is only read, so its line stays shared between cores.
    for (int i = x0; i < x1; ++i) raster.PlotOnce(row * raster.Stride + i, pixel);
  }
}

}  // namespace velmora
