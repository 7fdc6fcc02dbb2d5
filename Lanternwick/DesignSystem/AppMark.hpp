#pragma once

// The app's mark, a lantern (a handle, a glass body with its flame, a base),
// and the app's icon made of it: the tray icon, the window icon and the
// launcher's icon all draw this one lantern, so they read as one app.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>

#include <array>

class QPainter;

namespace lanternwick {

// The lantern inside `box` (a square) in one colour.
void paintLantern(QPainter& painter, const QRectF& box, const QColor& color);

// The app's icon: the lantern in the accent colour on a dark rounded tile,
// the same in both appearances (a launcher shows it on any background).
void paintAppIcon(QPainter& painter, const QRectF& box);

// The sizes a desktop's icon theme looks for, in pixels square.
inline constexpr std::array<int, 8> appIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

QImage appIconImage(int size);
// The icon as an SVG document, for the theme's "scalable" folder.
QByteArray appIconSVG();
// Every size of `appIconSizes`: the windows' icon.
QIcon appIcon();

}  // namespace lanternwick
