#pragma once

// The widget's colours and symbols. The ground is the desktop's own palette
// (the "system background"), swapped for a plain light or dark one when the
// desktop's colour scheme asks for the other; the header's orange and green
// are the app's, fixed per appearance, so the widget reads as the app's.

#include "LanternwickWidget/StatusContent.hpp"

#include <QColor>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace lanternwick::widget {

enum class ColorScheme { noPreference, dark, light };

// The portal's "color-scheme" value: 1 prefers dark, 2 light, else none.
ColorScheme colorSchemeFromPortal(int value);

bool isDark(const QPalette& palette);

// The desktop's palette when it agrees with the scheme (or there is none),
// else a plain palette of the scheme's lightness.
QPalette widgetPalette(ColorScheme scheme, const QPalette& desktop);

struct WidgetColors {
  QColor ground;
  QColor edge;
  QColor text;
  QColor secondary;
  QColor orange;
  QColor green;
};

WidgetColors widgetColors(const QPalette& palette);

// Draws a symbol into `box` (square); filled symbols knock their mark out in
// `ground`.
void paintSymbol(QPainter& painter, StatusSymbol symbol, const QRectF& box, const QColor& color, const QColor& ground);

}  // namespace lanternwick::widget
