// A canvas over a raster that draws as the window's does: each line-to by
// itself with DrawLine, the frame with the raster's own FrameRect. The
// reference that the direct ways of drawing are compared with.
#pragma once

#include "view/canvas.h"
#include "view/raster.h"

namespace velmora::testing {

class RasterCanvas : public TCanvas {
 public:
  RasterCanvas() = default;
  explicit RasterCanvas(const TRaster& raster) : raster_(raster) {}
  void SetPen(const TPen& pen) override { pen_ = pen; }
  void MoveTo(TPixel to) override { current_ = to; }
  void LineTo(TPixel to) override {
    DrawLine(raster_, current_, to, pen_.Color);
    current_ = to;
  }
  void FrameRect(int x1, int y1, int x2, int y2, TColor color) override {
    velmora::FrameRect(raster_, x1, y1, x2, y2, color);
  }

 protected:
  TRaster raster_{};
  TPen pen_;
  TPixel current_;
};

}  // namespace velmora::testing
