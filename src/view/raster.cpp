#include "view/raster.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "common/shares.h"
#include "view/vector_unit.h"

namespace velmora {

namespace {

using Wide = __int128;

// ceil(x / y) for x > 0 and y > 0.
Wide CeilDiv(Wide x, Wide y) { return (x + y - 1) / y; }

// Steps i = first..last of the line, i counted from its start pixel: along
// the longer axis one pixel a step; across it the error term carries the
// remainder of (2 i minor + n) / 2n, so each pixel is the closed form's.
void Walk(const TRaster& raster, std::ptrdiff_t offset, std::ptrdiff_t alongStep, std::ptrdiff_t acrossStep,
          std::int64_t n, std::int64_t minor, std::int64_t remainder, std::int64_t steps, std::uint32_t pixel) {
  const std::int64_t twoN = 2 * n;
  const std::int64_t twoMinor = 2 * minor;
  for (std::int64_t i = 0; i < steps; ++i) {
    raster.Plot(offset, pixel);
    offset += alongStep;
    remainder += twoMinor;
    if (remainder >= twoN) {
      remainder -= twoN;
      offset += acrossStep;
    }
  }
}

// Reads the sixteen pixels in one gather and writes only those that
// differ. Threads drawing into one raster at once all write the same
// colour, so a pixel another thread writes between the two is left as
// this one would leave it; each lane is one aligned 32-bit access.
__attribute__((target("avx512f"))) int PlotSixteensOnce(const TRaster& raster, const std::int32_t* offsets, int n,
                                                        std::uint32_t pixel) {
  const __m512i want = _mm512_set1_epi32(static_cast<int>(pixel));
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m512i at = _mm512_loadu_si512(offsets + k);
    const __m512i got = _mm512_mask_i32gather_epi32(want, 0xFFFF, at, raster.Bits, 4);
    const __mmask16 differ = _mm512_cmpneq_epi32_mask(got, want);
    if (differ) _mm512_mask_i32scatter_epi32(raster.Bits, differ, at, want, 4);
  }
  return k;
}

}  // namespace

void PlotEachOnce(const TRaster& raster, const std::int32_t* offsets, int n, std::uint32_t pixel) {
  const int done = HasAvx512() ? PlotSixteensOnce(raster, offsets, n, pixel) : 0;
  for (int k = done; k < n; ++k) raster.PlotOnce(offsets[k], pixel);
}

void DrawLine(const TRaster& raster, TPixel from, TPixel to, TColor color) {
  const std::int64_t dx = std::int64_t{to.X} - from.X;
  const std::int64_t dy = std::int64_t{to.Y} - from.Y;
  const std::int64_t ax = dx < 0 ? -dx : dx;
  const std::int64_t ay = dy < 0 ? -dy : dy;
  const bool xMajor = ax > ay;
  const std::int64_t n = xMajor ? ax : ay;
  if (n == 0) return;
  const std::int64_t minor = xMajor ? ay : ax;
  const std::ptrdiff_t stepX = dx < 0 ? -1 : 1;
  const std::ptrdiff_t stepY = dy < 0 ? -raster.Stride : raster.Stride;
  const std::ptrdiff_t alongStep = xMajor ? stepX : stepY;
  const std::ptrdiff_t acrossStep = xMajor ? stepY : stepX;
  const std::uint32_t pixel = TRaster::PixelOf(color);

  // Every pixel lies in the box of the two ends: with both inside, nothing
  // needs clipping. This is the common case and stays cheap.
  if (raster.Contains(from) && raster.Contains(to)) {
    Walk(raster, from.Y * raster.Stride + from.X, alongStep, acrossStep, n, minor, n, n, pixel);
    return;
  }
  if (raster.BothBeyondOneEdge(from, to)) return;

  // Which steps i (0 <= i < n) land inside: the longer axis bounds i
  // directly; across, the rounded position is monotone in i, so its bounds
  // invert to bounds on i. Products reach 2^125, hence 128 bits.
  const std::int64_t along0 = xMajor ? from.X : from.Y;
  const std::int64_t alongSize = xMajor ? raster.Width : raster.Height;
  const std::int64_t alongSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t across0 = xMajor ? from.Y : from.X;
  const std::int64_t acrossSize = xMajor ? raster.Height : raster.Width;
  const std::int64_t acrossSign = (xMajor ? dy : dx) < 0 ? -1 : 1;

  Wide first = 0;
  Wide last = n - 1;
  if (alongSign > 0) {
    first = std::max<Wide>(first, -along0);
    last = std::min<Wide>(last, alongSize - 1 - along0);
  } else {
    first = std::max<Wide>(first, along0 - (alongSize - 1));
    last = std::min<Wide>(last, along0);
  }
  // The offset across, counted along the line's own direction, must lie in
  // [low, high].
  const Wide low = acrossSign > 0 ? -across0 : across0 - (acrossSize - 1);
  const Wide high = acrossSign > 0 ? acrossSize - 1 - across0 : across0;
  if (high < 0) return;
  if (low > 0) {
    if (minor == 0) return;
    first = std::max(first, CeilDiv(2 * Wide{n} * low - n, 2 * Wide{minor}));
  }
  if (minor > 0) last = std::min(last, CeilDiv(2 * Wide{n} * (high + 1) - n, 2 * Wide{minor}) - 1);
  if (first > last) return;

  const Wide numerator = 2 * first * minor + n;
  const auto across = static_cast<std::int64_t>(numerator / (2 * Wide{n}));
  const auto remainder = static_cast<std::int64_t>(numerator % (2 * Wide{n}));
  const std::int64_t along = along0 + alongSign * static_cast<std::int64_t>(first);
  const std::int64_t acrossAt = across0 + acrossSign * across;
  const std::int64_t x = xMajor ? along : acrossAt;
  const std::int64_t y = xMajor ? acrossAt : along;
  Walk(raster, y * raster.Stride + x, alongStep, acrossStep, n, minor, remainder,
       static_cast<std::int64_t>(last - first) + 1, pixel);
}

bool ClipToBox(TPixel a, TPixel b, long double left, long double top, long double right, long double bottom,
               TPointF& clippedA, TPointF& clippedB) {
  const long double dx = static_cast<long double>(b.X) - a.X;
  const long double dy = static_cast<long double>(b.Y) - a.Y;
  long double enter = 0;
  long double leave = 1;
  // Each edge as p t <= q, t the fraction of the way from a to b.
  const long double p[] = {-dx, dx, -dy, dy};
  const long double q[] = {a.X - left, right - a.X, a.Y - top, bottom - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const long double t = q[i] / p[i];
    if (p[i] < 0) enter = std::max(enter, t);
    else leave = std::min(leave, t);
  }
  if (enter > leave) return false;
  clippedA = TPointF{a.X + enter * dx, a.Y + enter * dy};
  clippedB = TPointF{a.X + leave * dx, a.Y + leave * dy};
  return true;
}

namespace {
// Bytes of rows below which another band costs more to wake than it saves.
constexpr std::int64_t kLeastBandBytes = std::int64_t{128} << 10;
}  // namespace

void ForRowBands(int height, std::size_t rowBytes, int most, const std::function<void(int, int)>& rows) {
  if (height <= 0) return;
  const auto bytes = static_cast<std::int64_t>(std::max<std::size_t>(rowBytes, 1));
  const std::int64_t bandRows = std::max<std::int64_t>(1, kLeastBandBytes / bytes);
  const int bands = std::clamp(SharesOf(height, bandRows), 1, std::max(most, 1));
  RunShares(bands, [&](int b) {
    rows(static_cast<int>(ShareBegin(height, bands, b)), static_cast<int>(ShareBegin(height, bands, b + 1)));
  });
}

void CopyRaster(const TRaster& to, const TRaster& from, int most) {
  const std::size_t rowBytes = static_cast<std::size_t>(std::max(from.Width, 0)) * sizeof(std::uint32_t);
  ForRowBands(from.Height, rowBytes, most, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      std::memcpy(to.Bits + y * to.Stride, from.Bits + y * from.Stride, rowBytes);
    }
  });
}

void FrameRect(const TRaster& raster, int x1, int y1, int x2, int y2, TColor color) {
  if (x2 <= x1 || y2 <= y1) return;
  const std::uint32_t pixel = TRaster::PixelOf(color);
  const int left = std::max(x1, 0);
  const int right = std::min(x2, raster.Width);  // exclusive
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, raster.Height);
  auto row = [&](int y) {
    if (y < 0 || y >= raster.Height) return;
    for (int x = left; x < right; ++x) raster.Plot(y * raster.Stride + x, pixel);
  };
  auto column = [&](int x) {
    if (x < 0 || x >= raster.Width) return;
    for (int y = top; y < bottom; ++y) raster.Plot(y * raster.Stride + x, pixel);
  };
  row(y1);
  row(y2 - 1);
  column(x1);
  column(x2 - 1);
}

}  // namespace velmora
