/*
 * Paints the lantern on a 32-unit grid scaled to the box's width, and sets it on a rounded tile to
 * make the app's icon. The raster images, the SVG document and the multi-size icon all go through
 * that one tile painter, so a change to the drawing reaches each form.
 */
#include "Lanternwick/DesignSystem/AppMark.hpp"

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgGenerator>

#include <algorithm>

namespace lanternwick {

void paintLantern(QPainter& painter, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  const double unit = box.width() / 32.0;
  painter.setPen(QPen(color, 2.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half turn: the upper half of
  // the ellipse, from y 2 down to its middle at y 6.
  painter.drawArc(QRectF(11 * unit, 2 * unit, 10 * unit, 8 * unit), 0, 180 * 16);
  QPainterPath body;
  body.addRoundedRect(QRectF(8 * unit, 7 * unit, 16 * unit, 19 * unit), 4 * unit, 4 * unit);
  painter.drawPath(body);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QRectF(13 * unit, 12.5 * unit, 6 * unit, 9 * unit));
  painter.drawRoundedRect(QRectF(6 * unit, 26 * unit, 20 * unit, 3.5 * unit), 1.5 * unit, 1.5 * unit);
  painter.restore();
}

void paintAppIcon(QPainter& painter, const QRectF& box) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = box.width();
  // A margin as icon themes leave one, so the tile sits with other apps'.
  const QRectF tile = box.adjusted(side / 16, side / 16, -side / 16, -side / 16);
  // The outline is 2 wide in a box of 256, and stays at 1 from 128 down.
  painter.setPen(QPen(Studio::resolve(Studio::lineStrong, true), std::max(1.0, side / 128)));
  painter.setBrush(Studio::resolve(Studio::raised, true));
  painter.drawRoundedRect(tile, tile.width() * 0.22, tile.width() * 0.22);
  // In a box of 256 the tile is 224 wide, and an inset of 35.84 on each side leaves the lantern
  // 152.32.
  const double inset = tile.width() * 0.16;
  paintLantern(painter, tile.adjusted(inset, inset, -inset, -inset), Studio::resolve(Studio::accent, true));
  painter.restore();
}

QImage appIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintAppIcon(painter, QRectF(0, 0, size, size));
  return image;
}

QByteArray appIconSVG() {
  QByteArray document;
  QBuffer buffer(&document);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(256, 256));
  generator.setViewBox(QRectF(0, 0, 256, 256));
  generator.setTitle(QStringLiteral("Lanternwick"));
  {
    // The painter must end before the document is returned, because the generator writes its
    // output to the buffer only then.
    QPainter painter(&generator);
    paintAppIcon(painter, QRectF(0, 0, 256, 256));
  }
  return document;
}

QIcon appIcon() {
  QIcon icon;
  for (int size : appIconSizes) icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
  return icon;
}

}  // namespace lanternwick
