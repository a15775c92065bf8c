#include "view/track_raster.h"

#include <algorithm>

#include "common/shares.h"
#include "view/recent_segments.h"
#include "view/segment_sort.h"

namespace velmora {

namespace {

static_assert(TRunStore::kSlot == 16, "ProjectSortSegments reads slots 16 bytes apart");

// Segments at least this long are looked up before drawing; a shorter one
// costs less to draw again than to look up.
constexpr std::int64_t kLookedUpLength = 4;

// Records are projected this many at a time, then their segments drawn:
// 1024 segments, whole sixteens and eights for the vector sorts.
constexpr int kProjectedBlock = 1025;

// Draws the segments that end at records first..last-1 (each from the
// record before), a block at a time from the start up, as the projection
// reads each block.
void DrawSegments(const TRaster& raster, const TProjection& projection, const std::uint8_t* lat,
                  const std::uint8_t* lon, std::int64_t first, std::int64_t last, std::uint32_t pixel, TColor color) {
  TRecentSegments recent;
  std::int32_t x[kProjectedBlock];
  std::int32_t y[kProjectedBlock];
  std::uint8_t where[kProjectedBlock];
  std::int32_t plots[2 * kProjectedBlock + 16];
  std::int32_t others[kProjectedBlock + 16];
  for (std::int64_t blockBegin = first; blockBegin < last;) {
    const std::int64_t blockEnd = std::min(last, blockBegin + (kProjectedBlock - 1));
    // The block's records and the one before its first segment.
    const std::int64_t from = (blockBegin - 1) * static_cast<std::int64_t>(TRunStore::kSlot);
    const int count = static_cast<int>(blockEnd - blockBegin + 1);
    const TSortedSegments sorted =
        ProjectSortSegments(projection, raster, lat + from, lon + from, count, x, y, where, plots, others);
    PlotEachOnce(raster, plots, sorted.Plots, pixel);
    // A fix whose pixel lies beyond 32 bits is projected again, whole.
    auto at = [&](int i) {
      TPixel p{x[i], y[i]};
      if (where[i] == 2) projection.ProjectStored(lat + from + i * TRunStore::kSlot, lon + from + i * TRunStore::kSlot, p);
      return p;
    };
    for (int k = 0; k < sorted.Others; ++k) {
      const TPixel start = at(others[k] - 1);
      const TPixel end = at(others[k]);
      if (raster.BothBeyondOneEdge(start, end)) continue;
      const std::int64_t dx = end.X - start.X;
      const std::int64_t dy = end.Y - start.Y;
      const std::int64_t length = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
      if (length < kLookedUpLength || !recent.Seen(start, end)) DrawLine(raster, start, end, color);
    }
    blockBegin = blockEnd;
  }
}

}  // namespace

int TrackShares(std::int64_t count) { return SharesOf(count - 1, kTrackRecordsPerThread); }

void RasterTrackLine(const TRaster& raster, const TProjection& projection, const TRunStore& records,
                     std::int64_t count, TColor color) {
  const std::uint8_t* lat = records.LatColumn();
  const std::uint8_t* lon = records.LonColumn();
  if (count < 2) return;
  const std::uint32_t pixel = TRaster::PixelOf(color);
  // Segment i runs from record i - 1 to record i.
  const std::int64_t segments = count - 1;
  const int shares = TrackShares(count);
  RunShares(shares, [&](int s) {
    DrawSegments(raster, projection, lat, lon, 1 + ShareBegin(segments, shares, s),
                 1 + ShareBegin(segments, shares, s + 1), pixel, color);
  });
}

}  // namespace velmora
