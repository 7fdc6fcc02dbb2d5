#include "Lanternwick/DesignSystem/EndEditingOnClickOutside.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace lanternwick {
namespace {

bool isTextField(QWidget* widget) {
  return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
         qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
}

}  // namespace

void EndEditingOnClickOutside::install() {
  static EndEditingOnClickOutside* filter = [] {
    auto* created = new EndEditingOnClickOutside(qApp);
    qApp->installEventFilter(created);
    return created;
  }();
  (void)filter;
}

QRect EndEditingOnClickOutside::keepArea(const QRect& fieldBounds) {
  return fieldBounds.adjusted(-sideMargin, -verticalMargin, sideMargin, verticalMargin);
}

bool EndEditingOnClickOutside::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return false;
  // A press passes here once for its window and once per widget it reaches;
  // looking at it each time is harmless, as ending editing is done once.
  auto* press = static_cast<QMouseEvent*>(event);
  if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton) return false;
  QWidget* field = QApplication::focusWidget();
  if (!field || !isTextField(field)) return false;
  // Only presses in the field's own window count.
  QWidget* top = field->window();
  if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() != top) return false;
  if (auto* window = qobject_cast<QWindow*>(watched); window && window != top->windowHandle()) return false;
  const QPoint inField = field->mapFromGlobal(press->globalPosition().toPoint());
  if (!keepArea(field->rect()).contains(inField)) field->clearFocus();
  return false;
}

}  // namespace lanternwick
