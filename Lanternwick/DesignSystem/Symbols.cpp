/*
 * Turns a symbol's name into vector paths in a 24 by 24 square and paints them into a box of any
 * size in one colour. The name selects up to four layers: lighter strokes, full strokes, a fill,
 * and strokes cut out of that fill. The paths are built anew for each paint, then drawn in that
 * order with the painter scaled to the box. Icons go through the same painting function and look
 * up their token's colour at each paint, so they hold no colour of their own. Nothing is cached
 * between calls.
 */
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QIconEngine>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace lanternwick {
namespace {

// The result is a share of the symbol's side, so strokes grow with the symbol. Regular gives 0.08,
// which is 1.92 units in the 24-unit square and 1.28 pixels in a 16-pixel box. Neighbouring
// weights at both ends share one value.
double strokeShare(StudioWeight weight) {
  switch (weight) {
    case StudioWeight::ultraLight:
    case StudioWeight::thin:
    case StudioWeight::light: return 0.065;
    case StudioWeight::regular: return 0.08;
    case StudioWeight::medium: return 0.09;
    case StudioWeight::semibold: return 0.105;
    case StudioWeight::bold: return 0.12;
    case StudioWeight::heavy:
    case StudioWeight::black: return 0.14;
  }
  // Reached only by a value outside the cases above; it is drawn like medium.
  return 0.09;
}

// Paths in a 24 by 24 design square.
struct Drawing {
  // Stroked in the full colour, over the secondary strokes where the two cross.
  QPainterPath primary;
  QPainterPath secondary;  // drawn lighter
  QPainterPath filled;     // filled, not stroked
  // Works only together with a fill. These are centre lines: they get their thickness from the
  // weight at paint time and are then subtracted, so a lone cutout draws nothing.
  QPainterPath cutout;     // strokes cut out of the fill
};

// The shield the shield symbols share, in the 24-unit box.
QPainterPath shieldOutline() {
  // Runs clockwise from the top point. The sides are straight down to y = 11, then two curves meet
  // at the bottom point (12, 21.5), and closing the path draws the upper left edge.
  QPainterPath shield;
  shield.moveTo(12, 2.5);
  shield.lineTo(20, 5.5);
  shield.lineTo(20, 11);
  shield.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
  shield.cubicTo(7.5, 19.5, 4, 16, 4, 11);
  shield.lineTo(4, 5.5);
  shield.closeSubpath();
  return shield;
}

// Builds an open V whose two arms run back from the tip, each 0.6 radians (about 34 degrees) off
// the axis. The angle is the direction the arrow points in, with y growing downwards, so -90 is
// up. Tip (17, 3.5), angle -90 and length 3.5 put the arm ends near (15.0, 6.4) and (19.0, 6.4).
QPainterPath arrowHead(QPointF tip, double angleDegrees, double length) {
  QPainterPath path;
  const double a = angleDegrees * std::numbers::pi / 180;
  for (double side : {-0.6, 0.6}) {
    // Both arms start again at the tip, so a round cap or join covers the point where they meet.
    path.moveTo(tip);
    path.lineTo(tip - QPointF(std::cos(a + side), std::sin(a + side)) * length);
  }
  return path;
}

// Compares the name with each known one, case included, and fills only the layers that symbol
// needs; the rest stay empty and are skipped when painting. Coordinates have y growing downwards,
// but the angles given to arcTo run counter-clockwise from three o'clock, so a negative sweep is
// clockwise on screen. A new symbol needs a branch here and its name in knownSymbols.
Drawing drawing(const QString& name) {
  Drawing d;
  // The moveTo starts a new subpath, so a line can be added to a path that already has content
  // without being joined to it.
  const auto line = [](QPainterPath& path, QPointF a, QPointF b) {
    path.moveTo(a);
    path.lineTo(b);
  };
  if (name == QLatin1String("checkmark")) {
    d.primary.moveTo(5, 12.5);
    d.primary.lineTo(10, 17.5);
    d.primary.lineTo(19, 6.5);
  } else if (name == QLatin1String("checkmark.circle.fill")) {
    d.filled.addEllipse(QPointF(12, 12), 10, 10);
    d.cutout.moveTo(7.5, 12.5);
    d.cutout.lineTo(10.5, 15.5);
    d.cutout.lineTo(16.5, 8.5);
  } else if (name == QLatin1String("minus.circle.fill")) {
    d.filled.addEllipse(QPointF(12, 12), 10, 10);
    line(d.cutout, {7.5, 12}, {16.5, 12});
  } else if (name == QLatin1String("exclamationmark.circle.fill")) {
    d.filled.addEllipse(QPointF(12, 12), 10, 10);
    line(d.cutout, {12, 7}, {12, 13});
    // A line only 0.1 units long: the round caps turn it into a dot as wide as the stroke, so the
    // dot follows the weight.
    line(d.cutout, {12, 16.6}, {12, 16.7});
  } else if (name == QLatin1String("stop.circle.fill")) {
    d.filled.addEllipse(QPointF(12, 12), 10, 10);
    d.cutout.addRoundedRect(QRectF(9, 9, 6, 6), 1, 1);
  } else if (name == QLatin1String("circle.dashed")) {
    // Twelve dashes round the ring: a place still waiting its turn.
    for (int dash = 0; dash < 12; ++dash) {
      // Each dash covers 16 of its 30 degrees: the first runs from 6 to 22 and the next starts at
      // 36, leaving 14 degrees between them.
      const double from = dash * 30.0 + 6, to = from + 16;
      // Without this move, arcTo would draw a straight line from the end of the previous dash to
      // the start of this one.
      d.secondary.arcMoveTo(QRectF(3, 3, 18, 18), from);
      d.secondary.arcTo(QRectF(3, 3, 18, 18), from, to - from);
    }
  } else if (name == QLatin1String("lock.shield")) {
    // A shield's outline with a small lock inside: a protected process.
    d.secondary.addPath(shieldOutline());
    d.filled.addRoundedRect(QRectF(8.5, 11, 7, 5.5), 1.2, 1.2);
    d.primary.moveTo(10, 11);
    d.primary.lineTo(10, 10);
    // The half circle starts at its box's left point, (10, 10), exactly where the line before it
    // ends, and goes clockwise over the top to (14, 10). A box that didn't match the line's end
    // would add a connecting line.
    d.primary.arcTo(QRectF(10, 8, 4, 4), 180, -180);
    d.primary.lineTo(14, 11);
  } else if (name == QLatin1String("lock.fill")) {
    d.filled.addRoundedRect(QRectF(5, 10.5, 14, 10.5), 2.5, 2.5);
    d.primary.moveTo(8, 10.5);
    d.primary.lineTo(8, 7.5);
    // The same construction as the small lock's shackle, with radius 4: from (8, 7.5) over the top
    // to (16, 7.5). Both legs end at y = 10.5, the top edge of the body.
    d.primary.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    d.primary.lineTo(16, 10.5);
  } else if (name == QLatin1String("arrow.triangle.branch")) {
    line(d.primary, {7, 3.5}, {7, 20.5});
    // The side branch leaves the trunk at (7, 14) and bends up to (17, 6), where the next straight
    // piece carries it on to its arrow tip.
    d.primary.moveTo(7, 14);
    d.primary.cubicTo(7, 10, 17, 11, 17, 6);
    line(d.primary, {17, 6}, {17, 3.5});
    d.primary.addPath(arrowHead({17, 3.5}, -90, 3.5));
    d.primary.addPath(arrowHead({7, 3.5}, -90, 3.5));
  } else if (name == QLatin1String("shippingbox")) {
    QPainterPath box;
    box.moveTo(12, 3);
    box.lineTo(20.5, 7.2);
    box.lineTo(20.5, 16.8);
    box.lineTo(12, 21);
    box.lineTo(3.5, 16.8);
    box.lineTo(3.5, 7.2);
    box.closeSubpath();
    d.secondary.addPath(box);
    d.primary.moveTo(3.5, 7.2);
    d.primary.lineTo(12, 11.4);
    d.primary.lineTo(20.5, 7.2);
    line(d.primary, {12, 11.4}, {12, 21});
    // The seam across the lid joins the middle of the back left edge to the middle of the front
    // right one: (12, 3) and (3.5, 7.2) average to about (7.8, 5.1).
    line(d.primary, {7.8, 5.1}, {16.2, 9.3});
  } else if (name == QLatin1String("archivebox")) {
    d.secondary.addRoundedRect(QRectF(3, 4, 18, 5), 1.5, 1.5);
    // The body is left open at the top, because the lid's lower edge at y = 9 already closes it.
    d.primary.moveTo(4.5, 9);
    d.primary.lineTo(4.5, 18.5);
    d.primary.quadTo(4.5, 20.5, 6.5, 20.5);
    d.primary.lineTo(17.5, 20.5);
    d.primary.quadTo(19.5, 20.5, 19.5, 18.5);
    d.primary.lineTo(19.5, 9);
    line(d.primary, {9.5, 13}, {14.5, 13});
  } else if (name == QLatin1String("hammer")) {
    d.primary.moveTo(4, 20);
    d.primary.lineTo(13, 11);
    QPainterPath head;
    head.moveTo(10, 5.5);
    head.lineTo(15, 3.5);
    head.lineTo(20.5, 9);
    head.lineTo(17.5, 12);
    head.lineTo(14.5, 9);
    head.lineTo(12.5, 9.5);
    head.closeSubpath();
    d.filled.addPath(head);
  } else if (name == QLatin1String("cpu")) {
    d.secondary.addRoundedRect(QRectF(5.5, 5.5, 13, 13), 2.5, 2.5);
    d.primary.addRoundedRect(QRectF(9, 9, 6, 6), 1, 1);
    // Three pins on each side of the square body, each 3 units long and ending on its edge at 5.5
    // or 18.5.
    for (double at : {9.0, 12.0, 15.0}) {
      line(d.primary, {at, 2.5}, {at, 5.5});
      line(d.primary, {at, 18.5}, {at, 21.5});
      line(d.primary, {2.5, at}, {5.5, at});
      line(d.primary, {18.5, at}, {21.5, at});
    }
  } else if (name == QLatin1String("clock.arrow.circlepath")) {
    // Starts at 200 degrees, lower left, and sweeps 330 degrees clockwise, which leaves a gap of
    // 30 degrees for the arrow.
    d.primary.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 200);
    d.primary.arcTo(QRectF(3.5, 3.5, 17, 17), 200, -330);
    // The tip sits on the arc's start: centre 12, radius 8.5 and 200 degrees give about (4.0,
    // 14.9). An angle of 70 is the tangent there, so the arrow points away from the arc into the
    // gap. Changing the arc's box or start angle means working out both values again.
    d.primary.addPath(arrowHead({4.0, 14.9}, 70, 3.2));
    d.secondary.moveTo(12, 7.5);
    d.secondary.lineTo(12, 12);
    d.secondary.lineTo(15, 14);
  } else if (name == QLatin1String("arrow.uturn.backward")) {
    d.primary.moveTo(5, 9);
    d.primary.lineTo(14.5, 9);
    d.primary.cubicTo(22, 9, 22, 19.5, 14.5, 19.5);
    d.primary.lineTo(9, 19.5);
    d.primary.addPath(arrowHead({5, 9}, 180, 4));
  } else if (name == QLatin1String("xmark")) {
    line(d.primary, {6, 6}, {18, 18});
    line(d.primary, {18, 6}, {6, 18});
  } else if (name == QLatin1String("xmark.circle.fill")) {
    d.filled.addEllipse(QPointF(12, 12), 10, 10);
    line(d.cutout, {8.5, 8.5}, {15.5, 15.5});
    line(d.cutout, {15.5, 8.5}, {8.5, 15.5});
  } else if (name == QLatin1String("exclamationmark.triangle")) {
    d.secondary.moveTo(12, 3);
    d.secondary.lineTo(22, 20.5);
    d.secondary.lineTo(2, 20.5);
    d.secondary.closeSubpath();
    line(d.primary, {12, 9}, {12, 14});
    d.filled.addEllipse(QPointF(12, 17.4), 1.25, 1.25);
  } else if (name == QLatin1String("info.circle")) {
    d.secondary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    line(d.primary, {12, 11}, {12, 17});
    d.filled.addEllipse(QPointF(12, 7.6), 1.25, 1.25);
  } else if (name == QLatin1String("checkmark.circle")) {
    d.secondary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    d.primary.moveTo(7.5, 12.5);
    d.primary.lineTo(10.5, 15.5);
    d.primary.lineTo(16.5, 8.5);
  } else if (name == QLatin1String("arrow.clockwise")) {
    // The arc starts at 60 degrees and sweeps 300 clockwise to 120, so the opening is the 60
    // degrees at the top of the ring.
    d.primary.arcMoveTo(QRectF(4, 4, 16, 16), 60);
    d.primary.arcTo(QRectF(4, 4, 16, 16), 60, -300);
    d.primary.addPath(arrowHead(QPointF(16, 5.1), 30, 5));
  } else if (name == QLatin1String("magnifyingglass")) {
    d.primary.addEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
    // The handle starts just outside the lens: on the diagonal, the rim lies at 10.5 + 6.5 ×
    // 0.707, about 15.1.
    line(d.primary, {15.3, 15.3}, {20.5, 20.5});
  } else if (name == QLatin1String("arrow.up.forward.square")) {
    d.secondary.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 4, 4);
    line(d.primary, {9, 15}, {15.5, 8.5});
    d.primary.moveTo(10, 8.5);
    d.primary.lineTo(15.5, 8.5);
    d.primary.lineTo(15.5, 14);
  } else if (name == QLatin1String("tray")) {
    d.primary.moveTo(3, 13);
    d.primary.lineTo(8, 13);
    d.primary.lineTo(9.5, 16);
    d.primary.lineTo(14.5, 16);
    d.primary.lineTo(16, 13);
    d.primary.lineTo(21, 13);
    // The box behind the inlet. Its closing edge and the primary strokes share the corners (3, 13)
    // and (21, 13), so the two layers meet there.
    d.secondary.moveTo(3, 13);
    d.secondary.lineTo(6, 5);
    d.secondary.lineTo(18, 5);
    d.secondary.lineTo(21, 13);
    d.secondary.lineTo(21, 19);
    d.secondary.lineTo(3, 19);
    d.secondary.closeSubpath();
  } else if (name == QLatin1String("folder")) {
    d.primary.moveTo(3, 7);
    d.primary.lineTo(3, 18.5);
    d.primary.lineTo(21, 18.5);
    d.primary.lineTo(21, 8.5);
    d.primary.lineTo(11.5, 8.5);
    d.primary.lineTo(9.5, 5.5);
    d.primary.lineTo(3, 5.5);
    d.primary.closeSubpath();
  } else if (name == QLatin1String("bolt")) {
    d.primary.moveTo(13.5, 2.5);
    d.primary.lineTo(5, 13.5);
    d.primary.lineTo(11.5, 13.5);
    d.primary.lineTo(10.5, 21.5);
    d.primary.lineTo(19, 10.5);
    d.primary.lineTo(12.5, 10.5);
    d.primary.closeSubpath();
  } else if (name == QLatin1String("clock")) {
    d.secondary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    d.primary.moveTo(12, 6.5);
    d.primary.lineTo(12, 12);
    d.primary.lineTo(15.5, 14.5);
  } else if (name == QLatin1String("chevron.right")) {
    d.primary.moveTo(9, 5);
    d.primary.lineTo(16, 12);
    d.primary.lineTo(9, 19);
  } else if (name == QLatin1String("arrow.triangle.pull")) {
    // Two commits on a branch, and a change coming back from a third.
    d.secondary.addEllipse(QPointF(6, 5.5), 2.2, 2.2);
    d.secondary.addEllipse(QPointF(6, 18.5), 2.2, 2.2);
    d.secondary.addEllipse(QPointF(18, 18.5), 2.2, 2.2);
    // The trunk runs from rim to rim, not centre to centre: 5.5 + 2.2 is 7.7 and 18.5 - 2.2 is
    // 16.3. The rings are only stroked, so a longer line would show inside them.
    line(d.primary, {6, 7.7}, {6, 16.3});
    d.primary.moveTo(18, 16.3);
    d.primary.lineTo(18, 10);
    d.primary.quadTo(18, 6, 14, 6);
    d.primary.lineTo(11, 6);
    d.primary.addPath(arrowHead(QPointF(11, 6), 180, 3.5));
  } else if (name == QLatin1String("terminal")) {
    d.primary.moveTo(5, 7);
    d.primary.lineTo(10, 12);
    d.primary.lineTo(5, 17);
    d.primary.moveTo(12, 17.5);
    d.primary.lineTo(19, 17.5);
  } else if (name == QLatin1String("exclamationmark.circle")) {
    d.secondary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    d.primary.moveTo(12, 7);
    d.primary.lineTo(12, 13);
    d.filled.addEllipse(QPointF(12, 16.6), 1.25, 1.25);
  } else if (name == QLatin1String("clock.arrow.circlepath")) {
    d.secondary.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 200);
    d.secondary.arcTo(QRectF(3.5, 3.5, 17, 17), 200, -320);
    d.secondary.addPath(arrowHead(QPointF(4.2, 14.5), 250, 4));
    d.primary.moveTo(12, 7.5);
    d.primary.lineTo(12, 12);
    d.primary.lineTo(15, 14);
  } else if (name == QLatin1String("checkmark.shield")) {
    d.secondary.moveTo(12, 2.5);
    d.secondary.lineTo(19.5, 5.5);
    d.secondary.quadTo(19.5, 17, 12, 21.5);
    d.secondary.quadTo(4.5, 17, 4.5, 5.5);
    d.secondary.closeSubpath();
    d.primary.moveTo(8.5, 12);
    d.primary.lineTo(11, 14.5);
    d.primary.lineTo(15.5, 9.5);
  } else if (name == QLatin1String("internaldrive")) {
    d.secondary.addRoundedRect(QRectF(2.5, 7, 19, 10), 3, 3);
    d.filled.addEllipse(QPointF(17, 12), 1.25, 1.25);
    line(d.primary, {6, 12}, {12, 12});
  } else if (name == QLatin1String("point.3.connected.trianglepath.dotted")) {
    // Three nodes joined by dotted paths.
    const QPointF nodes[] = {{12, 4.5}, {4.5, 18.5}, {19.5, 18.5}};
    for (int index = 0; index < 3; ++index) {
      // The remainder leads the last node back to the first, which closes the triangle.
      const QPointF from = nodes[index], to = nodes[(index + 1) % 3];
      // Places dots at 0.3, 0.5 and 0.7 of the way. The limit of 0.75 lies between the last wanted
      // step and the next, 0.9, so rounding in the repeated addition can't change the count. The
      // dots also stay clear of the nodes; overlapping shapes in one path would leave holes under
      // Qt's default odd-even fill.
      for (double t = 0.3; t < 0.75; t += 0.2) d.filled.addEllipse(from + (to - from) * t, 0.9, 0.9);
    }
    for (const QPointF& node : nodes) d.filled.addEllipse(node, 2.6, 2.6);
  } else if (name == QLatin1String("checklist")) {
    for (const double y : {6.5, 12.0, 17.5}) {
      // Each tick is placed relative to its row: it starts on the row's centre line, dips 1.6
      // below it and ends 1.6 above, so the row positions are the only values to change.
      d.primary.moveTo(3.5, y);
      d.primary.lineTo(5.2, y + 1.6);
      d.primary.lineTo(8.2, y - 1.6);
      line(d.secondary, {11.5, y}, {20.5, y});
    }
  } else if (name == QLatin1String("externaldrive")) {
    d.secondary.addRoundedRect(QRectF(2.5, 7, 19, 10), 3, 3);
    d.filled.addEllipse(QPointF(17, 12), 1.25, 1.25);
    line(d.primary, {6, 12}, {12, 12});
  } else if (name == QLatin1String("sparkles")) {
    QPainterPath star;
    // A four-pointed star around (10, 10). The control points lie only half a unit from that
    // centre, which pulls each side inwards and leaves thin points.
    star.moveTo(10, 3);
    star.quadTo(10.5, 9.5, 17, 10);
    star.quadTo(10.5, 10.5, 10, 17);
    star.quadTo(9.5, 10.5, 3, 10);
    star.quadTo(9.5, 9.5, 10, 3);
    d.filled.addPath(star);
    d.filled.addEllipse(QPointF(18, 18), 2, 2);
  } else if (name == QLatin1String("gearshape")) {
    // Eight square teeth on a ring, a hole in the middle.
    QPainterPath teeth;
    for (int tooth = 0; tooth < 8; ++tooth) {
      QTransform turn;
      // The turn applies to the tooth first and the shift second, although they are written the
      // other way round. So the tooth can be defined around the origin and still circle the centre
      // (12, 12).
      turn.translate(12, 12);
      turn.rotate(tooth * 45.0);
      QPainterPath one;
      // The tooth reaches from 6 to 10 units out and so overlaps the ring of radius 7 by one unit,
      // which lets the union below join them without a gap.
      one.addRect(QRectF(-1.8, -10, 3.6, 4));
      teeth.addPath(turn.map(one));
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 7, 7);
    // The union leaves a single outer outline. Merely adding the teeth to the ring would also
    // stroke the edges that lie inside the wheel.
    d.primary = ring.united(teeth);
    d.secondary.addEllipse(QPointF(12, 12), 2.8, 2.8);
  } else if (name == QLatin1String("xmark.octagon.fill")) {
    QPainterPath octagon;
    for (int corner = 0; corner < 8; ++corner) {
      // Starting at 22.5 degrees instead of 0 puts flat sides at the top, bottom, left and right.
      // The first corner lands near (21.7, 16.0).
      const double a = (22.5 + 45 * corner) * std::numbers::pi / 180;
      const QPointF point(12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a));
      // The first corner must open the path with a move; a lineTo there would start from the
      // path's default position at the origin.
      corner == 0 ? octagon.moveTo(point) : octagon.lineTo(point);
    }
    octagon.closeSubpath();
    d.filled.addPath(octagon);
    line(d.cutout, {8.7, 8.7}, {15.3, 15.3});
    line(d.cutout, {15.3, 8.7}, {8.7, 15.3});
  } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
    QPainterPath triangle;
    triangle.moveTo(12, 2.5);
    triangle.lineTo(22.5, 20.5);
    triangle.lineTo(1.5, 20.5);
    triangle.closeSubpath();
    d.filled.addPath(triangle);
    line(d.cutout, {12, 9}, {12, 13.5});
    line(d.cutout, {12, 17.2}, {12, 17.3});
  } else if (name == QLatin1String("info.circle.fill")) {
    d.filled.addEllipse(QPointF(12, 12), 10, 10);
    line(d.cutout, {12, 11}, {12, 16.5});
    line(d.cutout, {12, 7.5}, {12, 7.6});
  } else if (name == QLatin1String("checkmark.seal.fill")) {
    QPainterPath seal;
    for (int point = 0; point < 24; ++point) {
      const double a = point * std::numbers::pi / 12;
      // Radii alternate every 15 degrees, which gives twelve tips at 10.5 and twelve notches at 9.
      // Point 0 is (22.5, 12) and point 1 is about (20.7, 14.3). The number of points must stay
      // even, or two tips would meet where the path closes.
      const double radius = point % 2 ? 9 : 10.5;
      const QPointF at(12 + radius * std::cos(a), 12 + radius * std::sin(a));
      point == 0 ? seal.moveTo(at) : seal.lineTo(at);
    }
    seal.closeSubpath();
    d.filled.addPath(seal);
    d.cutout.moveTo(8, 12.3);
    d.cutout.lineTo(10.8, 15);
    d.cutout.lineTo(16, 9);
  } else if (name == QLatin1String("circle.fill")) {
    d.filled.addEllipse(QPointF(12, 12), 8, 8);
  } else if (name == QLatin1String("arrow.up.right")) {
    line(d.primary, {6.5, 17.5}, {17, 7});
    d.primary.moveTo(8.5, 7);
    d.primary.lineTo(17, 7);
    d.primary.lineTo(17, 15.5);
  } else if (name == QLatin1String("doc.on.doc")) {
    d.secondary.addRoundedRect(QRectF(4, 3, 11, 14), 2.5, 2.5);
    // Neither sheet is filled, so the edges of the one behind stay visible through the front one.
    d.primary.addRoundedRect(QRectF(9, 7.5, 11, 14), 2.5, 2.5);
  } else if (name == QLatin1String("doc.text")) {
    d.secondary.addRoundedRect(QRectF(5, 2.5, 14, 19), 3, 3);
    line(d.primary, {8.5, 8.5}, {15.5, 8.5});
    line(d.primary, {8.5, 12}, {15.5, 12});
    line(d.primary, {8.5, 15.5}, {13, 15.5});
  } else if (name == QLatin1String("wand.and.stars")) {
    line(d.primary, {4, 20}, {14.5, 9.5});
    QPainterPath star;
    star.moveTo(17, 2.5);
    star.quadTo(17.3, 6.7, 21.5, 7);
    star.quadTo(17.3, 7.3, 17, 11.5);
    star.quadTo(16.7, 7.3, 12.5, 7);
    star.quadTo(16.7, 6.7, 17, 2.5);
    d.filled.addPath(star);
    d.filled.addEllipse(QPointF(7, 5), 1.3, 1.3);
    d.filled.addEllipse(QPointF(19.5, 16), 1.3, 1.3);
  } else if (name == QLatin1String("folder.badge.plus")) {
    // The outline stays open from (14, 18.5) round to (21, 12), which leaves the lower right
    // corner free for the plus centred on (18.5, 17.5).
    d.secondary.moveTo(14, 18.5);
    d.secondary.lineTo(3, 18.5);
    d.secondary.lineTo(3, 5.5);
    d.secondary.lineTo(9.5, 5.5);
    d.secondary.lineTo(11.5, 8.5);
    d.secondary.lineTo(21, 8.5);
    d.secondary.lineTo(21, 12);
    line(d.primary, {18.5, 13.5}, {18.5, 21.5});
    line(d.primary, {14.5, 17.5}, {22.5, 17.5});
  } else if (name == QLatin1String("stop.circle")) {
    d.secondary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    d.filled.addRoundedRect(QRectF(8.5, 8.5, 7, 7), 1.2, 1.2);
  } else if (name == QLatin1String("lock")) {
    d.secondary.addRoundedRect(QRectF(5, 10.5, 14, 10.5), 2.2, 2.2);
    // The keyhole, a short stroke in the middle of the unfilled body.
    line(d.primary, {12, 14.5}, {12, 17});
    d.primary.moveTo(8, 10.5);
    d.primary.lineTo(8, 7.5);
    d.primary.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    d.primary.lineTo(16, 10.5);
  } else if (name == QLatin1String("bell")) {
    d.primary.moveTo(4, 17);
    d.primary.lineTo(20, 17);
    // Starts a second stroke on the base line at y = 17, so the dome begins and ends slightly
    // inside the base's ends: at 5.5 and 18.5 instead of 4 and 20.
    d.primary.moveTo(5.5, 17);
    d.primary.cubicTo(7, 15, 6.5, 13, 6.5, 10.5);
    d.primary.cubicTo(6.5, 7, 9, 4.5, 12, 4.5);
    d.primary.cubicTo(15, 4.5, 17.5, 7, 17.5, 10.5);
    d.primary.cubicTo(17.5, 13, 17, 15, 18.5, 17);
    d.secondary.moveTo(10, 19.5);
    d.secondary.quadTo(12, 21.5, 14, 19.5);
  } else if (name == QLatin1String("checkmark.shield.fill")) {
    d.filled.addPath(shieldOutline());
    d.cutout.moveTo(8.5, 12);
    d.cutout.lineTo(11, 14.5);
    d.cutout.lineTo(15.5, 9);
  } else if (name == QLatin1String("doc.questionmark")) {
    d.secondary.addRoundedRect(QRectF(5, 2.5, 14, 19), 3, 3);
    d.primary.moveTo(9.6, 9.6);
    d.primary.cubicTo(9.6, 6.2, 14.4, 6.2, 14.4, 9.4);
    d.primary.cubicTo(14.4, 11.6, 12, 11.6, 12, 13.8);
    d.filled.addEllipse(QPointF(12, 17.2), 1.25, 1.25);
  } else if (name == QLatin1String("list.bullet.rectangle")) {
    d.secondary.addRoundedRect(QRectF(2.5, 4, 19, 16), 3, 3);
    for (const double y : {8.5, 12.0, 15.5}) {
      d.filled.addEllipse(QPointF(7, y), 1.1, 1.1);
      line(d.primary, {10, y}, {17.5, y});
    }
  } else if (name == QLatin1String("puzzlepiece.extension")) {
    // A piece with a knob on its top and its right side.
    d.primary.moveTo(4, 8);
    d.primary.lineTo(9.25, 8);
    // The top knob is a half circle around (11.5, 8) with radius 2.25. It starts where the line
    // ends, at 9.25, and comes back to the edge at 13.75.
    d.primary.arcTo(QRectF(9.25, 5.75, 4.5, 4.5), 180, -180);
    d.primary.lineTo(18, 8);
    d.primary.lineTo(18, 11.75);
    // The same knob turned to the right edge: from 90 degrees, at (18, 11.75), clockwise through
    // (20.25, 14) to (18, 16.25).
    d.primary.arcTo(QRectF(15.75, 11.75, 4.5, 4.5), 90, -180);
    d.primary.lineTo(18, 20);
    d.primary.lineTo(4, 20);
    d.primary.closeSubpath();
  } else if (name == QLatin1String("folder.fill")) {
    d.filled.moveTo(3, 6.5);
    d.filled.quadTo(3, 5, 4.5, 5);
    d.filled.lineTo(9.5, 5);
    d.filled.lineTo(11.5, 8);
    d.filled.lineTo(19.5, 8);
    d.filled.quadTo(21, 8, 21, 9.5);
    d.filled.lineTo(21, 17.5);
    d.filled.quadTo(21, 19, 19.5, 19);
    d.filled.lineTo(4.5, 19);
    d.filled.quadTo(3, 19, 3, 17.5);
    d.filled.closeSubpath();
  } else if (name == QLatin1String("chevron.left")) {
    d.primary.moveTo(15, 5);
    d.primary.lineTo(8, 12);
    d.primary.lineTo(15, 19);
  } else if (name == QLatin1String("server.rack")) {
    d.secondary.addRoundedRect(QRectF(3.5, 4, 17, 7), 2, 2);
    d.secondary.addRoundedRect(QRectF(3.5, 13, 17, 7), 2, 2);
    d.filled.addEllipse(QPointF(7.5, 7.5), 1.2, 1.2);
    d.filled.addEllipse(QPointF(7.5, 16.5), 1.2, 1.2);
    line(d.primary, {11.5, 7.5}, {17, 7.5});
    line(d.primary, {11.5, 16.5}, {17, 16.5});
  } else if (name == QLatin1String("chart.bar.fill")) {
    // All three bars stand on y = 20.5, so top plus height must keep that sum: 13 + 7.5, 8 + 12.5
    // and 3.5 + 17.
    d.filled.addRoundedRect(QRectF(3.5, 13, 4.5, 7.5), 1.2, 1.2);
    d.filled.addRoundedRect(QRectF(9.75, 8, 4.5, 12.5), 1.2, 1.2);
    d.filled.addRoundedRect(QRectF(16, 3.5, 4.5, 17), 1.2, 1.2);
  } else if (name == QLatin1String("link")) {
    // A corner radius of 3 on a height of 6 makes each link a pill. The two overlap by one unit,
    // from 11.5 to 12.5.
    d.primary.addRoundedRect(QRectF(2.5, 9, 10, 6), 3, 3);
    d.primary.addRoundedRect(QRectF(11.5, 9, 10, 6), 3, 3);
  } else if (name == QLatin1String("person") || name == QLatin1String("person.2") ||
             name == QLatin1String("person.badge.key.fill")) {
    // The three names share this head and shoulders, and the tests below add what sets two of them
    // apart. A further variant must be named in the outer condition as well, or it never gets
    // here.
    d.primary.addEllipse(QPointF(10, 8), 3.5, 3.5);
    d.primary.moveTo(3.5, 20);
    d.primary.cubicTo(3.5, 15, 6.5, 13.5, 10, 13.5);
    d.primary.cubicTo(13.5, 13.5, 16.5, 15, 16.5, 20);
    if (name == QLatin1String("person.2")) {
      d.secondary.addEllipse(QPointF(17, 7.5), 2.8, 2.8);
      d.secondary.moveTo(18, 13);
      d.secondary.cubicTo(20.5, 13.5, 21.5, 15.5, 21.5, 19);
    } else if (name == QLatin1String("person.badge.key.fill")) {
      d.filled.addEllipse(QPointF(18.5, 14.5), 2.5, 2.5);
      // The badge is a key: the filled disc is its bow, this line its shaft, and the short line
      // after it the single tooth.
      line(d.primary, {18.5, 17}, {18.5, 21.5});
      line(d.primary, {18.5, 20}, {20.5, 20});
    }
  } else if (name == QLatin1String("text.book.closed")) {
    d.primary.addRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
    line(d.secondary, {8, 3}, {8, 21});
    line(d.primary, {11, 8}, {16, 8});
    line(d.primary, {11, 11.5}, {16, 11.5});
  } else if (name == QLatin1String("stethoscope")) {
    d.primary.moveTo(6, 3.5);
    d.primary.lineTo(6, 9);
    d.primary.cubicTo(6, 12.5, 8, 14, 10, 14);
    d.primary.cubicTo(12, 14, 14, 12.5, 14, 9);
    d.primary.lineTo(14, 3.5);
    // Starts the tube anew at the bottom of the U, since the previous stroke ended at the top of
    // the right arm.
    d.primary.moveTo(10, 14);
    d.primary.lineTo(10, 16.5);
    d.primary.cubicTo(10, 19.5, 12, 20.5, 14.5, 20.5);
    d.primary.cubicTo(17, 20.5, 18.5, 19, 18.5, 16);
    d.secondary.addEllipse(QPointF(18.5, 13.5), 2.3, 2.3);
  } else if (name == QLatin1String("globe")) {
    d.primary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    // The narrow ellipse has the sphere's full height, so it touches the outline at both poles and
    // reads as a meridian.
    d.secondary.addEllipse(QPointF(12, 12), 4, 9.5);
    line(d.secondary, {2.5, 12}, {21.5, 12});
  } else if (name == QLatin1String("bolt.horizontal")) {
    d.primary.moveTo(2.5, 12);
    d.primary.lineTo(8, 8);
    d.primary.lineTo(12, 14);
    d.primary.lineTo(16, 10);
    d.primary.lineTo(21.5, 12);
  } else if (name == QLatin1String("square.and.arrow.up.on.square")) {
    d.secondary.addRoundedRect(QRectF(3, 8, 12, 13), 2, 2);
    // Only the part of the back square that shows beyond the front one is drawn; as nothing here
    // is filled, a complete outline would run through the front square.
    d.primary.moveTo(15, 5);
    d.primary.lineTo(21, 5);
    d.primary.lineTo(21, 17);
    d.primary.lineTo(18, 17);
    line(d.primary, {12, 15}, {12, 3});
    d.primary.addPath(arrowHead(QPointF(12, 2.5), 270, 3.5));
  } else if (name == QLatin1String("questionmark.circle")) {
    d.secondary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    d.primary.moveTo(9.3, 9.5);
    d.primary.cubicTo(9.3, 6, 14.7, 6, 14.7, 9.3);
    d.primary.cubicTo(14.7, 11.5, 12, 11.5, 12, 14);
    d.filled.addEllipse(QPointF(12, 17), 1.2, 1.2);
  } else {
    // Taken by a name that matches nothing above, an empty one included. The ring has radius 6,
    // smaller than those of the circled symbols.
    d.secondary.addEllipse(QPointF(12, 12), 6, 6);
  }
  return d;
}

// Lets a QIcon draw the symbol as vectors on demand. It keeps only the name, the token and the
// weight, and resolves the colour in paint, so a later change of the token's colour shows at the
// next paint without building a new icon.
class SymbolIconEngine final : public QIconEngine {
 public:
  SymbolIconEngine(QString name, const StudioToken& token, StudioWeight weight)
      : name_(std::move(name)), token_(token), weight_(weight) {}
  // Mode and state are ignored, so a disabled or selected icon gets the same drawing as a normal
  // one.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    paintSymbol(*painter, name_, rect, Studio::color(token_), weight_);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap result(size);
    // A new pixmap's contents are undefined until filled, and the symbol covers only part of it.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return result;
  }
  // Qt calls this when an icon's copy needs an engine of its own, and the caller owns the result.
  // The clone refers to the same token.
  QIconEngine* clone() const override { return new SymbolIconEngine(name_, token_, weight_); }

 private:
  QString name_;
  // A reference, not a copy: the token must outlive the icon and every clone made from it.
  const StudioToken& token_;
  StudioWeight weight_;
};

}  // namespace

// Kept by hand next to the branches of the drawing function, with nothing tying the two together.
// Painting never consults this list, so a name left out here is still drawn.
QStringList knownSymbols() {
  return {// The disk screens' categories, lock and cleanup marks.
          QStringLiteral("checkmark.circle.fill"), QStringLiteral("minus.circle.fill"),
          QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("stop.circle.fill"),
          QStringLiteral("circle.dashed"), QStringLiteral("lock.fill"), QStringLiteral("arrow.triangle.branch"),
          QStringLiteral("shippingbox"), QStringLiteral("archivebox"), QStringLiteral("hammer"), QStringLiteral("cpu"),
          QStringLiteral("clock.arrow.circlepath"), QStringLiteral("arrow.uturn.backward"), QStringLiteral("checkmark"),
          QStringLiteral("checkmark.circle"), QStringLiteral("xmark"), QStringLiteral("xmark.circle.fill"),
          QStringLiteral("exclamationmark.triangle"), QStringLiteral("info.circle"), QStringLiteral("arrow.clockwise"),
          QStringLiteral("magnifyingglass"), QStringLiteral("arrow.up.forward.square"), QStringLiteral("tray"),
          QStringLiteral("folder"), QStringLiteral("bolt"), QStringLiteral("clock"), QStringLiteral("externaldrive"),
          QStringLiteral("sparkles"),
          // The config screens' severities and actions.
          QStringLiteral("xmark.octagon.fill"), QStringLiteral("exclamationmark.triangle.fill"),
          QStringLiteral("info.circle.fill"), QStringLiteral("checkmark.seal.fill"), QStringLiteral("circle.fill"),
          QStringLiteral("arrow.up.right"), QStringLiteral("doc.on.doc"), QStringLiteral("doc.text"),
          QStringLiteral("wand.and.stars"),
          // The settings cards and port chips.
          QStringLiteral("folder.badge.plus"), QStringLiteral("stop.circle"), QStringLiteral("lock"),
          QStringLiteral("lock.shield"), QStringLiteral("gearshape"), QStringLiteral("bell"),
          QStringLiteral("checkmark.shield.fill"), QStringLiteral("checkmark.shield"),
          // The rows' leading marks and links.
          QStringLiteral("chevron.right"), QStringLiteral("terminal"), QStringLiteral("exclamationmark.circle"),
          QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("checklist"),
          // The kinds of the config files list.
          QStringLiteral("doc.questionmark"), QStringLiteral("list.bullet.rectangle"),
          QStringLiteral("puzzlepiece.extension"),
          // The worktrees screen's pull requests.
          QStringLiteral("arrow.triangle.pull"),
          // The projects screen and a project's page.
          QStringLiteral("folder.fill"), QStringLiteral("chevron.left"), QStringLiteral("server.rack"),
          QStringLiteral("chart.bar.fill"), QStringLiteral("internaldrive"),
          // The inventory.
          QStringLiteral("link"), QStringLiteral("person"), QStringLiteral("person.2"),
          QStringLiteral("person.badge.key.fill"), QStringLiteral("text.book.closed"), QStringLiteral("stethoscope"),
          QStringLiteral("globe"), QStringLiteral("bolt.horizontal"), QStringLiteral("square.and.arrow.up.on.square"),
          QStringLiteral("questionmark.circle")};
}

// Fits the largest square into the middle of the box and draws in 24-unit coordinates. A box of 40
// by 16 gives a side of 16, an origin 12 to the right of the box's left edge and a scale of 2/3.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, StudioWeight weight) {
  const Drawing d = drawing(name);
  const double side = std::min(box.width(), box.height());
  // Paired with the restore at the end, so the caller's transform, pen, brush and render hints
  // come back unchanged.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The shift must come before the scale, because it is measured in the caller's units.
  painter.translate(box.center() - QPointF(side / 2, side / 2));
  painter.scale(side / 24, side / 24);
  // In design units, since the pen is scaled along with the painter. Medium gives 2.16 units,
  // which is 1.44 pixels at a side of 16.
  const double width = 24 * strokeShare(weight);
  QColor lighter = color;
  // Multiplying keeps the ratio for a colour that is already translucent: an alpha of 0.8 becomes
  // 0.44.
  lighter.setAlphaF(color.alphaF() * 0.55f);
  const auto stroke = [&](const QPainterPath& path, const QColor& c) {
    if (path.isEmpty()) return;
    painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  };
  // The lighter layer goes first, so full strokes cover it where they cross.
  stroke(d.secondary, lighter);
  stroke(d.primary, color);
  // A copy, because the drawing is const and the cutout has to be subtracted from it.
  QPainterPath filled = d.filled;
  if (!d.cutout.isEmpty()) {
    // Cut out of the shape, so whatever lies behind shows through.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    // createStroke turns the centre lines into an area as wide as the symbol's other strokes,
    // which subtracted can then take away.
    filled = filled.subtracted(stroker.createStroke(d.cutout));
  }
  if (!filled.isEmpty()) painter.fillPath(filled, color);
  painter.restore();
}

// The QIcon takes ownership of the engine. The token is kept by reference, so don't pass a
// temporary.
QIcon symbolIcon(const QString& name, const StudioToken& token, StudioWeight weight) {
  return QIcon(new SymbolIconEngine(name, token, weight));
}

}  // namespace lanternwick
