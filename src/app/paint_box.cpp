#include "app/paint_box.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/image_canvas.h"
#include "view/map_paint.h"

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  // Every paint covers the whole surface; the panel need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

velmora::TCanvas* TPaintBox::Canvas() {
  // Whitened at the first draw, not before: a paint that puts the kept
  // layers back covers every pixel with them.
  if (canvas_) WhitenIfBlank();
  return canvas_;
}

void TPaintBox::PaintGrid(const velmora::TGridArea& grid) {
  if (canvas_ && blank_ && canvas_->Raster() && velmora::FillGrid(*canvas_->Raster(), grid, copyShares_)) {
    blank_ = false;
    return;
  }
  if (velmora::TCanvas* canvas = Canvas()) velmora::DrawGrid(*canvas, grid);
}

void TPaintBox::WhitenIfBlank() {
  if (blank_) surface_.fill(Qt::white);
  blank_ = false;
}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (surface_.size() != size()) surface_ = QImage(size(), QImage::Format_RGB32);
  if (surface_.isNull()) return;
  blank_ = true;
  copyShares_ = 1;
  if (OnPaint) {
    TImageCanvas canvas(surface_, font());
    canvas_ = &canvas;
    // A paint reports nothing: an error box raised here would come back at
    // every expose of the window. What was drawn so far stays.
    try {
      OnPaint();
      canvas.Flush();
    } catch (const std::exception&) {
    }
    canvas_ = nullptr;
  }
  WhitenIfBlank();
  QPainter painter(this);
  if (!ShowInPlace(painter)) painter.drawImage(rect(), surface_);
}

// drawImage copies the surface into the window's image row by row on this
// thread: a tenth of a millisecond for the designed surface, about what a
// million-fix track takes to draw on all cores. Where the painter draws
// straight into an image of the surface's pixel format, one image pixel to
// the surface pixel, with nothing between (a plain translation, at most one
// rectangle clipped to), the same bytes go to the same places here, in
// bands of rows on the kept workers.
bool TPaintBox::ShowInPlace(QPainter& painter) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()) return false;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* window = static_cast<QImage*>(device);
  // Only an image of its own is written in place: a shared one would be
  // copied by the write, away from the painter.
  if (!window->isDetached() || window->depth() != 32 || window->devicePixelRatio() != 1) return false;
  const QImage::Format format = window->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  const QTransform& at = painter.deviceTransform();
  if (at.type() > QTransform::TxTranslate || at.dx() != std::floor(at.dx()) || at.dy() != std::floor(at.dy())) {
    return false;
  }
  const QPoint offset(static_cast<int>(at.dx()), static_cast<int>(at.dy()));
  QRect shown = QRect(offset, surface_.size()) & QRect(QPoint(0, 0), window->size());
  const QRegion clip = engine->systemClip();
  if (!clip.isEmpty()) {
    if (clip.rectCount() != 1) return false;
    shown &= clip.boundingRect();
  }
  if (shown.isEmpty()) return true;
  // The part of shown's size whose top left is at `at`.
  auto part = [&](const velmora::TRaster& whole, QPoint at) {
    return velmora::TRaster{whole.Bits + static_cast<std::ptrdiff_t>(at.y()) * whole.Stride + at.x(), shown.width(),
                            shown.height(), whole.Stride};
  };
  // The engine itself writes these bytes; bits() could detach the image.
  const velmora::TRaster windowPixels{reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(window->constBits())),
                                      window->width(), window->height(), window->bytesPerLine() / 4};
  velmora::CopyRaster(part(windowPixels, shown.topLeft()), part(RasterOf(surface_), shown.topLeft() - offset),
                      copyShares_);
  return true;
}

bool TPaintBox::KeepsLayers(const velmora::TLayerKey& key) const {
  return layersKey_ && *layersKey_ == key && layers_.size() == surface_.size();
}

bool TPaintBox::RestoreLayers(const velmora::TLayerKey& key) {
  if (!KeepsLayers(key)) return false;
  velmora::CopyRaster(RasterOf(surface_), RasterOf(layers_), copyShares_);
  blank_ = false;
  return true;
}

void TPaintBox::KeepLayers(const velmora::TLayerKey& key) {
  if (canvas_) canvas_->Flush();
  WhitenIfBlank();
  if (layers_.size() != surface_.size()) layers_ = QImage(surface_.size(), QImage::Format_RGB32);
  velmora::CopyRaster(RasterOf(layers_), RasterOf(surface_), copyShares_);
  layersKey_ = key;
}

void TPaintBox::ForgetLayers() { layersKey_.reset(); }

void TPaintBox::ShareCopies(int shares) { copyShares_ = std::max(shares, 1); }
