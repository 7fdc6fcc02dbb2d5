#pragma once

// The app's style: Fusion, with the design system's slim scroll bar on every
// page, sheet and dialog: no arrow buttons and no groove, only a capsule
// handle in Studio.ink3 that strengthens under the pointer, drawn from the
// tokens at paint time so it follows the appearance. Every button it styles
// runs on Return and Enter as on Space, outside dialogs, where Return answers
// the dialog's own default.

#include <QProxyStyle>

namespace lanternwick {

class StudioStyle final : public QProxyStyle {
  Q_OBJECT
 public:
  static constexpr int scrollBarExtent = 10;
  static constexpr int handleThickness = 6;
  static constexpr int minimumHandleLength = 24;

  StudioStyle();

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lanternwick
