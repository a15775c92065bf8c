// The map canvas over a QPainter: aliased, like the pixel grid it draws.
#pragma once

#include <QPainter>
#include <QPoint>
#include <vector>

#include "view/canvas.h"

class TPainterCanvas : public velmora::TCanvas {
 public:
  explicit TPainterCanvas(QPainter& painter);
  ~TPainterCanvas() override;

  void SetPen(const velmora::TPen& pen) override;
  void MoveTo(velmora::TPixel to) override;
  void LineTo(velmora::TPixel to) override;
  void FrameRect(int x1, int y1, int x2, int y2, velmora::TColor color) override;

  // Draws the line-tos still held back.
  void Flush();

 private:
  QPainter& painter_;
  // Consecutive line-tos are gathered into one polyline: a flat-capped
  // polyline leaves out its end pixel as each line-to does, and is drawn
  // far faster than its segments one by one.
  std::vector<QPoint> polyline_;
};

QColor ToQColor(velmora::TColor color);
