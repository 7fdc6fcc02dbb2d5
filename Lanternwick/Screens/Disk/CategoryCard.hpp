#pragma once

// The card of one disk category: a header with its swatch, symbol, title,
// explanation and total, then a row for each of its items.

#include "Lanternwick/Model/Disk/DiskArea.hpp"
#include "Lanternwick/Model/Seams.hpp"

#include <QWidget>

namespace lanternwick {

class DiskItemRow;

// A small square in a category's colour (legends and card headers); the
// card's casts a glow of its colour.
class CategorySwatch final : public QWidget {
  Q_OBJECT
 public:
  CategorySwatch(DiskCategory category, bool glows, QWidget* parent = nullptr);
  DiskCategory category() const { return category_; }
  // The square within the widget.
  QRectF squareRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DiskCategory category_;
  bool glows_;
};

class CategoryCard final : public QWidget {
  Q_OBJECT
 public:
  CategoryCard(DiskArea& disk, Desktop& desktop, DiskCategory category, std::vector<DiskItem> items,
               std::int64_t largest, QWidget* parent = nullptr);

  DiskCategory category() const { return category_; }
  QString totalText() const { return total_; }
  std::vector<DiskItemRow*> rows() const;

 private:
  DiskCategory category_;
  QString total_;
};

}  // namespace lanternwick
