/*
 * Sets a tile, a text column and the caller's buttons in one row, and paints the card behind them.
 * The layout decides all positions, so painting needs only the widget's rectangle. The tone acts
 * twice: it is passed to the tile, and washed() turns it into the choice of wash and border.
 */
#include "Lanternwick/DesignSystem/StudioBanner.hpp"

#include "Lanternwick/DesignSystem/CastShadow.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

constexpr double radius = 16;

}  // namespace

StudioBanner::StudioBanner(const QString& systemImage, const QString& title, const QString& message, StudioTone tone,
                           QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), tone_(tone), tile_(new IconTile(systemImage, tone, 44)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 18, 18, 18);
  row->setSpacing(16);
  // The tile was made without a parent; adding it to the row makes it the banner's child. The same
  // goes for the actions below.
  row->addWidget(tile_, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  column->addWidget(new StudioText(title, Studio::font(15, StudioWeight::semibold), Studio::ink));
  message_ = new StudioText(message, Studio::font(13, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap);
  column->addWidget(message_);
  // The stretch of 1 gives spare width to the text, which keeps the buttons at the right.
  row->addLayout(column, 1);
  row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  for (QWidget* action : actions) buttons->addWidget(action, 0, Qt::AlignVCenter);
  row->addLayout(buttons);
  new CastShadow(this, radius, 0.6, 18, QPointF(0, 10));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(title);
  setAccessibleDescription(message);
}

QColor StudioBanner::borderColor() const {
  return washed() ? Studio::color(Studio::accent, 0.26) : Studio::color(Studio::line);
}

void StudioBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF face(rect());
  fillShape(painter, face, radius, Studio::color(Studio::surface));
  // The wash runs level from left to right and ends at 0.6 of the width: on a card 500 wide it is
  // gone by 300. Its clear end is the same colour at alpha 0.
  if (washed()) {
    QLinearGradient wash(face.left(), face.center().y(), face.right(), face.center().y());
    wash.setColorAt(0, Studio::color(Studio::accentWash));
    QColor clear = Studio::color(Studio::accentWash);
    clear.setAlpha(0);
    wash.setColorAt(0.6, clear);
    wash.setColorAt(1, clear);
    painter.fillPath(roundedShape(face, radius), wash);
  }
  // The border comes last so that neither the surface nor the wash covers it.
  innerBorder(painter, face, radius, 1, borderColor());
}

}  // namespace lanternwick
