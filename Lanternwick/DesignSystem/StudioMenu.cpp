/*
 * Paints a QMenu by hand while Qt keeps the item geometry, the active action and the input
 * handling. sizeHint widens the stock size to make room for a column of check marks; paintEvent
 * then fills the panel, draws its border and walks the actions, placing mark, icon and text from
 * left to right inside the rectangle Qt gives each item.
 */
#include "Lanternwick/DesignSystem/StudioMenu.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace lanternwick {
namespace {

constexpr int itemPadding = 10;
constexpr int markColumn = 18;
constexpr int narrowest = 160;

}  // namespace

StudioMenu::StudioMenu(QWidget* parent) : QMenu(parent) {
  setFont(Studio::font(13, StudioWeight::regular));
  setContentsMargins(4, 4, 4, 4);
}

QSize StudioMenu::sizeHint() const {
  const QSize stock = QMenu::sizeHint();
  // A stock width of 120 becomes 138 and is raised to 160; one of 200 becomes 218.
  return {std::max(stock.width() + markColumn, narrowest), stock.height()};
}

void StudioMenu::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRegion(event->region());
  painter.fillRect(rect(), Studio::over(Studio::color(Studio::raised), Studio::color(Studio::ground)));
  innerBorder(painter, QRectF(rect()), 0, 1, Studio::color(Studio::lineStrong));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font());
  // One checkable action indents all the items, so that checked and unchecked ones line up.
  const bool showsMarks = std::ranges::any_of(actions(), [](const QAction* action) { return action->isCheckable(); });
  for (QAction* action : actions()) {
    if (!action->isVisible()) continue;
    const QRect item = actionGeometry(action);
    if (item.isEmpty() || !event->rect().intersects(item)) continue;
    if (action->isSeparator()) {
      painter.fillRect(QRectF(item.left() + 4, item.center().y(), item.width() - 8, 1), Studio::color(Studio::line));
      continue;
    }
    const bool enabled = action->isEnabled();
    if (action == activeAction() && enabled) {
      fillShape(painter, QRectF(item).adjusted(2, 0, -2, 0), 5, Studio::color(Studio::ink, 0.09));
    }
    const QColor ink = Studio::color(enabled ? Studio::ink : Studio::ink3);
    double left = item.left() + itemPadding;
    if (showsMarks) {
      if (action->isChecked()) {
        paintSymbol(painter, QStringLiteral("checkmark"), QRectF(left, item.center().y() - 5.5, 11, 11), ink,
                    StudioWeight::semibold);
      }
      left += markColumn;
    }
    if (!action->icon().isNull()) {
      const QRect icon(qRound(left), item.center().y() - 7, 14, 14);
      action->icon().paint(&painter, icon, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
      left += 14 + 8;
    }
    painter.setPen(ink);
    // The text gets what the mark, the icon and the right padding leave over, and a longer label
    // ends in an ellipsis.
    const QRectF text(left, item.top(), item.right() - itemPadding - left, item.height());
    // Item texts are names from outside as often as not: shown as written.
    const QString label = action->text().split(QLatin1Char('\t')).first();
    // Only the part before a tab character is drawn: in a QMenu text the shortcut follows the tab.
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic,
        QFontMetrics(font()).elidedText(label, Qt::ElideRight, qRound(text.width()), Qt::TextHideMnemonic));
  }
}

}  // namespace lanternwick
