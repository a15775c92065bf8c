// Showing the real window offscreen and watching its paints; shared by the
// window tests and the benchmarks.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace velmora::testing {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Shows the window and returns once it can receive paints: they reach a
// window only after the platform has exposed it.
inline void ShowExposed(QWidget& window) {
  window.show();
  for (int i = 0; i < 100 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
}

}  // namespace velmora::testing
