/*
 * Draws a segment once with QPainter on a scratch image, scans the result into horizontal spans,
 * and keeps them by width and offset for later requests.
 */
#include "app/pen_stamps.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <cstdlib>

namespace {

velmora::TStamp Draw(int width, int dx, int dy) {
  const int margin = width + 4;
  QImage image(std::abs(dx) + 2 * margin, std::abs(dy) + 2 * margin, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The start shifts for negative offsets so both ends keep the margin: width 3 and dx = -5 give
  // margin 7, image width 19, start x 12 and end x 7.
  const QPoint from(margin + (dx < 0 ? -dx : 0), margin + (dy < 0 ? -dy : 0));
  {
    // The scope ends the painter before the pixels are read.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black);
    pen.setWidth(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLine(from, from + QPoint(dx, dy));
  }
  velmora::TStamp spans;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width();) {
      if (row[x] == 0xFFFFFFFFu) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < image.width() && row[x] != 0xFFFFFFFFu) ++x;
      // Spans are relative to the segment's start, with the end column exclusive.
      spans.push_back(velmora::TStampSpan{y - from.y(), start - from.x(), x - from.x()});
    }
  }
  return spans;
}

}  // namespace

const velmora::TStamp& TPenStamps::Segment(int width, int dx, int dy) {
  if (const velmora::TStamp* kept = kept_.Find(width, dx, dy)) return *kept;
  return kept_.Keep(width, dx, dy, Draw(width, dx, dy));
}
