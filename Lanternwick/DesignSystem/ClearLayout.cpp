/*
 * Drains a layout recursively, taking item 0 until none is left.
 */
#include "Lanternwick/DesignSystem/ClearLayout.hpp"

#include <QLayout>
#include <QWidget>

namespace lanternwick {

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QLayout* inner = item->layout()) clearLayout(inner);
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    // Frees an inner layout too, as a QLayout is its own item.
    delete item;
  }
}

}  // namespace lanternwick
