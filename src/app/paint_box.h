// PaintBox1's widget: a windowless drawing surface. It paints no background
// of its own, so the white of the panel behind it shows through.
#pragma once

#include <QWidget>

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}
};
