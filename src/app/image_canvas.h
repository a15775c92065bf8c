// The map canvas over a QImage: one-pixel lines, frames and tracks are
// written into the image's pixels by the view code; the wide course pen,
// with its round ends and joins, gets QPainter's aliased pixels: short
// segments as copies of the ones QPainter drew, the rest by QPainter.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "view/canvas.h"
#include "view/raster.h"

// The pixels of a 32-bit RGB image, detached first so they are its own.
velmora::TRaster RasterOf(QImage& image);

class TImageCanvas : public velmora::TCanvas {
 public:
  // The image must be 32-bit RGB; it is drawn on until the canvas goes.
  // Text is written in the font.
  explicit TImageCanvas(QImage& image, const QFont& font = QFont());
  ~TImageCanvas() override;

  void SetPen(const velmora::TPen& pen) override;
  void MoveTo(velmora::TPixel to) override;
  void LineTo(velmora::TPixel to) override;
  void FrameRect(int x1, int y1, int x2, int y2, velmora::TColor color) override;
  void TextOut(int x, int y, const std::string& utf8, velmora::TColor color) override;
  const velmora::TRaster* Raster() const override { return &raster_; }
  const velmora::TSegmentStamps* Stamps() const override;

  // Draws the wide line-tos still held back.
  void Flush();

 private:
  QPainter& Painter();
  QPen WidePen() const;
  // A wide line-to that can be drawn as a kept segment, and its drawing.
  bool Stampable(velmora::TPixel from, velmora::TPixel to) const;
  void Stamp(velmora::TPixel from, velmora::TPixel to);

  QImage& image_;
  QFont font_;
  velmora::TRaster raster_;
  velmora::TPen pen_;
  velmora::TPixel current_;
  std::unique_ptr<QPainter> painter_;  // for wide pens, begun at the first
  // Consecutive wide line-tos are gathered into one polyline, so their joins
  // are round as the pen's, and drawn far faster than one by one.
  std::vector<QPoint> polyline_;
};

QColor ToQColor(velmora::TColor color);
