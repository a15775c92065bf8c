// PaintBox1's widget: a windowless drawing surface. It paints no background
// of its own, so the white of the panel behind it shows through. Each paint
// runs OnPaint with Canvas() drawing onto the widget.
#pragma once

#include <QWidget>
#include <functional>

#include "view/canvas.h"

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}

  std::function<void()> OnPaint;

  // The canvas of the paint under way; null outside a paint.
  velmora::TCanvas* Canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  velmora::TCanvas* canvas_ = nullptr;
};
