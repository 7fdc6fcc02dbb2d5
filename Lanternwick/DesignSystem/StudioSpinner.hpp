#pragma once

// The indeterminate progress spinner: twelve spokes, fading round, that turn
// once a second while shown. With reduced motion it stands still, fully drawn.

#include <QVariantAnimation>
#include <QWidget>

namespace lanternwick {

class StudioSpinner final : public QWidget {
  Q_OBJECT
 public:
  // The side of the square: 16 is the small control size, 12 the smallest.
  explicit StudioSpinner(int side = 16, QWidget* parent = nullptr);
  bool spinning() const { return turn_.state() == QAbstractAnimation::Running; }
  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateRunning();
  int side_;
  QVariantAnimation turn_;
};

}  // namespace lanternwick
