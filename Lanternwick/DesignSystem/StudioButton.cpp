/*
 * Turns pointer, press and enabled state into three animated values and paints the pill from them.
 * Entering, leaving, pressing and releasing all go through updateMotion(), which sets the targets;
 * painting reads the values as they stand at that moment. Layout and hit testing use the pill at
 * rest, so the motion never changes the button's size or the area that takes a click.
 */
#include "Lanternwick/DesignSystem/StudioButton.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr int hoverMilliseconds = 150;
constexpr int pressMilliseconds = 100;
constexpr int iconSide = 14;
constexpr int iconSpacing = 6;

}  // namespace

// A ghost button has the same 8 in both sizes.
int StudioButtonStyle::horizontalPadding() const {
  if (kind == Kind::ghost) return 8;
  return size == Size::regular ? 14 : 10;
}

StudioButton::StudioButton(const QString& title, StudioButtonStyle style, QWidget* parent)
    : QAbstractButton(parent),
      style_(style),
      hover_(this, 0),
      press_(this, 0),
      lift_(this, 0),
      focusRing_(new FocusRing(this)) {
  setText(title);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Qt also sends released when a held pointer leaves the pill and pressed when it comes back, so
  // the shrink follows a drag. In both cases isDown() has its new value before the signal arrives.
  connect(this, &QAbstractButton::pressed, this, &StudioButton::updateMotion);
  connect(this, &QAbstractButton::released, this, &StudioButton::updateMotion);
}

void StudioButton::setStudioStyle(StudioButtonStyle style) {
  style_ = style;
  // The new style may have another height, padding or font, so the layout must ask for the size
  // again. The motion is updated too, since a change to or from ghost alters whether the pill may
  // lift.
  updateGeometry();
  updateMotion();
}

// A regular glass button with an icon and a title 50.2 wide has 50.2 + 14 + 6 = 70.2 of content,
// rounded up to 71, plus 28 of padding: 99 wide and 32 + 3 = 35 high. With no title the spacing is
// dropped, which gives 42.
QSize StudioButton::sizeHint() const {
  const QFontMetricsF metrics(Studio::font(style_.fontPixelSize(), StudioWeight::medium));
  double content = metrics.horizontalAdvance(text());
  if (!icon().isNull()) content += iconSide + (text().isEmpty() ? 0 : iconSpacing);
  const int width = static_cast<int>(std::ceil(content)) + 2 * style_.horizontalPadding();
  return {width, style_.height() + chrome.top() + chrome.bottom()};
}

// The height comes from the style, not the widget, so a widget made taller keeps its pill at the
// top.
QRectF StudioButton::pillRect() const { return QRectF(0, chrome.top(), width(), style_.height()); }

bool StudioButton::lifted() const {
  return hovering_ && isEnabled() && style_.kind != StudioButtonStyle::Kind::ghost && !isDown();
}

void StudioButton::updateMotion() {
  hover_.animateTo(hovering_ ? 1 : 0, hoverMilliseconds, easeOut());
  press_.animateTo(isDown() ? 1 : 0, pressMilliseconds, easeOut());
  // A press also ends the lift, and it takes the shorter press time so that the pill sinks and
  // shrinks together.
  lift_.animateTo(lifted() ? 1 : 0, isDown() ? pressMilliseconds : hoverMilliseconds, easeOut());
  update();
}

void StudioButton::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  updateMotion();
  QAbstractButton::enterEvent(event);
}

void StudioButton::leaveEvent(QEvent* event) {
  hovering_ = false;
  updateMotion();
  QAbstractButton::leaveEvent(event);
}

void StudioButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // The enabled state has no animation of its own: the lift lands at once.
    lift_.jumpTo(lifted() ? 1 : 0);
  }
  QAbstractButton::changeEvent(event);
}

// Clicks in the rows kept for the lift and shadow, or outside the rounded corners, don't count.
bool StudioButton::hitButton(const QPoint& position) const {
  return roundedShape(pillRect(), style_.cornerRadius()).contains(position);
}

void StudioButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (isEnabled()) {
    paintButton(painter);
    return;
  }
  // A disabled button fades as one layer, so its fill and border don't add up.
  QPixmap layer(size() * devicePixelRatioF());
  // The pixmap is sized in device pixels, and the ratio lets paintButton() draw in widget
  // coordinates: at a ratio of 2, a button of 99 by 35 gets a layer of 198 by 70.
  layer.setDevicePixelRatio(devicePixelRatioF());
  layer.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the layer is drawn to the widget.
    QPainter layerPainter(&layer);
    paintButton(layerPainter);
  }
  painter.setOpacity(0.45);
  painter.drawPixmap(0, 0, layer);
}

void StudioButton::paintButton(QPainter& painter) {
  using Kind = StudioButtonStyle::Kind;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const double hover = hover_.value();
  const double scale = 1.0 - 0.02 * press_.value();
  const QRectF pill = pillRect();
  // Read from the last call up: the pill's centre moves to the origin, is scaled there, and goes
  // back up to one pixel higher. At full press a pill 100 wide becomes 98, one less on each side.
  // All later drawing, label and focus ring included, moves with it.
  painter.translate(pill.center() + QPointF(0, -lift_.value()));
  painter.scale(scale, scale);
  painter.translate(-pill.center());
  const double radius = style_.cornerRadius();

  QColor foreground;
  QColor fill;
  // Stays invalid for primary and ghost, which is how they end up without a border below.
  QColor border;
  switch (style_.kind) {
    case Kind::glass:
      foreground = Studio::color(Studio::ink);
      fill = Studio::color(Studio::raised);
      border = Studio::mix(Studio::color(Studio::lineStrong), Studio::color(Studio::ink3, 0.6), hover);
      break;
    case Kind::primary:
      foreground = Studio::color(Studio::ground);
      fill = Studio::color(Studio::ink, 1.0 - 0.1 * hover);
      break;
    case Kind::accent:
      foreground = Studio::color(Studio::accent);
      fill = Studio::color(Studio::accent, 0.13 + 0.07 * hover);
      border = Studio::color(Studio::accent, 0.38);
      break;
    case Kind::ghost:
      foreground = Studio::mix(Studio::color(Studio::ink2), Studio::color(Studio::ink), hover);
      // At rest the alpha is 0, so a ghost button shows only its label.
      fill = Studio::color(Studio::raised, hover);
      break;
  }
  // The shadow is drawn before the fill, which then covers its inner part.
  if (style_.kind == Kind::glass) {
    drawShadow(painter, pill, radius, Studio::color(Studio::shadow, 0.5), 1, QPointF(0, 1));
  }
  fillShape(painter, pill, radius, fill);
  if (style_.kind == Kind::glass) {
    QLinearGradient sheen(pill.topLeft(), pill.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, qRound(0.07 * 255)));
    sheen.setColorAt(1, QColor(255, 255, 255, qRound(0.02 * 255)));
    painter.fillPath(roundedShape(pill, radius), sheen);
  }
  if (border.isValid()) innerBorder(painter, pill, radius, 1, border);
  focusRing_->paint(painter, pill, radius);

  // The label: one line, centred, icon and title 6 apart.
  const QFont font = Studio::font(style_.fontPixelSize(), StudioWeight::medium);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const QRectF content = pill.adjusted(style_.horizontalPadding(), 0, -style_.horizontalPadding(), 0);
  const QString title =
      metrics.elidedText(text(), Qt::ElideRight, content.width() - (icon().isNull() ? 0 : iconSide + iconSpacing));
  // Measured again after eliding, so a shortened title is still centred. With 71 of room and a
  // label of 70.2, it starts 0.4 inside the padding.
  double labelWidth = metrics.horizontalAdvance(title);
  if (!icon().isNull()) labelWidth += iconSide + (title.isEmpty() ? 0 : iconSpacing);
  double x = content.center().x() - labelWidth / 2;
  if (!icon().isNull()) {
    const QRectF iconRect(x, pill.center().y() - iconSide / 2.0, iconSide, iconSide);
    icon().paint(&painter, iconRect.toRect());
    x += iconSide + iconSpacing;
  }
  painter.setPen(foreground);
  painter.drawText(QRectF(x, pill.top(), content.right() - x + 1, pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   title);
}

StudioButton* symbolButton(const QString& title, const QString& symbol, StudioButtonStyle::Kind kind, QWidget* parent) {
  auto* button = new StudioButton(title, {kind, StudioButtonStyle::Size::small}, parent);
  // A primary button is filled with ink, so its symbol takes the ground colour. The choice is made
  // once here: a later setStudioStyle() leaves the icon as it is.
  const StudioToken& ink = kind == StudioButtonStyle::Kind::primary ? Studio::ground : Studio::ink;
  button->setIcon(symbolIcon(symbol, ink, StudioWeight::semibold));
  return button;
}

}  // namespace lanternwick
