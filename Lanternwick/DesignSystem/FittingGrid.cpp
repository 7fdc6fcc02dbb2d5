/*
 * Chooses a column count from the widgets' size hints and deals them out row by row in a
 * QGridLayout. Adding a widget, a resize and a show each run the same arranging step, which
 * rebuilds the grid only when the count differs from the one remembered. Clearing deletes the
 * widgets and forgets that count.
 */
#include "Lanternwick/DesignSystem/FittingGrid.hpp"

#include <QGridLayout>

#include <algorithm>

namespace lanternwick {

FittingGrid::FittingGrid(int spacing, QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), spacing_(spacing) {
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(spacing);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void FittingGrid::addWidget(QWidget* widget) {
  widget->setParent(this);
  widgets_.push_back(widget);
  // A new widget can leave the count as it was, and arrange would then return before placing it.
  // With a widget present the count is at least 1, so 0 forces a rebuild.
  columns_ = 0;
  arrange();
}

void FittingGrid::clear() {
  for (QWidget* widget : widgets_) {
    grid_->removeWidget(widget);
    delete widget;
  }
  widgets_.clear();
  columns_ = 0;
}

int FittingGrid::columnsFor(const std::vector<int>& widths, int width, int spacing) {
  const int count = static_cast<int>(widths.size());
  if (count == 0) return 0;
  const int widest = *std::ranges::max_element(widths);
  const auto fits = [&](int columns) {
    // The division rounds down: 320 wide with spacing 10 gives three columns (320 - 20) / 3 = 100
    // each.
    return (width - spacing * (columns - 1)) / columns >= widest;
  };
  // Counts that divide evenly go first: four widgets with room for three become two rows of two,
  // not three and one.
  for (int columns = count; columns > 1; --columns)
    if (count % columns == 0 && fits(columns)) return columns;
  for (int columns = count; columns > 1; --columns)
    if (fits(columns)) return columns;
  return 1;
}

void FittingGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

// A grid given its width while hidden (a page laid out before it shows)
// arranges itself once it shows.
void FittingGrid::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  arrange();
}

void FittingGrid::arrange() {
  std::vector<int> widths;
  for (QWidget* widget : widgets_) widths.push_back(widget->sizeHint().width());
  // Before it has a width of its own, everything in one row.
  const int columns =
      width() > 0 && isVisible() ? columnsFor(widths, width(), spacing_) : static_cast<int>(widgets_.size());
  if (columns == columns_) return;
  columns_ = columns;
  for (QWidget* widget : widgets_) grid_->removeWidget(widget);
  // QGridLayout keeps a column's stretch after its widgets leave, so going from four columns to
  // two would otherwise leave two empty ones taking width.
  for (int column = 0; column < grid_->columnCount(); ++column) grid_->setColumnStretch(column, 0);
  for (std::size_t index = 0; index < widgets_.size(); ++index)
    grid_->addWidget(widgets_[index], static_cast<int>(index) / std::max(columns, 1),
                     static_cast<int>(index) % std::max(columns, 1));
  for (int column = 0; column < columns; ++column) grid_->setColumnStretch(column, 1);
}

}  // namespace lanternwick
