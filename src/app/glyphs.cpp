#include "app/glyphs.h"

#include <QColor>
#include <QList>
#include <QPoint>

namespace {

constexpr int kSize = 16;

// The standard 16-colour palette; the glyphs use black, silver and white.
const QList<QRgb>& SixteenColours() {
  static const QList<QRgb> colours = {
      qRgb(0x00, 0x00, 0x00), qRgb(0x80, 0x00, 0x00), qRgb(0x00, 0x80, 0x00), qRgb(0x80, 0x80, 0x00),
      qRgb(0x00, 0x00, 0x80), qRgb(0x80, 0x00, 0x80), qRgb(0x00, 0x80, 0x80), qRgb(0x80, 0x80, 0x80),
      qRgb(0xC0, 0xC0, 0xC0), qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0xFF, 0x00), qRgb(0xFF, 0xFF, 0x00),
      qRgb(0x00, 0x00, 0xFF), qRgb(0xFF, 0x00, 0xFF), qRgb(0x00, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF),
  };
  return colours;
}
constexpr int kBlack = 0;
constexpr int kSilver = 8;
constexpr int kWhite = 15;

// The right-pointing arrow: a shaft along row 7 from column 1 to 14 and a head
// of two diagonals meeting at its tip.
QList<QPoint> EastArrowPixels() {
  QList<QPoint> pixels;
  for (int x = 1; x <= 14; ++x) pixels.append(QPoint(x, 7));
  for (int k = 1; k <= 5; ++k) {
    pixels.append(QPoint(14 - k, 7 - k));
    pixels.append(QPoint(14 - k, 7 + k));
  }
  return pixels;
}

// The east arrow turned to the given direction within the 16 x 16 cell.
QPoint Turn(QPoint p, TArrow direction) {
  switch (direction) {
    case TArrow::East: return p;
    case TArrow::West: return QPoint(kSize - 1 - p.x(), p.y());
    case TArrow::South: return QPoint(p.y(), p.x());
    case TArrow::North: return QPoint(p.y(), kSize - 1 - p.x());
  }
  return p;
}

}  // namespace

QImage ArrowGlyphImage(TArrow direction) {
  QImage image(kSize, kSize, QImage::Format_Indexed8);
  image.setColorTable(SixteenColours());
  image.fill(kWhite);
  const QList<QPoint> arrow = EastArrowPixels();
  // The shadow falls one pixel down and right, wherever the arrow is not.
  for (const QPoint& p : arrow) {
    const QPoint s = Turn(p, direction) + QPoint(1, 1);
    if (s.x() < kSize && s.y() < kSize) image.setPixel(s, kSilver);
  }
  for (const QPoint& p : arrow) image.setPixel(Turn(p, direction), kBlack);
  return image;
}

QPixmap ArrowGlyph(TArrow direction) {
  QImage image = ArrowGlyphImage(direction).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (image.pixel(x, y) == qRgb(0xFF, 0xFF, 0xFF)) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return QPixmap::fromImage(image);
}
