// The segments of a block of projected fixes, sorted for drawing: most are
// a pixel or two long and lie inside the raster, and their pixels are
// written as a plain list of offsets; the rest go to DrawLine one by one.
#pragma once

#include <cstdint>

#include "view/projection.h"
#include "view/raster.h"

namespace velmora {

struct TSortedSegments {
  int Plots = 0;   // offsets written to plots[0, Plots)
  int Others = 0;  // segments written to others[0, Others)
};

// Segment j (0 < j < n) runs from fix j - 1 to fix j, given as
// ProjectStoredBlockNarrow gives them; there is one where both fixes have a
// pixel and the two differ. A segment one or two pixels long whose start
// and middle pixel lie inside the raster (DrawLine's pixels for those
// lengths: the start, and for two the pixel one step along each axis that
// moves) adds their raster offsets to plots, in no particular order; every
// other segment adds j to others, ascending. plots needs room for 2 n + 16
// offsets and others for n + 16. A raster whose offsets do not fit 32 bits
// sends every segment to others.
TSortedSegments SortSegments(const TRaster& raster, const std::int32_t* x, const std::int32_t* y,
                             const std::uint8_t* where, int n, std::int32_t* plots, std::int32_t* others);

// The same answers one segment at a time: the path of processors without
// AVX2, and of the segments after the last whole eight.
TSortedSegments SortSegmentsOneByOne(const TRaster& raster, const std::int32_t* x, const std::int32_t* y,
                                     const std::uint8_t* where, int n, std::int32_t* plots, std::int32_t* others);

// ProjectStoredBlockNarrow of n fixes in slots 16 bytes apart, as the run
// store keeps them, and SortSegments of their segments: the same x, y,
// where and plots, and the same others in no particular order. With
// AVX-512 the block's memory is read once, the sort done as it arrives.
TSortedSegments ProjectSortSegments(const TProjection& projection, const TRaster& raster, const std::uint8_t* lat,
                                    const std::uint8_t* lon, int n, std::int32_t* x, std::int32_t* y,
                                    std::uint8_t* where, std::int32_t* plots, std::int32_t* others);

}  // namespace velmora
