#pragma once

// Widgets side by side in equal columns, as many to a row as their whole
// widths (their size hints) allow: all in one row when they fit, else in
// fewer columns and more rows, keeping the rows as even as the count allows.

#include <QWidget>

#include <vector>

class QGridLayout;

namespace lanternwick {

class FittingGrid final : public QWidget {
  Q_OBJECT
 public:
  explicit FittingGrid(int spacing, QWidget* parent = nullptr);

  void addWidget(QWidget* widget);
  // Deletes every widget.
  void clear();
  const std::vector<QWidget*>& widgets() const { return widgets_; }
  int columns() const { return columns_; }

  // The most columns items of these widths fit in `width`, preferring a
  // count that fills every row.
  static int columnsFor(const std::vector<int>& widths, int width, int spacing);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void arrange();

  QGridLayout* grid_;
  int spacing_;
  std::vector<QWidget*> widgets_;
  int columns_ = 0;
};

}  // namespace lanternwick
