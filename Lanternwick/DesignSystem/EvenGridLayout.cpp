/*
 * Lays out visible items in equal cells. columns() picks how many fit a line, and place() does the
 * arithmetic for both heightForWidth(), which only measures, and setGeometry(), which moves the
 * items. Sharing that one pass keeps the height reported equal to the height used.
 */
#include "Lanternwick/DesignSystem/EvenGridLayout.hpp"

#include <QWidget>

#include <algorithm>

namespace lanternwick {

EvenGridLayout::EvenGridLayout(int spacing, QWidget* parent) : QLayout(parent), gridSpacing_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The items must go here: by the time QLayout's own destructor runs, this class's takeAt() can no
// longer be reached. Deleting a widget's item leaves the widget alone.
EvenGridLayout::~EvenGridLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void EvenGridLayout::addItem(QLayoutItem* item) { items_.append(item); }

// value() gives null for an index out of range, which ends the loops Qt runs over a layout's
// items.
QLayoutItem* EvenGridLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* EvenGridLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

QLayoutItem* EvenGridLayout::replaceWidget(QWidget* from, QWidget* to, Qt::FindChildOptions) {
  for (QLayoutItem*& item : items_) {
    if (item->widget() != from) continue;
    // Gives the new widget the layout's parent before an item is made for it.
    addChildWidget(to);
    QLayoutItem* replaced = item;
    item = new QWidgetItem(to);
    invalidate();
    return replaced;
  }
  return nullptr;
}

QList<QLayoutItem*> EvenGridLayout::shownItems() const {
  QList<QLayoutItem*> shown;
  // An item for a hidden widget counts as empty, so hidden widgets take no cell and leave no gap.
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) shown.append(item);
  return shown;
}

int EvenGridLayout::columns(int width) const {
  const QList<QLayoutItem*> shown = shownItems();
  const int count = static_cast<int>(shown.size());
  if (count <= 1) return 1;
  int widest = 0;
  for (QLayoutItem* item : shown) widest = std::max(widest, item->sizeHint().width());
  // Four items at most 100 wide with spacing 10 in a width of 300: four columns give (300 - 30) /
  // 4 = 67, too narrow; two give (300 - 10) / 2 = 145, so two. An odd count rounds up: five items
  // try five, then three.
  for (const int columns : {count, (count + 1) / 2}) {
    if ((width - gridSpacing_ * (columns - 1)) / columns >= widest) return columns;
  }
  return 1;
}

int EvenGridLayout::place(const QRect& area, bool apply) const {
  const QList<QLayoutItem*> shown = shownItems();
  if (shown.isEmpty()) return 0;
  const int columns = this->columns(area.width());
  // Whole pixels only: any remainder of the division stays free at the right. Clamped to 0 where
  // the spacing alone exceeds the width.
  const int cell = std::max(0, (area.width() - gridSpacing_ * (columns - 1)) / columns);
  int y = area.top();
  for (int first = 0; first < shown.size(); first += columns) {
    const int last = std::min(static_cast<int>(shown.size()), first + columns);
    int lineHeight = 0;
    for (int index = first; index < last; ++index) {
      QLayoutItem* item = shown[index];
      // The height is asked at the cell's width, since wrapped text grows taller in a narrower
      // cell.
      lineHeight =
          std::max(lineHeight, item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height());
    }
    if (apply) {
      for (int index = first; index < last; ++index) {
        const int x = area.left() + (index - first) * (cell + gridSpacing_);
        shown[index]->setGeometry(QRect(x, y, cell, lineHeight));
      }
    }
    y += lineHeight + gridSpacing_;
  }
  // Each line added a spacing after itself, so the last one comes off: two lines of 40 with
  // spacing 10 reach 100 and take 90.
  return y - gridSpacing_ - area.top();
}

int EvenGridLayout::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  return place(QRect(0, 0, width - margins.left() - margins.right(), 0), false) + margins.top() + margins.bottom();
}

QSize EvenGridLayout::sizeHint() const {
  const QList<QLayoutItem*> shown = shownItems();
  int width = 0, height = 0;
  for (QLayoutItem* item : shown) {
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  if (!shown.isEmpty()) width += gridSpacing_ * (static_cast<int>(shown.size()) - 1);
  const QMargins margins = contentsMargins();
  return QSize(width, height).grownBy(margins);
}

// The height follows the width (heightForWidth); the minimum is one line.
QSize EvenGridLayout::minimumSize() const {
  int width = 0, height = 0;
  for (QLayoutItem* item : shownItems()) {
    // The widest item sets the minimum, not the sum, because columns() can go down to one cell a
    // line.
    width = std::max(width, item->minimumSize().width());
    height = std::max(height, item->minimumSize().height());
  }
  return QSize(width, height).grownBy(contentsMargins());
}

void EvenGridLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect.marginsRemoved(contentsMargins()), true);
}

}  // namespace lanternwick
