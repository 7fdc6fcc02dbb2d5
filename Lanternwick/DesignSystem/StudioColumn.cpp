#include "Lanternwick/DesignSystem/StudioColumn.hpp"

#include "Lanternwick/DesignSystem/CastShadow.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>

namespace lanternwick {

StudioColumn::StudioColumn(QWidget* content, int top, int bottom, QWidget* parent)
    : QWidget(parent), content_(content), top_(top), bottom_(bottom) {
  content_->setParent(this);
  setProperty(shadowHostProperty, true);
  // A scroll area asks a widget without a layout for its height at a width
  // only when its size policy says so; else it would size the column by its
  // minimum, and content that grows taller as it narrows would be cut.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QRect StudioColumn::centringArea(const QRect& area) const {
  // In a scroll area the column centres on the area's whole width, as the
  // header above it does, so a scroll bar never moves it off the header's line.
  QWidget* viewport = parentWidget();
  auto* scroll = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
  if (!scroll || scroll->viewport() != viewport) return area;
  return QRect(area.left(), area.top(), std::max(area.width(), scroll->width()), area.height());
}

QRect StudioColumn::contentRect(const QRect& area) const {
  const QRect column = studioColumnRect(centringArea(area));
  const int width = column.width();
  const int height =
      content_->hasHeightForWidth() ? content_->heightForWidth(width) : preferredSize(*content_).height();
  return QRect(column.left(), area.top() + top_, width, std::max(height, area.height() - top_ - bottom_));
}

int StudioColumn::heightForWidth(int width) const {
  const QRect column = studioColumnRect(centringArea(QRect(0, 0, width, 0)));
  const int content =
      content_->hasHeightForWidth() ? content_->heightForWidth(column.width()) : preferredSize(*content_).height();
  return top_ + content + bottom_;
}

QSize StudioColumn::sizeHint() const {
  const QSize content = preferredSize(*content_);
  return {std::min(content.width(), StudioHeader::columnWidth - 2 * StudioHeader::margin) + 2 * StudioHeader::margin,
          top_ + content.height() + bottom_};
}

QSize StudioColumn::minimumSizeHint() const {
  const QSize content = content_->minimumSizeHint();
  return {content.width() + 2 * StudioHeader::margin, top_ + content.height() + bottom_};
}

bool StudioColumn::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    // The content is placed by hand, so a change of its size reaches only
    // the column: it is placed anew, and whatever holds the column is told,
    // a scroll area too (its viewport would keep the news to itself).
    content_->setGeometry(contentRect(rect()));
    updateGeometry();
    QWidget* viewport = parentWidget();
    auto* area = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    if (area && area->viewport() == viewport) QCoreApplication::postEvent(area, new QEvent(QEvent::LayoutRequest));
  }
  return QWidget::event(event);
}

void StudioColumn::resizeEvent(QResizeEvent* event) {
  content_->setGeometry(contentRect(rect()));
  QWidget::resizeEvent(event);
}

QScrollArea* pageScrollArea(QWidget* widget, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No stop of Tab: the keys that scroll reach it from whichever control in
  // it has focus, as a key a control leaves goes on to its holders. A click
  // on the page's plain parts (a row's text) still puts focus on the page,
  // so its keys (Return for Review…, the arrows that scroll) answer next.
  area->setFocusPolicy(Qt::ClickFocus);
  area->viewport()->setAutoFillBackground(false);
  if (widget != nullptr) {
    area->setWidget(widget);
    widget->setAutoFillBackground(false);
  }
  return area;
}

}  // namespace lanternwick
