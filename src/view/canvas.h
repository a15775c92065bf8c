// What the map painting needs of a drawing surface: a pen, move-to, a
// line-to that draws its start pixel and leaves out its end pixel, and a
// one-pixel frame.
#pragma once

#include <cstdint>
#include <string>

#include "view/projection.h"

namespace velmora {

using TColor = std::uint32_t;  // 0xRRGGBB

inline constexpr TColor kWhite = 0xFFFFFF;
inline constexpr TColor kGridColor = 0xE0E0E0;
inline constexpr TColor kCourseColor = 0xE8E8E8;
inline constexpr TColor kBaseColor = 0x000000;
inline constexpr TColor kTargetColor = 0xFF0000;

struct TPen {
  TColor Color = 0;
  int Width = 1;
  bool Round = false;  // round ends and joins, for wide pens
};

struct TRaster;
class TSegmentStamps;

class TCanvas {
 public:
  virtual ~TCanvas() = default;
  virtual void SetPen(const TPen& pen) = 0;
  virtual void MoveTo(TPixel to) = 0;
  // Draws from the current point towards to, without the pixel at to, and
  // makes to the current point.
  virtual void LineTo(TPixel to) = 0;
  // A one-pixel border just inside the rectangle: columns x1 and x2-1, rows
  // y1 and y2-1.
  virtual void FrameRect(int x1, int y1, int x2, int y2, TColor color) = 0;
  // Text in the surface's font, in one colour, its cell's top-left corner
  // at (x, y); a canvas without a font draws nothing.
  virtual void TextOut(int /*x*/, int /*y*/, const std::string& /*utf8*/, TColor /*color*/) {}
  // The pixels behind the canvas, where it has them in memory: a track is
  // then drawn into them directly, with the same pixels its line-tos give.
  virtual const TRaster* Raster() const { return nullptr; }
  // The wide round pen's segments the canvas has drawn and kept, where it
  // keeps them: a course is then drawn into the raster as copies of them,
  // with the same pixels its line-tos give, and what is not kept yet goes
  // through the line-tos. Read only while nothing is drawn through them.
  virtual const TSegmentStamps* Stamps() const { return nullptr; }
};

}  // namespace velmora
