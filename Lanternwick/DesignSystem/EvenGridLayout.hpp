#pragma once

// A layout of cells of one width in lines: all in one line when each cell
// is then at least as wide as every item asks, else half as many a line
// (four readouts in two lines of two), else one a line. A line is as tall
// as its tallest item. So a row of readouts keeps its labels, figures and
// captions whole in a narrow window instead of cutting each of them.

#include <QLayout>
#include <QList>

namespace lanternwick {

class EvenGridLayout final : public QLayout {
  Q_OBJECT
 public:
  explicit EvenGridLayout(int spacing, QWidget* parent = nullptr);
  ~EvenGridLayout() override;

  // How many cells a line holds at this width (inside the margins).
  int columns(int width) const;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  // In place; the caller owns the item returned (nested layouts aren't searched).
  QLayoutItem* replaceWidget(QWidget* from, QWidget* to, Qt::FindChildOptions options) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  QList<QLayoutItem*> shownItems() const;
  // Places the items in `area` when `apply`; the height they take.
  int place(const QRect& area, bool apply) const;

  QList<QLayoutItem*> items_;
  int gridSpacing_;
};

}  // namespace lanternwick
