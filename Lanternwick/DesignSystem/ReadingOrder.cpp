#include "Lanternwick/DesignSystem/ReadingOrder.hpp"

#include <QLayout>
#include <QList>
#include <QWidget>

namespace lanternwick {
namespace {

void collect(QWidget& widget, QList<QWidget*>& controls);

void collect(QLayout& layout, QList<QWidget*>& controls) {
  for (int index = 0; index < layout.count(); ++index) {
    QLayoutItem* item = layout.itemAt(index);
    if (QWidget* widget = item->widget()) {
      collect(*widget, controls);
    } else if (QLayout* inner = item->layout()) {
      collect(*inner, controls);
    }
  }
}

// A widget with a layout shows what the layout holds (a child taken out of it
// is on its way out); one without places its children itself, in the order
// they were made.
void collect(QWidget& widget, QList<QWidget*>& controls) {
  if ((widget.focusPolicy() & Qt::TabFocus) && !widget.focusProxy()) controls.append(&widget);
  if (QLayout* layout = widget.layout()) {
    collect(*layout, controls);
    return;
  }
  for (QObject* child : widget.children()) {
    auto* part = qobject_cast<QWidget*>(child);
    if (part && !part->isWindow()) collect(*part, controls);
  }
}

}  // namespace

void tabInReadingOrder(QWidget& root) {
  QList<QWidget*> controls;
  collect(root, controls);
  controls.removeAll(&root);
  for (qsizetype index = 1; index < controls.size(); ++index)
    QWidget::setTabOrder(controls[index - 1], controls[index]);
}

}  // namespace lanternwick
