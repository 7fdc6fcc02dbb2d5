/*
 * Hands window moving to the platform: a left press asks the top-level window's handle to start a
 * system move, and a left double-click switches that window between maximised and normal; other
 * buttons go to QWidget's own handling.
 */
#include "Lanternwick/DesignSystem/WindowDragArea.hpp"

#include <QMouseEvent>
#include <QWindow>

namespace lanternwick {

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) {}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  QWidget* top = window();
  if (top->isMaximized()) {
    top->showNormal();
  } else {
    top->showMaximized();
  }
  event->accept();
}

}  // namespace lanternwick
