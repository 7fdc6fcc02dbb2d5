#pragma once

// The interface's symbols ("checkmark", "arrow.clockwise", "magnifyingglass"
// and so on), drawn as strokes so they take any colour and size and stay
// sharp. A name without a drawing gives a small ring, never nothing.

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace lanternwick {

// Draws the symbol centred in the box, its strokes as heavy as the weight.
// Parts of a symbol that are secondary (the frame of a square, the ring of a
// circle) are drawn in a lighter shade of the colour.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color,
                 StudioWeight weight = StudioWeight::medium);
// The names that have a drawing of their own.
QStringList knownSymbols();
// The symbol as an icon, its colour the token's value each time it is drawn.
QIcon symbolIcon(const QString& name, const StudioToken& token, StudioWeight weight = StudioWeight::semibold);

}  // namespace lanternwick
