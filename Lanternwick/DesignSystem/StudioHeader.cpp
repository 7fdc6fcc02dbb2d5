#include "Lanternwick/DesignSystem/StudioHeader.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lanternwick {
namespace {

constexpr int actionSpacing = 8;
constexpr double titleSpacing = 3;

QFont titleFont() {
  QFont font = Studio::font(24, StudioWeight::semibold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  return font;
}
QFont subtitleFont() { return Studio::font(12, StudioWeight::regular); }

}  // namespace

QRect studioColumnRect(const QRect& area) {
  const int width = std::min(area.width(), StudioHeader::columnWidth);
  const int left = area.left() + (area.width() - width) / 2;
  return QRect(left + StudioHeader::margin, area.top(), std::max(0, width - 2 * StudioHeader::margin), area.height());
}

QSize preferredSize(const QWidget& widget) {
  QSize size = widget.sizeHint();
  if (!size.isValid()) size = widget.minimumSize();
  return size.expandedTo(widget.minimumSize()).boundedTo(widget.maximumSize());
}

StudioHeader::StudioHeader(const QString& title, const QString& subtitle, QWidget* center, QList<QWidget*> actions,
                           QWidget* parent)
    : WindowDragArea(parent), title_(title), subtitle_(subtitle), center_(center), actions_(std::move(actions)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(title);
  // The subtitle is painted, so a screen reader hears it as the description.
  setAccessibleDescription(subtitle);
  for (QWidget* action : actions_) action->setParent(this);
  // The centre piece is laid over the row, so it is raised above the actions.
  if (center_) {
    center_->setParent(this);
    center_->raise();
  }
}

void StudioHeader::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  setAccessibleName(title);
  update();
}

void StudioHeader::setSubtitle(const QString& subtitle) {
  subtitle_ = subtitle;
  setAccessibleDescription(subtitle);
  update();
}

QSize StudioHeader::sizeHint() const { return {columnWidth, height}; }
QSize StudioHeader::minimumSizeHint() const { return {2 * margin, height}; }

QRect StudioHeader::contentRect() const { return studioColumnRect(rect()); }

QRectF StudioHeader::titleRect() const {
  const QFontMetricsF title(titleFont()), subtitle(subtitleFont());
  const double block = title.height() + titleSpacing + subtitle.height();
  const QRect content = contentRect();
  return QRectF(content.left(), (height - block) / 2, content.width(), title.height());
}

QRectF StudioHeader::subtitleRect() const {
  const QRectF title = titleRect();
  return QRectF(title.left(), title.bottom() + titleSpacing, title.width(), QFontMetricsF(subtitleFont()).height());
}

void StudioHeader::resizeEvent(QResizeEvent* event) {
  const QRect content = contentRect();
  int right = content.right() + 1;
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    QWidget* action = *it;
    const QSize size = preferredSize(*action);
    right -= size.width();
    action->setGeometry(right, (height - size.height()) / 2, size.width(), size.height());
    right -= actionSpacing;
  }
  if (center_) {
    const QSize size = preferredSize(*center_);
    center_->setGeometry(content.left() + (content.width() - size.width()) / 2, (height - size.height()) / 2, size.width(),
                         size.height());
  }
  WindowDragArea::resizeEvent(event);
}

void StudioHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(titleFont());
  painter.setPen(Studio::color(Studio::ink));
  painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, title_);
  painter.setFont(subtitleFont());
  painter.setPen(Studio::color(Studio::ink3));
  // An empty subtitle still takes its line, so every header is as tall.
  painter.drawText(subtitleRect(), Qt::AlignLeft | Qt::AlignVCenter, subtitle_.isEmpty() ? QStringLiteral(" ") : subtitle_);

  const QRect content = contentRect();
  QLinearGradient hairline(content.left(), 0, content.right() + 1, 0);
  hairline.setColorAt(0, Studio::color(Studio::lineStrong));
  hairline.setColorAt(0.5, Studio::color(Studio::line));
  QColor clear = Studio::color(Studio::line);
  clear.setAlpha(0);  // fades in the line's own colour, not towards black
  hairline.setColorAt(1, clear);
  painter.fillRect(QRect(content.left(), height - 1, content.width(), 1), hairline);
}

}  // namespace lanternwick
