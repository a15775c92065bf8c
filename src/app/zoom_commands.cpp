// Zoom and pan of the drawing surface. The view itself is kept by the view
// code (Unit1::ViewZoom); this forwards the user's wheel, pinch, keys and
// drags to it and asks for the paint.
#include <QKeySequence>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <cmath>

#include "app/TForm1.h"
#include "app/unit1.h"

using namespace velmora;

namespace {

// One notch of a mouse wheel (120 eighths of a degree) zooms by the square
// root of two; a touchpad's smaller steps zoom by as much less.
constexpr long double kNotch = 120;
constexpr long double kNotchesPerDoubling = 2;
// The keys zoom by one doubling a press.
constexpr long double kKeyFactor = 2;

}  // namespace

void TForm1::SetUpZoomCommands() {
  connect(ButtonFit, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonFitClick); });
  const auto key = [this](const QKeySequence& sequence, void (TForm1::*handler)()) { AddWindowKey(sequence, handler); };
  // "+" is shifted on many keyboards, where "=" shares its key.
  for (const Qt::KeyboardModifiers with : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier),
                                           Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
    key(QKeySequence(with | Qt::Key_Plus), &TForm1::ZoomIn);
    key(QKeySequence(with | Qt::Key_Minus), &TForm1::ZoomOut);
  }
  key(QKeySequence(Qt::Key_Equal), &TForm1::ZoomIn);
  key(QKeySequence(Qt::CTRL | Qt::Key_Equal), &TForm1::ZoomIn);
  key(QKeySequence(Qt::Key_Home), &TForm1::ButtonFitClick);
  PaintBox1->installEventFilter(this);
  PaintBox1->setMouseTracking(false);
}

void TForm1::ButtonFitClick() {
  Unit1::ViewZoom.Fit();
  UpdateZoomControls();
  RepaintSoon();
}

void TForm1::ZoomAt(long double factor, QPointF at) {
  // The view as the last paint drew it: that is what lies under the pointer.
  if (!paintFit_) return;
  Unit1::ViewZoom.ZoomAbout(*paintFit_, factor, at.x(), at.y());
  UpdateZoomControls();
  RepaintSoon();
}

void TForm1::ZoomIn() { ZoomAt(kKeyFactor, QPointF(PaintBox1->width() / 2, PaintBox1->height() / 2)); }
void TForm1::ZoomOut() { ZoomAt(1 / kKeyFactor, QPointF(PaintBox1->width() / 2, PaintBox1->height() / 2)); }

bool TForm1::PaintBoxEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint delta = wheel->angleDelta();
      // A sideways scroll on a touchpad zooms as well: whichever axis moved.
      const int eighths = delta.y() != 0 ? delta.y() : delta.x();
      if (eighths != 0) ZoomAt(std::exp2(eighths / (kNotch * kNotchesPerDoubling)), wheel->position());
      wheel->accept();
      return true;
    }
    case QEvent::NativeGesture: {
      auto* gesture = static_cast<QNativeGestureEvent*>(event);
      if (gesture->gestureType() != Qt::ZoomNativeGesture) return false;
      ZoomAt(1 + gesture->value(), gesture->position());
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::MiddleButton) return false;
      if (!Unit1::ViewZoom.Zoomed()) return false;
      dragFrom_ = mouse->position();
      PaintBox1->setCursor(Qt::ClosedHandCursor);
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragFrom_ || !paintFit_) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPointF step = mouse->position() - *dragFrom_;
      dragFrom_ = mouse->position();
      TViewExtent reach = Unit1::ViewExtent;
      if (Unit1::TargetLoaded) MergeBounds(reach, Unit1::TargetTrack);
      Unit1::ViewZoom.PanBy(*paintFit_, step.x(), step.y(), reach);
      RepaintSoon();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!dragFrom_) return false;
      dragFrom_.reset();
      UpdateZoomControls();
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      dragFrom_.reset();
      RunCommand(&TForm1::ButtonFitClick);
      return true;
    }
    default: return false;
  }
}

void TForm1::UpdateZoomControls() {
  const bool zoomed = Unit1::ViewZoom.Zoomed();
  ButtonFit->setEnabled(zoomed);
  if (dragFrom_) return;
  if (zoomed) PaintBox1->setCursor(Qt::OpenHandCursor);
  else PaintBox1->unsetCursor();
}
