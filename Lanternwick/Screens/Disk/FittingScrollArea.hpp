#pragma once

// A vertical scroll area as tall as its content, up to its maximum height,
// then scrolling: the sheets' lists. It follows the content's size as rows
// come and go (a plain scroll area notices its widget's new size, not a
// grown minimum inside it).

#include <QScrollArea>

namespace lanternwick {

class FittingScrollArea final : public QScrollArea {
  Q_OBJECT
 public:
  FittingScrollArea(QWidget* content, int maximumHeight, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int fittedHeight() const;
};

}  // namespace lanternwick
