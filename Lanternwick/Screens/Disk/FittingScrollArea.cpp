/*
 * Reports its content's height, capped at the maximum, as both its preferred and its minimum
 * height, so a layout doesn't squeeze the list before it has to scroll. A layout request from the
 * content makes it measure again.
 */
#include "Lanternwick/Screens/Disk/FittingScrollArea.hpp"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace lanternwick {

FittingScrollArea::FittingScrollArea(QWidget* content, int maximumHeight, QWidget* parent) : QScrollArea(parent) {
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMaximumHeight(maximumHeight);
  setWidget(content);
  viewport()->setAutoFillBackground(false);
  // setWidget() turns the content's background fill on, so this has to come after it.
  content->setAutoFillBackground(false);
  content->installEventFilter(this);
}

int FittingScrollArea::fittedHeight() const {
  if (!widget()) return 0;
  // Wrapped text needs a width to give its height; before the viewport has one, the content's
  // preferred width stands in.
  const int width = viewport()->width() > 0 ? viewport()->width() : widget()->sizeHint().width();
  const int content = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
  // With a maximum of 420, content 150 tall gives 150 and content 600 tall gives 420 and scrolls.
  return std::min(maximumHeight(), std::max(content, widget()->minimumSizeHint().height()));
}

QSize FittingScrollArea::sizeHint() const { return {QScrollArea::sizeHint().width(), fittedHeight()}; }

QSize FittingScrollArea::minimumSizeHint() const { return {QScrollArea::minimumSizeHint().width(), fittedHeight()}; }

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    // Lays the content out afresh at the viewport's width.
    setWidgetResizable(true);
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace lanternwick
