#pragma once

// The lines of a diff as drawn in a history row: each line's number, its
// marker and its text (secrets already masked by the presenter), added lines
// on a green wash and removed ones on a red one, a hatched band where
// unchanged lines were left out, and a footer past the first 400 entries.
// One painted widget: the text is never read as markup.

#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"

#include <QWidget>

namespace lanternwick {

class DiffView final : public QWidget {
  Q_OBJECT
 public:
  explicit DiffView(HistoryDiffLook look, QWidget* parent = nullptr);

  const HistoryDiffLook& look() const { return look_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The height of each row at this width, in order.
  std::vector<int> rowHeights(int width) const;
  int footerHeight() const;

  HistoryDiffLook look_;
};

}  // namespace lanternwick
