#pragma once

// What the tray icon shows for the number of things that need the user: the
// icon with the count as a badge, and the text a screen reader (and the
// tooltip) gives.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace lanternwick {

// "Lanternwick" below 1; else "Lanternwick, 1 thing needs you" or
// "Lanternwick, 12 things need you".
QString trayAccessibleText(int count);
// The badge's text: none below 1, the count up to 99, then "99+".
QString trayBadgeText(int count);
// The icon at `size` pixels square, with the badge when there is one.
QImage trayIconImage(int count, int size);

// Where a popup of `size` opens for a click at `cursor`: its top left corner
// at the cursor, moved left and up as little as keeps it inside `available`.
QPoint popupPosition(QPoint cursor, QSize size, QRect available);

}  // namespace lanternwick
