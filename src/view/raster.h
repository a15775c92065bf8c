// A drawing surface's pixels in memory and the one-pixel line drawn straight
// into them. The line's pixels depend on its two ends alone, so a segment
// looks the same wherever it occurs in a track and in whatever order, or on
// whichever thread, the segments of a track are drawn.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "view/canvas.h"
#include "view/projection.h"

namespace velmora {

// 32-bit pixels, 0xFFRRGGBB, rows Stride pixels apart.
struct TRaster {
  std::uint32_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  std::ptrdiff_t Stride = 0;

  static std::uint32_t PixelOf(TColor color) { return 0xFF000000u | (color & 0xFFFFFFu); }
  bool Contains(TPixel p) const {
    return static_cast<std::uint64_t>(p.X) < static_cast<std::uint64_t>(Width) &&
           static_cast<std::uint64_t>(p.Y) < static_cast<std::uint64_t>(Height);
  }
  // Both points beyond the same edge: no line between them touches the
  // raster. Zoomed in, most of a track's segments are such.
  bool BothBeyondOneEdge(TPixel a, TPixel b) const {
    return (a.X < 0 && b.X < 0) || (a.Y < 0 && b.Y < 0) || (a.X >= Width && b.X >= Width) ||
           (a.Y >= Height && b.Y >= Height);
  }
  // Several threads may draw the same colour into one raster at once; the
  // relaxed atomic store is a plain store on the processors we build for.
  void Plot(std::ptrdiff_t offset, std::uint32_t pixel) const {
    std::atomic_ref<std::uint32_t>(Bits[offset]).store(pixel, std::memory_order_relaxed);
  }
  // The same, written only where the pixel differs: a run that goes round a
  // circuit plots the same pixels lap after lap, and a line that is only
  // read stays shared between the cores instead of bouncing between them.
  void PlotOnce(std::ptrdiff_t offset, std::uint32_t pixel) const {
    std::atomic_ref<std::uint32_t> at(Bits[offset]);
    if (at.load(std::memory_order_relaxed) != pixel) at.store(pixel, std::memory_order_relaxed);
  }
};

// PlotOnce at each of offsets[0, n), sixteen at a time where the processor
// has AVX-512: most of a circuit's pixels are already drawn, and a group of
// them is then looked at in one read.
void PlotEachOnce(const TRaster& raster, const std::int32_t* offsets, int n, std::uint32_t pixel);

// The pixels of a one-pixel line from `from` to `to`: `from` is drawn and
// `to` left out; along the longer axis there is one pixel a step, and across
// it the line's exact position rounded to the nearest pixel, halves towards
// `to`, so each pixel touches the one before (8-connected). Of these pixels,
// exactly those inside the raster are written, however far off the ends lie
// (anywhere within kZoomedPixelLimit). A line of no length draws nothing.
void DrawLine(const TRaster& raster, TPixel from, TPixel to, TColor color);

// The same pixels, visited in order instead of written (no raster bounds);
// for checking DrawLine's clipping against the whole line.
template <typename Visit>
void ForEachLinePixel(TPixel from, TPixel to, Visit&& visit) {
  using Wide = __int128;
  const std::int64_t dx = std::int64_t{to.X} - from.X;
  const std::int64_t dy = std::int64_t{to.Y} - from.Y;
  const std::int64_t ax = dx < 0 ? -dx : dx;
  const std::int64_t ay = dy < 0 ? -dy : dy;
  const bool xMajor = ax > ay;
  const std::int64_t n = xMajor ? ax : ay;
  const std::int64_t minor = xMajor ? ay : ax;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto across = static_cast<std::int64_t>((2 * Wide{i} * minor + n) / (2 * Wide{n}));
    const std::int64_t x = xMajor ? i : across;
    const std::int64_t y = xMajor ? across : i;
    visit(from.X + (dx < 0 ? -x : x), from.Y + (dy < 0 ? -y : y));
  }
}

struct TPointF {
  long double X = 0;
  long double Y = 0;
};

// The part of the straight line from a to b that lies within the box
// [left, right] x [top, bottom], as its two ends; false when none does.
// For pens drawn by others, whose coordinates must stay small.
bool ClipToBox(TPixel a, TPixel b, long double left, long double top, long double right, long double bottom,
               TPointF& clippedA, TPointF& clippedB);

// Calls rows(first, last) for consecutive bands of the rows [0, height) of
// a raster rowBytes wide, at most `most` of them, side by side on the kept
// workers: one core writes a whole surface at well below what the memory
// takes, and a first paint writes it twice or more. Waking sleeping workers
// for it costs more than one thread takes, so callers allow only as many
// bands as there are workers they have woken anyway.
void ForRowBands(int height, std::size_t rowBytes, int most, const std::function<void(int first, int last)>& rows);

// Every pixel of from into to, of the same size, in at most `most` bands.
void CopyRaster(const TRaster& to, const TRaster& from, int most);

// A one-pixel border just inside the rectangle, clipped to the raster.
void FrameRect(const TRaster& raster, int x1, int y1, int x2, int y2, TColor color);

}  // namespace velmora
