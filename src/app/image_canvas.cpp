#include "app/image_canvas.h"

#include <QPen>

using namespace velmora;

namespace {
// Points per drawPolyline call; the next call starts at the last point.
constexpr std::size_t kPolylineChunk = 1 << 16;
}  // namespace

QColor ToQColor(TColor color) { return QColor::fromRgb(static_cast<QRgb>(color)); }

TImageCanvas::TImageCanvas(QImage& image) : image_(image) {
  // bits() detaches the image now, so the pixels stay where the raster
  // points while the painter, if any, draws into the same memory.
  raster_.Bits = reinterpret_cast<std::uint32_t*>(image_.bits());
  raster_.Width = image_.width();
  raster_.Height = image_.height();
  raster_.Stride = image_.bytesPerLine() / 4;
}

TImageCanvas::~TImageCanvas() { Flush(); }

void TImageCanvas::Flush() {
  if (polyline_.size() >= 2) {
    if (!painter_) {
      painter_ = std::make_unique<QPainter>(&image_);
      painter_->setRenderHint(QPainter::Antialiasing, false);
      painter_->setBrush(Qt::NoBrush);
    }
    QPen qpen(ToQColor(pen_.Color));
    qpen.setStyle(Qt::SolidLine);
    qpen.setWidth(pen_.Width);
    qpen.setCapStyle(pen_.Round ? Qt::RoundCap : Qt::FlatCap);
    qpen.setJoinStyle(pen_.Round ? Qt::RoundJoin : Qt::MiterJoin);
    painter_->setPen(qpen);
    painter_->drawPolyline(polyline_.data(), static_cast<int>(polyline_.size()));
  }
  polyline_.clear();
}

void TImageCanvas::SetPen(const TPen& pen) {
  Flush();
  pen_ = pen;
}

void TImageCanvas::MoveTo(TPixel to) {
  Flush();
  current_ = to;
}

void TImageCanvas::LineTo(TPixel to) {
  if (pen_.Width <= 1) {
    DrawLine(raster_, current_, to, pen_.Color);
  } else {
    if (polyline_.empty()) polyline_.push_back(QPoint(current_.X, current_.Y));
    polyline_.push_back(QPoint(to.X, to.Y));
  }
  current_ = to;
  if (polyline_.size() >= kPolylineChunk) Flush();
}

void TImageCanvas::FrameRect(int x1, int y1, int x2, int y2, TColor color) {
  Flush();
  velmora::FrameRect(raster_, x1, y1, x2, y2, color);
}
