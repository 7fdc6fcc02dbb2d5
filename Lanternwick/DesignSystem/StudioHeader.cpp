#include "Lanternwick/DesignSystem/StudioHeader.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QEvent>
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
  for (QWidget* action : actions_) {
    action->setParent(this);
    action->installEventFilter(this);
  }
  // The centre piece is laid over the row, so it is raised above the actions.
  if (center_) {
    // The centre piece (the page's tabs) is named after the page.
    if (center_->accessibleName().isEmpty()) center_->setAccessibleName(title);
    center_->setParent(this);
    center_->raise();
    center_->installEventFilter(this);
  }
}

void StudioHeader::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  setAccessibleName(title);
  placePieces();
  update();
}

void StudioHeader::setSubtitle(const QString& subtitle) {
  if (subtitle == subtitle_) return;
  subtitle_ = subtitle;
  setAccessibleDescription(subtitle);
  placePieces();
  update();
}

QString StudioHeader::shownSubtitle() const {
  return QFontMetricsF(subtitleFont()).elidedText(subtitle_, Qt::ElideRight, subtitleRect().width());
}

double StudioHeader::textWidth() const {
  return std::max(QFontMetricsF(titleFont()).horizontalAdvance(title_),
                  QFontMetricsF(subtitleFont()).horizontalAdvance(subtitle_));
}

QSize StudioHeader::sizeHint() const { return {columnWidth, height}; }
QSize StudioHeader::minimumSizeHint() const { return {2 * margin, height}; }

QRect StudioHeader::contentRect() const { return studioColumnRect(rect()); }

QRectF StudioHeader::titleRect() const {
  const QFontMetricsF title(titleFont()), subtitle(subtitleFont());
  const double block = title.height() + titleSpacing + subtitle.height();
  const QRect content = contentRect();
  // Until the pieces are placed the text may take the whole column.
  const int room = textRoom_ < 0 ? content.width() : textRoom_;
  return QRectF(content.left(), (height - block) / 2, std::max(0, room), title.height());
}

QRectF StudioHeader::subtitleRect() const {
  const QRectF title = titleRect();
  return QRectF(title.left(), title.bottom() + titleSpacing, title.width(), QFontMetricsF(subtitleFont()).height());
}

void StudioHeader::resizeEvent(QResizeEvent* event) {
  placePieces();
  WindowDragArea::resizeEvent(event);
}

bool StudioHeader::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::ShowToParent:
    case QEvent::HideToParent: placePieces(); break;
    default: break;
  }
  return WindowDragArea::eventFilter(watched, event);
}

void StudioHeader::placePieces() {
  const QRect content = contentRect();
  int right = content.right() + 1;
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    QWidget* action = *it;
    const QSize size = preferredSize(*action);
    action->setGeometry(right - size.width(), (height - size.height()) / 2, size.width(), size.height());
    if (action->isHidden()) continue;
    right -= size.width() + actionSpacing;
  }
  int textEnd = right;
  if (center_ && !center_->isHidden()) {
    // Centred in the column, unless that would cover the title or the
    // subtitle and there is room for it between them and the actions: then
    // just after the text. With no such room it stays centred and the text
    // is cut before it.
    const QSize size = preferredSize(*center_);
    const int afterText = content.left() + static_cast<int>(std::ceil(textWidth())) + 2 * actionSpacing;
    int left = content.left() + (content.width() - size.width()) / 2;
    if (afterText > left && afterText + size.width() <= right) left = afterText;
    center_->setGeometry(left, (height - size.height()) / 2, size.width(), size.height());
    textEnd = left - actionSpacing;
  }
  // Pieces placed again where they were (an action asked for a layout)
  // leave the text as it was drawn.
  if (textEnd - content.left() == textRoom_) return;
  textRoom_ = textEnd - content.left();
  update();
}

void StudioHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(titleFont());
  painter.setPen(Studio::color(Studio::ink));
  const QRectF titleBox = titleRect();
  painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont()).elidedText(title_, Qt::ElideRight, titleBox.width()));
  painter.setFont(subtitleFont());
  painter.setPen(Studio::color(Studio::ink3));
  // An empty subtitle still takes its line, so every header is as tall.
  painter.drawText(subtitleRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   subtitle_.isEmpty() ? QStringLiteral(" ") : shownSubtitle());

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
