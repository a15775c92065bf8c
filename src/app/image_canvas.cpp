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

TImageCanvas::TImageCanvas(QImage& image, const QFont& font) : image_(image), font_(font) {
  // bits() detaches the image now, so the pixels stay where the raster
  // points while the painter, if any, draws into the same memory.
  raster_.Bits = reinterpret_cast<std::uint32_t*>(image_.bits());
  raster_.Width = image_.width();
  raster_.Height = image_.height();
  raster_.Stride = image_.bytesPerLine() / 4;
}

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

// The segments kept so far; painting happens on one thread, but each has
// its own to be safe.
TPenStamps& Stamps() {
  thread_local TPenStamps stamps;
  return stamps;
}
}  // namespace

bool TImageCanvas::Stampable(TPixel from, TPixel to) const {
  // Near the image only: the kept segments were checked against QPainter
  // there, and far off nothing of them shows anyway.
  constexpr std::int64_t kNear = 64;
  return pen_.Round && std::llabs(to.X - from.X) <= TPenStamps::kReach &&
         std::llabs(to.Y - from.Y) <= TPenStamps::kReach && from.X >= -kNear && from.Y >= -kNear &&
         from.X <= image_.width() + kNear && from.Y <= image_.height() + kNear;
}

void TImageCanvas::Stamp(TPixel from, TPixel to) {
  const auto& spans = Stamps().Segment(pen_.Width, static_cast<int>(to.X - from.X), static_cast<int>(to.Y - from.Y));
  const std::uint32_t pixel = TRaster::PixelOf(pen_.Color);
  const int x = static_cast<int>(from.X);
  const int y = static_cast<int>(from.Y);
  for (const TStampSpan& span : spans) {
    const int row = y + span.Dy;
    if (row < 0 || row >= raster_.Height) continue;
    const int x0 = std::max(x + span.X0, 0);
    const int x1 = std::min(x + span.X1, raster_.Width);
    std::uint32_t* bits = raster_.Bits + row * raster_.Stride;
    for (int i = x0; i < x1; ++i) bits[i] = pixel;
  }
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
