/*
 * Breaks items into rows greedily, then measures or places those rows. The height promised for a
 * width and the final placement both come from the same row breaking over the same item sizes, so
 * they agree. Rows know nothing of margins: callers take them off the width first and add them to
 * the result.
 */
#include "Lanternwick/DesignSystem/FlowLayout.hpp"

#include <QWidget>

#include <algorithm>

namespace lanternwick {

std::vector<FlowLayout::Row> FlowLayout::rows(const std::vector<QSize>& sizes, std::optional<int> width, int spacing) {
  // Starting with one empty row keeps back() valid; with no items that row is erased at the end
  // and the result is empty.
  std::vector<Row> result(1);
  for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
    const QSize item = sizes[static_cast<std::size_t>(i)];
    Row* last = &result.back();
    // An empty row takes its item whatever the width, so an overwide one can't open rows forever.
    // In width 100 with spacing 10, items 40 and 50 make exactly 100 and stay together; a 30 after
    // them would reach 140 and starts a new row.
    if (!last->indices.empty() && width && last->width + spacing + item.width() > *width) {
      result.emplace_back();
      last = &result.back();
    }
    last->width = last->indices.empty() ? item.width() : last->width + spacing + item.width();
    last->height = std::max(last->height, item.height());
    last->indices.push_back(i);
  }
  std::erase_if(result, [](const Row& row) { return row.indices.empty(); });
  return result;
}

QSize FlowLayout::size(const std::vector<Row>& rows, std::optional<int> width, int spacing) {
  int height = 0, widest = 0;
  for (const Row& row : rows) {
    height += row.height;
    widest = std::max(widest, row.width);
  }
  // Spacing lies only between rows: three rows of 20 with spacing 10 take 60 + 20 = 80. Without
  // the check, no rows would give a negative height.
  if (!rows.empty()) height += spacing * (static_cast<int>(rows.size()) - 1);
  return {width.value_or(widest), height};
}

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), flowSpacing_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so each is taken out and deleted here; deleting a widget's item
// leaves the widget to its parent.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

std::vector<QSize> FlowLayout::itemSizes() const {
  std::vector<QSize> sizes;
  sizes.reserve(static_cast<std::size_t>(items_.size()));
  // An empty item, such as a hidden widget's, still gets an entry, so the indices in the rows
  // match items_.
  for (QLayoutItem* item : items_) sizes.push_back(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
  return sizes;
}

int FlowLayout::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const int inner = width - margins.left() - margins.right();
  return size(rows(itemSizes(), inner, flowSpacing_), inner, flowSpacing_).height() + margins.top() + margins.bottom();
}

// Without a width nothing wraps, so the preferred size is that of a single row.
QSize FlowLayout::sizeHint() const {
  const QMargins margins = contentsMargins();
  return size(rows(itemSizes(), std::nullopt, flowSpacing_), std::nullopt, flowSpacing_) +
         QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// Wide enough for the widest item on a row alone. The height covers only the margins, since the
// rows' height depends on the width and comes from heightForWidth.
QSize FlowLayout::minimumSize() const {
  int widest = 0;
  for (const QSize& item : itemSizes()) widest = std::max(widest, item.width());
  const QMargins margins = contentsMargins();
  return {widest + margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect area = rect.marginsRemoved(contentsMargins());
  const std::vector<QSize> sizes = itemSizes();
  int top = area.top();
  for (const Row& row : rows(sizes, area.width(), flowSpacing_)) {
    int x = area.left();
    for (int index : row.indices) {
      const QSize item = sizes[static_cast<std::size_t>(index)];
      // An item 20 high in a row of 30 sits 5 below the row's top.
      items_[index]->setGeometry(QRect(QPoint(x, top + (row.height - item.height()) / 2), item));
      x += item.width() + flowSpacing_;
    }
    top += row.height + flowSpacing_;
  }
}

}  // namespace lanternwick
