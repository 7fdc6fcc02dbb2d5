/*
 * Chooses the widget's palette and colours and paints its status symbols as vector shapes. A
 * portal value becomes a scheme, the scheme and the desktop's palette give the palette to use, and
 * widgetColors derives the final colours from that. Light or dark is judged in one place, isDark,
 * from the palette itself, so the accents follow the ground really in use. Symbols are laid out in
 * fractions of their box and so scale with it.
 */
#include "LanternwickWidget/WidgetLook.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace lanternwick::widget {
namespace {

// The app's accent orange and its green, as its design tokens give them for
// a dark and a light ground.
constexpr QRgb orangeOnDark = 0xFF8A3D;
constexpr QRgb orangeOnLight = 0xC9560C;
constexpr QRgb greenOnDark = 0x5BE38A;
constexpr QRgb greenOnLight = 0x16803C;

QPalette plainPalette(bool dark) {
  const QColor window = dark ? QColor(0x24, 0x25, 0x28) : QColor(0xF6, 0xF6, 0xF7);
  const QColor text = dark ? QColor(0xF2, 0xF2, 0xF3) : QColor(0x1C, 0x1D, 0x20);
  const QColor base = dark ? QColor(0x1B, 0x1C, 0x1F) : QColor(0xFF, 0xFF, 0xFF);
  // This constructor derives a full set of roles from one colour. The loop then fixes the main
  // roles for active and inactive windows, leaving the disabled group as derived.
  QPalette palette(window);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, base);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, window);
    palette.setColor(group, QPalette::ButtonText, text);
  }
  return palette;
}

// `amount` is the share of `top`, from 0 to 1. At 0.16, a red of 242 over 36 gives 242 * 0.16 + 36
// * 0.84, about 69. The result is opaque, so what lies behind the widget doesn't change it.
QColor blended(const QColor& top, const QColor& bottom, double amount) {
  return QColor::fromRgbF(static_cast<float>(top.redF() * amount + bottom.redF() * (1 - amount)),
                          static_cast<float>(top.greenF() * amount + bottom.greenF() * (1 - amount)),
                          static_cast<float>(top.blueF() * amount + bottom.blueF() * (1 - amount)));
}

QPen strokePen(const QColor& color, const QRectF& box) {
  // A box 22 wide gets a stroke of 2; below about 12 the floor of 1.1 keeps the lines from fading.
  QPen pen(color, std::max(1.1, box.width() / 11.0));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Maps fractions of the box to painter coordinates, with y growing downwards: (0, 0) is the top
// left corner and (1, 1) the bottom right.
QPointF at(const QRectF& box, double x, double y) {
  return {box.left() + box.width() * x, box.top() + box.height() * y};
}

}  // namespace

ColorScheme colorSchemeFromPortal(int value) {
  if (value == 1) return ColorScheme::dark;
  if (value == 2) return ColorScheme::light;
  return ColorScheme::noPreference;
}

bool isDark(const QPalette& palette) {
  // Text lighter than its ground means dark. Equal lightness counts as light.
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QPalette widgetPalette(ColorScheme scheme, const QPalette& desktop) {
  // No preference is tested first, because the comparison after it would treat that value as
  // light. With a light scheme and a light desktop both sides are false, hence equal, and the
  // desktop's palette is kept.
  if (scheme == ColorScheme::noPreference || (scheme == ColorScheme::dark) == isDark(desktop)) return desktop;
  return plainPalette(scheme == ColorScheme::dark);
}

WidgetColors widgetColors(const QPalette& palette) {
  const bool dark = isDark(palette);
  const QColor ground = palette.color(QPalette::Active, QPalette::Window);
  const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
  // The accent constants carry no alpha, but QColor built from a QRgb ignores that byte and is
  // opaque.
  return WidgetColors{
      .ground = ground,
      .edge = blended(text, ground, dark ? 0.16 : 0.12),
      .text = text,
      .secondary = blended(text, ground, 0.6),
      .orange = QColor(dark ? orangeOnDark : orangeOnLight),
      .green = QColor(dark ? greenOnDark : greenOnLight),
  };
}

void paintSymbol(QPainter& painter, StatusSymbol symbol, const QRectF& givenBox, const QColor& color,
                 const QColor& ground) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A box 16 wide becomes 15 wide, and the proportions below are of this smaller box. The radius
  // comes from the width alone, so a box that isn't square would pull circles and lines apart.
  const QRectF box = givenBox.adjusted(0.5, 0.5, -0.5, -0.5);
  const QPointF centre = box.center();
  const double radius = box.width() / 2;
  switch (symbol) {
    case StatusSymbol::attention: {
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawEllipse(centre, radius, radius);
      painter.setPen(QPen(ground, std::max(1.4, box.width() / 7.5), Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(at(box, 0.5, 0.27), at(box, 0.5, 0.56));
      // Without this the dot would also be outlined with the wide pen and come out larger.
      painter.setPen(Qt::NoPen);
      painter.setBrush(ground);
      painter.drawEllipse(at(box, 0.5, 0.74), box.width() / 13, box.width() / 13);
      break;
    }
    case StatusSymbol::allClear: {
      // A seal: a disc with twelve rounded lobes round its edge.
      QPainterPath seal;
      constexpr int points = 96;
      // Runs to 96 inclusive so that the last point meets the first. With 96 steps each of the
      // twelve lobes gets 8: the radius is full at step 0, at the top, and falls to 0.8 of it at
      // step 4. Keep the step count a multiple of 12, or the lobes become uneven.
      for (int i = 0; i <= points; ++i) {
        const double angle = 2 * std::numbers::pi * i / points;
        const double r = radius * (0.9 + 0.1 * std::cos(12 * angle));
        const QPointF p(centre.x() + r * std::sin(angle), centre.y() - r * std::cos(angle));
        if (i == 0)
          seal.moveTo(p);
        else
          seal.lineTo(p);
      }
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawPath(seal);
      QPen mark(ground, std::max(1.4, box.width() / 8.0));
      mark.setCapStyle(Qt::RoundCap);
      mark.setJoinStyle(Qt::RoundJoin);
      painter.setPen(mark);
      painter.setBrush(Qt::NoBrush);
      painter.drawPolyline(QPolygonF{at(box, 0.31, 0.52), at(box, 0.45, 0.65), at(box, 0.70, 0.37)});
      break;
    }
    case StatusSymbol::servers: {
      // A globe.
      painter.setPen(strokePen(color, box));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(centre, radius * 0.92, radius * 0.92);
      painter.drawEllipse(centre, radius * 0.4, radius * 0.92);
      painter.drawLine(at(box, 0.06, 0.5), at(box, 0.94, 0.5));
      // The upper and lower lines are shorter because the circle is narrower there: at 0.28 it
      // reaches about 0.40 either side of the centre, and the line stops at 0.34.
      painter.drawLine(at(box, 0.16, 0.28), at(box, 0.84, 0.28));
      painter.drawLine(at(box, 0.16, 0.72), at(box, 0.84, 0.72));
      break;
    }
    case StatusSymbol::config: {
      // Three ticked rows.
      painter.setPen(strokePen(color, box));
      painter.setBrush(Qt::NoBrush);
      for (double y : {0.2, 0.5, 0.8}) {
        // Each tick reaches 0.09 above and below its row, so the rows at 0.2 and 0.8 span 0.11 to
        // 0.89 and stay inside the box.
        painter.drawPolyline(QPolygonF{at(box, 0.04, y), at(box, 0.13, y + 0.09), at(box, 0.28, y - 0.09)});
        painter.drawLine(at(box, 0.42, y), at(box, 0.96, y));
      }
      break;
    }
    case StatusSymbol::agents: {
      // A terminal window with a prompt.
      painter.setPen(strokePen(color, box));
      painter.setBrush(Qt::NoBrush);
      const QRectF frame(at(box, 0.04, 0.14), at(box, 0.96, 0.86));
      painter.drawRoundedRect(frame, box.width() * 0.13, box.width() * 0.13);
      painter.drawPolyline(QPolygonF{at(box, 0.22, 0.36), at(box, 0.38, 0.5), at(box, 0.22, 0.64)});
      painter.drawLine(at(box, 0.48, 0.66), at(box, 0.74, 0.66));
      break;
    }
    case StatusSymbol::disk: {
      // A drive seen from the front, with its light.
      painter.setPen(strokePen(color, box));
      painter.setBrush(Qt::NoBrush);
      const QRectF frame(at(box, 0.04, 0.26), at(box, 0.96, 0.74));
      painter.drawRoundedRect(frame, box.width() * 0.12, box.width() * 0.12);
      // The light is filled with no outline, unlike the hollow frame around it.
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawEllipse(at(box, 0.76, 0.5), box.width() / 14, box.width() / 14);
      break;
    }
  }
  painter.restore();
}

}  // namespace lanternwick::widget
