/*
 * Gathers line-tos into a polyline and hands it to the QPainter in batches. The last point of
 * polyline_ doubles as the current position, so the list is never empty between calls. Pen
 * changes, moves, frames and destruction flush first, which keeps the drawing order and draws each
 * line in the pen it was issued under.
 */
#include "app/painter_canvas.h"

#include <QPen>

using namespace velmora;

namespace {
// Points per drawPolyline call; the next call starts at the last point.
constexpr std::size_t kPolylineChunk = 1 << 16;
}  // namespace

QColor ToQColor(TColor color) { return QColor::fromRgb(static_cast<QRgb>(color)); }

TPainterCanvas::TPainterCanvas(QPainter& painter) : painter_(painter) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setBrush(Qt::NoBrush);
  polyline_.push_back(QPoint(0, 0));
}

// Held-back lines are drawn here, so the painter must still be active when the canvas goes.
TPainterCanvas::~TPainterCanvas() { Flush(); }

void TPainterCanvas::Flush() {
  if (polyline_.size() >= 2) painter_.drawPolyline(polyline_.data(), static_cast<int>(polyline_.size()));
  // The last point is carried over as the start of the next batch, so a run cut at kPolylineChunk
  // continues without a gap.
  const QPoint current = polyline_.back();
  polyline_.clear();
  polyline_.push_back(current);
}

void TPainterCanvas::SetPen(const TPen& pen) {
  Flush();
  QPen qpen(ToQColor(pen.Color));
  qpen.setStyle(Qt::SolidLine);
  if (pen.Width <= 1) {
    qpen.setWidth(1);
    qpen.setCosmetic(true);
    qpen.setCapStyle(Qt::FlatCap);  // leaves out the end pixel
  } else {
    qpen.setWidth(pen.Width);
    qpen.setCapStyle(pen.Round ? Qt::RoundCap : Qt::FlatCap);
    qpen.setJoinStyle(pen.Round ? Qt::RoundJoin : Qt::MiterJoin);
  }
  painter_.setPen(qpen);
}

void TPainterCanvas::MoveTo(TPixel to) {
  Flush();
  polyline_.back() = QPoint(to.X, to.Y);
}

void TPainterCanvas::LineTo(TPixel to) {
  polyline_.push_back(QPoint(to.X, to.Y));
  if (polyline_.size() >= kPolylineChunk) Flush();
}

void TPainterCanvas::FrameRect(int x1, int y1, int x2, int y2, TColor color) {
  Flush();
  // x2 and y2 are exclusive: x1 = 2 and x2 = 5 fill columns 2 and 4 as the sides. An empty or
  // reversed rectangle draws nothing.
  if (x2 <= x1 || y2 <= y1) return;
  const QColor qcolor = ToQColor(color);
  const int w = x2 - x1;
  const int h = y2 - y1;
  painter_.fillRect(x1, y1, w, 1, qcolor);
  painter_.fillRect(x1, y2 - 1, w, 1, qcolor);
  painter_.fillRect(x1, y1, 1, h, qcolor);
  painter_.fillRect(x2 - 1, y1, 1, h, qcolor);
}
