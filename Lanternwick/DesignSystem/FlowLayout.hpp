#pragma once

// A layout that places its items in rows, from the leading edge, each at its
// own size and centred in its row's height, and starts a new row when the
// next item would pass the width. An item wider than the width gets a row of
// its own and is not shrunk. The same spacing lies between items and rows.

#include <QLayout>
#include <QList>
#include <QSize>

#include <optional>
#include <vector>

namespace lanternwick {

class FlowLayout final : public QLayout {
  Q_OBJECT
 public:
  struct Row {
    std::vector<int> indices;
    int width = 0;
    int height = 0;
  };
  // The rows for items of these sizes in `width` (none: unbounded).
  static std::vector<Row> rows(const std::vector<QSize>& sizes, std::optional<int> width, int spacing);
  // The size the rows take: the width proposed, else the widest row.
  static QSize size(const std::vector<Row>& rows, std::optional<int> width, int spacing);

  explicit FlowLayout(int spacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  std::vector<QSize> itemSizes() const;

  QList<QLayoutItem*> items_;
  int flowSpacing_;
};

}  // namespace lanternwick
