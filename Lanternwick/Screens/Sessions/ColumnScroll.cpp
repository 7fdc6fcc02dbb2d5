/*
 * Puts a page's content into a column inside a scroll area and keeps the column's size in step
 * with it. `makeColumnScroll` builds the chain, and from then on an event filter on the content
 * answers its layout requests by resizing the column.
 */
#include "Lanternwick/Screens/Sessions/ColumnScroll.hpp"

#include "Lanternwick/DesignSystem/StudioColumn.hpp"

#include <QEvent>

#include <algorithm>
#include <QScrollArea>

namespace lanternwick {
namespace {

// Tells the column its height may have changed whenever the content's layout
// asks for a new one.
class ContentWatcher final : public QObject {
 public:
  ContentWatcher(QWidget* content, StudioColumn* column) : QObject(column), column_(column) {
    content->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) {
      column_->updateGeometry();
      // The column's parent is the viewport and its grandparent the scroll area; before
      // `setWidget` the cast gives null and no resize happens.
      if (auto* scroll = qobject_cast<QScrollArea*>(column_->parentWidget() ? column_->parentWidget()->parentWidget() : nullptr)) {
        const int height = column_->heightForWidth(scroll->viewport()->width());
        // Never shorter than the viewport: with 500 visible, content of 300 gets 500, while 900
        // stays 900 and scrolls.
        column_->resize(scroll->viewport()->width(), std::max(height, scroll->viewport()->height()));
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  StudioColumn* column_;
};

}  // namespace

QScrollArea* makeColumnScroll(QWidget* content, int top, int bottom) {
  auto* column = new StudioColumn(content, top, bottom);
  new ContentWatcher(content, column);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(column);
  scroll->viewport()->setAutoFillBackground(false);
  column->setAutoFillBackground(false);
  return scroll;
}

}  // namespace lanternwick
