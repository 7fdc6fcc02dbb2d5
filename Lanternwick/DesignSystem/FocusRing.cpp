#include "Lanternwick/DesignSystem/FocusRing.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"

#include <QEvent>
#include <QFocusEvent>

namespace lanternwick {

FocusRing::FocusRing(QWidget* control) : QObject(control), control_(control) { control_->installEventFilter(this); }

bool FocusRing::shown() const { return fromKeyboard_ && control_->hasFocus(); }

void FocusRing::movedByKeyboard() {
  fromKeyboard_ = true;
  control_->update();
}

void FocusRing::paint(QPainter& painter, const QRectF& shape, double radius) const {
  if (shown()) innerBorder(painter, shape, radius, width, Studio::color(token));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched != control_) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: fromKeyboard_ = true; break;
        // Coming back to the window or from a menu keeps how focus came.
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason: break;
        default: fromKeyboard_ = false; break;
      }
      control_->update();
      break;
    case QEvent::FocusOut: control_->update(); break;
    // A click on a control the keyboard focused hands it to the mouse.
    case QEvent::MouseButtonPress:
      if (fromKeyboard_) {
        fromKeyboard_ = false;
        control_->update();
      }
      break;
    default: break;
  }
  return false;
}

}  // namespace lanternwick
