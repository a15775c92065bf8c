// A track's one-pixel line written straight into a raster, on every core.
#pragma once

#include <cstdint>

#include "rundata/run_store.h"
#include "view/canvas.h"
#include "view/projection.h"
#include "view/raster.h"

namespace velmora {

// Records of a track below which a second thread of its paint costs more
// than it saves: each thread takes a share of at least this many.
inline constexpr std::int64_t kTrackRecordsPerThread = std::int64_t{1} << 16;

// Exactly the pixels that moving to the first record's pixel and drawing a
// line-to to each following one would give, with the pen lifted over a
// record that has no pixel and a record on the pixel before skipped. Each
// segment stands alone (DrawLine), so the records are split between
// threads, and a long segment met again, as on the laps of a circuit, is
// not drawn twice.
void RasterTrackLine(const TRaster& raster, const TProjection& projection, const TRunStore& records,
                     std::int64_t count, TColor color);

// How many shares RasterTrackLine draws a track of count records in: the
// threads a paint wakes ahead for it.
int TrackShares(std::int64_t count);

}  // namespace velmora
