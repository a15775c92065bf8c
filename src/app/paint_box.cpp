#include "app/paint_box.h"

#include <QPainter>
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
  if (canvas_ && blank_ && canvas_->Raster() && velmora::FillGrid(*canvas_->Raster(), grid)) {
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
  painter.drawImage(rect(), surface_);
}

bool TPaintBox::RestoreLayers(const velmora::TLayerKey& key) {
  if (!layersKey_ || !(*layersKey_ == key) || layers_.size() != surface_.size()) return false;
  velmora::CopyRaster(RasterOf(surface_), RasterOf(layers_));
  blank_ = false;
  return true;
}

void TPaintBox::KeepLayers(const velmora::TLayerKey& key) {
  if (canvas_) canvas_->Flush();
  WhitenIfBlank();
  if (layers_.size() != surface_.size()) layers_ = QImage(surface_.size(), QImage::Format_RGB32);
  velmora::CopyRaster(RasterOf(layers_), RasterOf(surface_));
  layersKey_ = key;
}

void TPaintBox::ForgetLayers() { layersKey_.reset(); }
