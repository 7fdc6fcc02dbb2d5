#pragma once

// The card at the head of the History screen: five weeks of saving activity
// as 35 painted bars (a tooltip per bar), the window's total, and an axis
// with its legend. The bars grow in one after another the first time the
// strip is shown; with reduced motion they are simply there. Screen readers
// take the strip as one element.

#include "Lanternwick/Model/Config/ActivityStripPresenter.hpp"

#include <QVariantAnimation>
#include <QWidget>

namespace lanternwick {

class ActivityStrip final : public QWidget {
  Q_OBJECT
 public:
  explicit ActivityStrip(ActivityStripLook look, QWidget* parent = nullptr);

  const ActivityStripLook& look() const { return look_; }
  // The bar under a point, or -1.
  int barAt(QPoint point) const;
  QRectF barRect(int index) const;
  // How far a bar has grown in, 0 to 1.
  double barProgress(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The width at which the title, the count, the dates and the legends all
  // show whole; narrower, the legends are left out and the title is cut.
  int wholeWidth() const;
  bool showsLegends() const;
  bool titleCut() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  ActivityStripLook look_;
  bool shown_ = false;
  QVariantAnimation entry_;  // milliseconds since the entry began
};

}  // namespace lanternwick
