#pragma once

// A large figure and its unit painted on one baseline, the unit a gap after
// the figure; a new value cross-fades in. Too narrow, the figure is cut
// first and the unit, where no room is left, is not drawn.

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

namespace lanternwick {

class FigureText final : public QWidget {
  Q_OBJECT
 public:
  struct Look {
    QFont value;
    QFont unit;
    double unitGap = 6;
    // Read at paint time, so the colours follow the appearance.
    std::function<QColor()> valueColor;
    std::function<QColor()> unitColor;
  };

  explicit FigureText(Look look, QWidget* parent = nullptr);

  void setFigure(const QString& value, const QString& unit);
  // The colours changed (a new tone): painted again.
  void setValueColor(std::function<QColor()> color);
  QString value() const { return value_; }
  QString unit() const { return unit_; }

  // The baseline both are drawn on, and where each is drawn, in the
  // widget's coordinates.
  double baseline() const;
  QRectF valueRect() const;
  QRectF unitRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintFigure(QPainter& painter, const QString& value, const QString& unit, double opacity);

  Look look_;
  QString value_, unit_, previous_, previousUnit_;
  AnimatedValue fade_;
};

}  // namespace lanternwick
