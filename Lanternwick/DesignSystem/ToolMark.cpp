/*
 * Paints a tool's mark at one of three fixed sizes, on a rounded tile for the two larger ones. The
 * tool's identifier selects either an SVG resource or one of two symbols drawn by hand. Artwork
 * marked as a template serves only as a shape and is filled with the ink colour; the rest keeps
 * its own colours. Look and colours are worked out again at each paint.
 */
#include "Lanternwick/DesignSystem/ToolMark.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <utility>

namespace lanternwick {
namespace {

void drawBranch(QPainter& painter, const QRectF& box, const QColor& colour) {
  const double s = box.width() / 24.0;
  QPen pen(colour, 2.0 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Maps a point of the 24-unit square into the box; scaling by width alone assumes a square box.
  const auto p = [&](double x, double y) {
    return box.topLeft() + QPointF(x * s, y * s);
  };
  painter.drawLine(p(7, 7), p(7, 17));
  QPainterPath branch(p(17, 7));
  // Ends on the trunk at (7, 16), so the branch flows into it above the lower circle.
  branch.cubicTo(p(17, 12), p(7, 11), p(7, 16));
  painter.drawPath(branch);
  for (const QPointF centre : {p(7, 4.5), p(7, 19.5), p(17, 4.5)}) {
    painter.drawEllipse(centre, 2.3 * s, 2.3 * s);
  }
}

void drawTerminal(QPainter& painter, const QRectF& box, const QColor& colour) {
  const double s = box.width() / 24.0;
  QPen pen(colour, 1.8 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const auto p = [&](double x, double y) {
    return box.topLeft() + QPointF(x * s, y * s);
  };
  painter.drawRoundedRect(QRectF(p(2.5, 4), p(21.5, 20)), 3 * s, 3 * s);
  painter.drawPolyline(QList<QPointF>{p(7, 9), p(10, 12), p(7, 15)});
  painter.drawLine(p(12, 15), p(17, 15));
}

}  // namespace

// Identifiers must match exactly. The third value of a look says whether the artwork is tinted,
// and an unknown tool gets the terminal symbol.
ToolMark::Look ToolMark::look(const QString& toolID) {
  static const std::array<std::pair<const char*, const char*>, 6> templates{{{"codex", "ToolCodex"},
                                                                             {"cursor", "ToolCursor"},
                                                                             {"gemini-cli", "ToolGemini"},
                                                                             {"antigravity", "ToolAntigravity"},
                                                                             {"devin", "ToolDevin"},
                                                                             {"opencode", "ToolOpenCode"}}};
  if (toolID == QLatin1String("claude-code") || toolID == QLatin1String("claude")) {
    return {Glyph::asset, QStringLiteral(":/ToolMarks/ToolClaude.svg"), false};
  }
  for (const auto& [id, asset] : templates) {
    if (toolID == QLatin1String(id)) return {Glyph::asset, QStringLiteral(":/ToolMarks/%1.svg").arg(asset), true};
  }
  if (toolID == QLatin1String("git")) return {Glyph::branchSymbol, {}, true};
  return {Glyph::terminalSymbol, {}, true};
}

double ToolMark::glyphSide(Size size) {
  switch (size) {
    case Size::small: return 13;
    case Size::medium: return 16;
    case Size::large: return 22;
  }
  return 13;
}

// Zero means no tile: the paint code tests for it, and the size hint then falls back to the
// glyph's side.
double ToolMark::tileSide(Size size) {
  switch (size) {
    case Size::small: return 0;
    case Size::medium: return 30;
    case Size::large: return 42;
  }
  return 0;
}

double ToolMark::tileRadius(Size size) { return size == Size::large ? 12.6 : size == Size::medium ? 9 : 0; }

ToolMark::ToolMark(const QString& toolID, Size size, QWidget* parent) : QWidget(parent), toolID_(toolID), size_(size) {
  // Clicks and hovers go to the widget beneath, so a mark inside a row doesn't block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
}

QSize ToolMark::sizeHint() const {
  // Takes the larger of tile and glyph: 42 for large, and 13 for small, which has no tile.
  const int side = static_cast<int>(std::ceil(std::max(tileSide(size_), glyphSide(size_))));
  return {side, side};
}

void ToolMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(QPointF(0, 0), QSizeF(size()));
  if (tileSide(size_) > 0) {
    fillShape(painter, bounds, tileRadius(size_), Studio::color(Studio::raised));
    innerBorder(painter, bounds, tileRadius(size_), 1, Studio::color(Studio::lineStrong));
  }
  const double side = glyphSide(size_);
  const QRectF glyph(bounds.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  const Look mark = look(toolID_);
  switch (mark.glyph) {
    case Glyph::branchSymbol: drawBranch(painter, glyph, Studio::color(Studio::ink2)); return;
    case Glyph::terminalSymbol: drawTerminal(painter, glyph, Studio::color(Studio::ink2)); return;
    case Glyph::asset: break;
  }
  QSvgRenderer renderer(mark.asset);
  // Artwork that can't be loaded leaves just the tile, or nothing at the small size.
  if (!renderer.isValid()) return;
  // Scaled to fit the square, keeping the artwork's aspect ratio.
  QSizeF artwork = renderer.defaultSize();
  artwork.scale(glyph.size(), Qt::KeepAspectRatio);
  const QRectF target(glyph.center() - QPointF(artwork.width() / 2, artwork.height() / 2), artwork);
  if (!mark.template_) {
    renderer.render(&painter, target);
    return;
  }
  const double scale = devicePixelRatioF();
  // The layer is made in device pixels to stay sharp: at a ratio of 2, a 16 by 16 target gets 32
  // by 32.
  QImage layer((target.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    // The inner block ends this painter before the layer is changed and drawn below.
    QPainter layerPainter(&layer);
    layerPainter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&layerPainter, QRectF(QPointF(0, 0), QSizeF(layer.size())));
    // SourceIn keeps the alpha already in the layer and replaces the colour, so the fill tints the
    // artwork and leaves its surroundings transparent.
    layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    layerPainter.fillRect(layer.rect(), Studio::color(Studio::ink));
  }
  // Tells Qt that the layer is dense, so 32 pixels at a ratio of 2 are drawn 16 units wide.
  layer.setDevicePixelRatio(scale);
  painter.drawImage(target.topLeft(), layer);
}

}  // namespace lanternwick
