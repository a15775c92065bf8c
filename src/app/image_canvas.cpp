#include "app/image_canvas.h"

#include <QPen>
#include <algorithm>
#include <cstdlib>

#include "app/pen_stamps.h"

using namespace velmora;

namespace {
// Points per drawPolyline call; the next call starts at the last point.
constexpr std::size_t kPolylineChunk = 1 << 16;
}  // namespace

QColor ToQColor(TColor color) { return QColor::fromRgb(static_cast<QRgb>(color)); }

TRaster RasterOf(QImage& image) {
  TRaster raster;
  raster.Bits = reinterpret_cast<std::uint32_t*>(image.bits());
  raster.Width = image.width();
  raster.Height = image.height();
  raster.Stride = image.bytesPerLine() / 4;
  return raster;
}

// RasterOf detaches the image now, so the pixels stay where the raster
// points while the painter, if any, draws into the same memory.
TImageCanvas::TImageCanvas(QImage& image, const QFont& font) : image_(image), font_(font), raster_(RasterOf(image)) {}

TImageCanvas::~TImageCanvas() { Flush(); }

QPainter& TImageCanvas::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setBrush(Qt::NoBrush);
  }
  return *painter_;
}

QPen TImageCanvas::WidePen() const {
  QPen qpen(ToQColor(pen_.Color));
  qpen.setStyle(Qt::SolidLine);
  qpen.setWidth(pen_.Width);
  qpen.setCapStyle(pen_.Round ? Qt::RoundCap : Qt::FlatCap);
  qpen.setJoinStyle(pen_.Round ? Qt::RoundJoin : Qt::MiterJoin);
  return qpen;
}

void TImageCanvas::Flush() {
  if (polyline_.size() >= 2) {
    QPainter& painter = Painter();
    painter.setPen(WidePen());
    painter.drawPolyline(polyline_.data(), static_cast<int>(polyline_.size()));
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

namespace {
bool FitsQPoint(TPixel p) {
  return p.X == static_cast<std::int32_t>(p.X) && p.Y == static_cast<std::int32_t>(p.Y);
}

// The segments kept so far, added to by the painting thread only; the
// course paint's helper threads read this thread's while it waits for them.
TPenStamps& Stamps() {
  thread_local TPenStamps stamps;
  return stamps;
}
}  // namespace

bool TImageCanvas::Stampable(TPixel from, TPixel to) const {
  return pen_.Round && TSegmentStamps::Stampable(from, to, image_.width(), image_.height());
}

const TSegmentStamps* TImageCanvas::Stamps() const { return &::Stamps().Kept(); }

void TImageCanvas::Stamp(TPixel from, TPixel to) {
  const TStamp& stamp =
      ::Stamps().Segment(pen_.Width, static_cast<int>(to.X - from.X), static_cast<int>(to.Y - from.Y));
  TSegmentStamps::Draw(raster_, from, stamp, TRaster::PixelOf(pen_.Color));
}

void TImageCanvas::LineTo(TPixel to) {
  if (pen_.Width <= 1) {
    DrawLine(raster_, current_, to, pen_.Color);
  } else if (!FitsQPoint(current_) || !FitsQPoint(to)) {
    // Zoomed in, an end may lie beyond what QPoint holds: only the part
    // near the image is handed over, its cut ends hidden beyond the edge.
    Flush();
    const long double margin = pen_.Width + 2;
    TPointF a;
    TPointF b;
    if (ClipToBox(current_, to, -margin, -margin, image_.width() + margin, image_.height() + margin, a, b)) {
      QPainter& painter = Painter();
      painter.setPen(WidePen());
      painter.drawLine(QPointF(static_cast<double>(a.X), static_cast<double>(a.Y)),
                       QPointF(static_cast<double>(b.X), static_cast<double>(b.Y)));
    }
  } else if (Stampable(current_, to)) {
    // What is held back ends here; the segment joins the rest by its
    // round ends, as in one polyline.
    Flush();
    Stamp(current_, to);
  } else {
    if (polyline_.empty()) polyline_.push_back(QPoint(static_cast<int>(current_.X), static_cast<int>(current_.Y)));
    polyline_.push_back(QPoint(static_cast<int>(to.X), static_cast<int>(to.Y)));
  }
  current_ = to;
  if (polyline_.size() >= kPolylineChunk) Flush();
}

void TImageCanvas::FrameRect(int x1, int y1, int x2, int y2, TColor color) {
  Flush();
  velmora::FrameRect(raster_, x1, y1, x2, y2, color);
}

void TImageCanvas::TextOut(int x, int y, const std::string& utf8, TColor color) {
  Flush();
  QPainter& painter = Painter();
  painter.setFont(font_);
  painter.setPen(ToQColor(color));
  const QString text = QString::fromUtf8(utf8);
  painter.drawText(QRect(x, y, painter.fontMetrics().horizontalAdvance(text) + 1, painter.fontMetrics().height()),
                   Qt::AlignLeft | Qt::AlignTop, text);
}
