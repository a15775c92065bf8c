// PaintBox1's widget: the drawing surface. Each paint runs OnPaint with
// Canvas() drawing into an image of the surface, white to begin with as the
// panel behind it, and then shows that image. The image is in surface
// pixels: on a screen with more device pixels to the surface pixel, every
// pixel of it, and so every line width, is scaled up alike.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <optional>

#include "view/canvas.h"
#include "view/layer_key.h"

class TImageCanvas;

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr);

  std::function<void()> OnPaint;

  // The canvas of the paint under way; null outside a paint.
  velmora::TCanvas* Canvas();

  // During a paint, first: the grid on white. Where the surface is still to
  // be whitened, both go on in one pass over it.
  void PaintGrid(const velmora::TGridArea& grid);

  // During a paint: puts the layers kept under this key back on the
  // surface and says so; false, leaving the surface blank, when none are
  // kept under it.
  bool RestoreLayers(const velmora::TLayerKey& key);
  // Whether layers are kept under this key, so RestoreLayers would put them back.
  bool KeepsLayers(const velmora::TLayerKey& key) const;
  // During a paint: keeps what the surface shows now, under this key.
  void KeepLayers(const velmora::TLayerKey& key);
  // The next paint draws everything afresh.
  void ForgetLayers();
  // During a paint: the surface's fills and copies may take this many
  // threads, those the paint has woken for its tracks and course map (one
  // until then: a copy on threads woken for it alone costs more than one
  // thread takes).
  void ShareCopies(int shares);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void WhitenIfBlank();
  // Shows the surface through the painter of a paint event, straight into
  // the window's pixels where that gives what drawImage would; false, having
  // done nothing, where it may not.
  bool ShowInPlace(QPainter& painter);

  QImage surface_;
  QImage layers_;
  std::optional<velmora::TLayerKey> layersKey_;
  TImageCanvas* canvas_ = nullptr;
  // During a paint: the surface still holds the last picture and is to be
  // white before anything is drawn on it.
  bool blank_ = false;
  int copyShares_ = 1;
};
