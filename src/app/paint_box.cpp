#include "app/paint_box.h"

#include <QPainter>
#include <exception>

#include "app/painter_canvas.h"

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  TPainterCanvas canvas(painter);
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
