/*
 * Turns a count into the words, badge and picture the tray shows, and works out where a popup
 * goes. The functions keep no state, so the same arguments give the same result. The picture takes
 * its badge from trayBadgeText, so a count below 1 leaves the lantern bare.
 */
#include "Lanternwick/Shell/TrayLabel.hpp"

#include "Lanternwick/DesignSystem/AppMark.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QPainter>

#include <algorithm>

namespace lanternwick {

QString trayAccessibleText(int count) {
  if (count < 1) return QStringLiteral("Lanternwick");
  return QStringLiteral("Lanternwick, %1 %2 you")
      .arg(count)
      .arg(count == 1 ? QStringLiteral("thing needs") : QStringLiteral("things need"));
}

QString trayBadgeText(int count) {
  if (count < 1) return {};
  if (count > 99) return QStringLiteral("99+");
  return QString::number(count);
}

QImage trayIconImage(int count, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double unit = size / 32.0;
  // The accent colour reads on light and dark panels alike.
  paintLantern(painter, QRectF(0, 0, size, size), Studio::resolve(Studio::accent, true));

  const QString badge = trayBadgeText(count);
  if (!badge.isEmpty()) {
    const double height = size * 0.56;
    // The pill starts as a circle and widens by 0.42 of its height for each further character,
    // capped at the icon: at size 32, "5" is 17.92 wide, "12" about 25.4, and "99+" would be 32.97
    // but stops at 32.
    const double width = std::min<double>(size, height + (badge.size() - 1) * height * 0.42);
    const QRectF pill(size - width, 0, width, height);
    painter.setBrush(Studio::resolve(Studio::red, false));
    painter.setPen(QPen(QColor(255, 255, 255), std::max(1.0, unit)));
    painter.drawRoundedRect(pill, height / 2, height / 2);
    QFont font =
        Studio::font(std::max(6, static_cast<int>(height * (badge.size() > 2 ? 0.52 : 0.66))), StudioWeight::bold);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(pill, Qt::AlignCenter, badge);
  }
  return image;
}

QPoint popupPosition(QPoint cursor, QSize size, QRect available) {
  int x = cursor.x();
  int y = cursor.y();
  // QRect::right() is the last pixel inside, hence the + 1: with 1920 columns from 0, a popup 300
  // wide at x 1800 moves to 1620.
  if (x + size.width() > available.right() + 1) x = available.right() + 1 - size.width();
  if (y + size.height() > available.bottom() + 1) y = available.bottom() + 1 - size.height();
  return {std::max(x, available.left()), std::max(y, available.top())};
}

}  // namespace lanternwick
