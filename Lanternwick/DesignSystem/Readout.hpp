#pragma once

// A card with one large figure: its label in capitals over it (with a small
// visual at the right of that line), the figure with its unit on one
// baseline, and a caption under it. A figure too wide for the card shrinks,
// down to 0.6 of its size, before it is cut. A new value cross-fades in.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QWidget>

namespace lanternwick {

class Readout final : public QWidget {
  Q_OBJECT
 public:
  Readout(const QString& label, const QString& value, const QString& unit, const QString& caption, StudioTone tone,
          QWidget* viz = nullptr, QWidget* parent = nullptr);

  void setValue(const QString& value);
  QString value() const { return value_; }

  // The figure's colour and the border's for a tone: neutral draws its figure
  // in ink (not ink2); only accent and red tint the border.
  static QColor figureColor(StudioTone tone);
  static QColor borderColor(StudioTone tone);

  static constexpr double minimumFigureScale = 0.6;
  // How far the figure is shrunk at the current width (1 when it fits).
  double figureScale() const;
  // Whether the figure is cut even at the smallest scale.
  bool figureCut() const;
  // Where the figure and the unit are drawn, in widget coordinates.
  QRectF figureRect() const;
  QRectF unitRect() const;
  // Whether the label or the caption is cut at the current width.
  bool labelCut() const;
  bool captionCut() const;
  // Where the visual at the label's line sits (none: empty).
  QRect vizGeometry() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Figure {
    double scale;
    QString value;  // elided when cut
    double valueWidth, unitWidth, baseline;
  };
  Figure figure(const QString& value) const;
  double figureLineTop() const;
  QSize vizSize() const;
  double labelRoom() const;
  int figureLineHeight() const;
  void paintFigure(QPainter& painter, const QString& value, double opacity);
  void updateAccessibleName();

  QString label_, value_, previous_, unit_, caption_;
  StudioTone tone_;
  QWidget* viz_;
  AnimatedValue change_;  // 0 → 1 while a new value fades in
};

}  // namespace lanternwick
