#pragma once

// Helpers for the widget tests: a QApplication on the offscreen platform
// with HOME and the XDG folders in a temporary folder, UTC, C.UTF-8 and
// reduced motion (made once per test program, before the first test), and
// ways to look at what a widget paints.

#include "Lanternwick/DesignSystem/Appearance.hpp"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor& color, std::ostream* out) { *out << color.name(QColor::HexArgb).toStdString(); }
QT_END_NAMESPACE

namespace lanternwick {

// Grabs the widget as it would be drawn on the ground colour.
QImage grabbed(QWidget& widget);
QColor pixelAt(QWidget& widget, QPoint point);
// Sends the pointer into the widget, as moving the mouse over it would.
void hoverOver(QWidget& widget);
// Within tolerance on each of red, green, blue and alpha.
::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 2);

// Switches the app to light or dark for a scope, back to light afterwards.
class ScopedAppearance {
 public:
  explicit ScopedAppearance(bool dark) {
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
  }
  ~ScopedAppearance() { Appearance::shared().setMode(AppearanceMode::light); }
  ScopedAppearance(const ScopedAppearance&) = delete;
  ScopedAppearance& operator=(const ScopedAppearance&) = delete;
};

}  // namespace lanternwick
