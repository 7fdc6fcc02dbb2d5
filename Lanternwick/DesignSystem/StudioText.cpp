/*
 * Paints a caller's text in a token's colour, either on one line elided to the widget's width or
 * wrapped as a paragraph. Measuring and drawing both start from shownText() and shownFont(), so
 * the hints describe the text as it will appear, capitals included. A lead matters to the wrapped
 * form's measuring and painting, where heightForWidth() and paintEvent() share layOutWithLead()
 * and so break lines by the same rules. Tokens are kept by pointer and resolved when a colour is
 * needed, so each must outlive the widget.
 */
#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace lanternwick {

QString plainToolTip(const QString& text) {
  // An empty string is returned bare because Qt shows no tooltip for it; wrapped in the tag it
  // would no longer be empty.
  if (text.isEmpty()) return text;
  // The pre style keeps line breaks and runs of spaces, which rich text would otherwise collapse.
  return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// The size is passed along because a string_view need not end in a null byte.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

StudioText* middleElidedText(const QString& text, QFont font, const StudioToken& token, QWidget* parent) {
  auto* shown = new StudioText(text, std::move(font), token, StudioText::Lines::one, Qt::AlignLeft, parent);
  shown->setElideMode(Qt::ElideMiddle);
  return shown;
}

StudioText::StudioText(const QString& text, QFont font, const StudioToken& token, Lines lines, Qt::Alignment alignment,
                       QWidget* parent)
    : QWidget(parent), text_(text), font_(std::move(font)), token_(&token), lines_(lines), alignment_(alignment) {
  // Clicks and hovers go to the widget beneath, until setElideMode(Qt::ElideMiddle) takes them
  // back for the tooltip.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(text_);
  // A wrapped text may grow past its one-line hint: its height comes from its width.
  QSizePolicy policy(QSizePolicy::Preferred, lines_ == Lines::wrap ? QSizePolicy::Minimum : QSizePolicy::Fixed);
  policy.setHeightForWidth(lines_ == Lines::wrap);
  setSizePolicy(policy);
}

void StudioText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(lead_ + text_);
  if (elide_ == Qt::ElideMiddle) setToolTip(plainToolTip(text_));
  updateGeometry();
  update();
}

void StudioText::setLead(const QString& lead, QFont font, const StudioToken& token) {
  lead_ = lead;
  leadFont_ = std::move(font);
  leadToken_ = &token;
  setAccessibleName(lead_ + text_);
  updateGeometry();
  update();
}

// Joins the lead and the text into one string, so line breaking sees a single paragraph, and
// styles the two parts by range. leadToken_ is null until setLead() runs, so callers check first
// that the lead isn't empty.
double StudioText::layOutWithLead(QTextLayout& layout, double width) const {
  const QString whole = lead_ + shownText();
  layout.setText(whole);
  layout.setFont(shownFont());
  QTextOption option(alignment_);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QTextCharFormat strong;
  strong.setFont(leadFont_);
  strong.setForeground(Studio::color(*leadToken_));
  QTextCharFormat rest;
  rest.setForeground(color());
  // Ranges are start and length in the joined string: a lead of 3 characters before a text of 10
  // gives 0 with 3, then 3 with 10.
  layout.setFormats({{0, static_cast<int>(lead_.size()), strong},
                     {static_cast<int>(lead_.size()), static_cast<int>(whole.size() - lead_.size()), rest}});
  double height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

void StudioText::setToken(const StudioToken& token) {
  token_ = &token;
  // Colour doesn't affect the measure, so a repaint is enough.
  update();
}

void StudioText::setLetterSpacing(double pixels) {
  font_.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
  updateGeometry();
  update();
}

void StudioText::setCapitals(bool capitals) {
  capitals_ = capitals;
  updateGeometry();
  update();
}

void StudioText::setElideMode(Qt::TextElideMode mode) {
  elide_ = mode;
  // The whole of a text cut in its middle is a hover away.
  setAttribute(Qt::WA_TransparentForMouseEvents, mode != Qt::ElideMiddle);
  setToolTip(mode == Qt::ElideMiddle ? plainToolTip(text_) : QString());
  update();
}

QString StudioText::elidedText() const {
  return QFontMetricsF(shownFont()).elidedText(shownText(), elide_, QRectF(rect()).width());
}

void StudioText::setMaximumTextWidth(int width) {
  maximumTextWidth_ = width;
  updateGeometry();
}

QString StudioText::shownText() const { return capitals_ ? text_.toUpper() : text_; }

QFont StudioText::shownFont() const { return font_; }

int StudioText::flags() const {
  return static_cast<int>(alignment_) | (lines_ == Lines::wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

// Half a pixel of overrun is tolerated: at width 100, a text 100.4 wide doesn't count as cut and
// one 100.6 wide does.
bool StudioText::cut() const {
  return lines_ == Lines::one && QFontMetricsF(shownFont()).horizontalAdvance(shownText()) > width() + 0.5;
}

QSize StudioText::sizeHint() const {
  const QFontMetricsF metrics(shownFont());
  if (lines_ == Lines::one) {
    // A text cut in its middle asks for a pixel more, so its whole fits exactly.
    const int spare = elide_ == Qt::ElideMiddle ? 1 : 0;
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(shownText()))) + spare,
            static_cast<int>(std::ceil(metrics.height()))};
  }
  const double leadWidth = lead_.isEmpty() ? 0 : QFontMetricsF(leadFont_).horizontalAdvance(lead_);
  // The unwrapped width rounded up plus one spare pixel, capped at the maximum: a lead of 30.5 and
  // a text of 120.3 ask for 152.
  const int width =
      std::min(maximumTextWidth_, static_cast<int>(std::ceil(leadWidth + metrics.horizontalAdvance(shownText()))) + 1);
  return {width, heightForWidth(width)};
}

// One line may shrink to nothing since it elides, while wrapped text keeps up to 40 pixels of
// width to break in.
QSize StudioText::minimumSizeHint() const {
  const QFontMetricsF metrics(shownFont());
  if (lines_ == Lines::one) return {0, static_cast<int>(std::ceil(metrics.height()))};
  return {std::min(40, sizeHint().width()), static_cast<int>(std::ceil(metrics.height()))};
}

int StudioText::heightForWidth(int width) const {
  const QFontMetricsF metrics(shownFont());
  if (lines_ == Lines::one) return static_cast<int>(std::ceil(metrics.height()));
  if (!lead_.isEmpty()) {
    QTextLayout layout;
    return std::max(static_cast<int>(std::ceil(metrics.height())),
                    static_cast<int>(std::ceil(layOutWithLead(layout, std::min(width, maximumTextWidth_)))));
  }
  // The box is a million units high so that only the width constrains the wrapping. The result is
  // never less than one line, so an empty text keeps its row.
  const QRectF bounds =
      metrics.boundingRect(QRectF(0, 0, std::min(width, maximumTextWidth_), 1e6), flags(), shownText());
  return std::max(static_cast<int>(std::ceil(metrics.height())), static_cast<int>(std::ceil(bounds.height())));
}

// Matches the vertical centring in paintEvent(): a widget 20 high with a font 16 high and an
// ascent of 12 has its baseline at 14.
double StudioText::baseline() const {
  const QFontMetricsF metrics(shownFont());
  return (height() - metrics.height()) / 2 + metrics.ascent();
}

void StudioText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(shownFont());
  painter.setPen(color());
  QRectF area(rect());
  // Past the maximum width, the text column is centred: 500 wide with a maximum of 400 leaves 50
  // on each side.
  if (lines_ == Lines::wrap && area.width() > maximumTextWidth_) {
    const double inset = (area.width() - maximumTextWidth_) / 2;
    area.adjust(inset, 0, -inset, 0);
  }
  if (lines_ == Lines::one) {
    const QFontMetricsF metrics(shownFont());
    painter.drawText(area, flags() | Qt::AlignVCenter, metrics.elidedText(shownText(), elide_, area.width()));
    return;
  }
  if (!lead_.isEmpty()) {
    QTextLayout layout;
    layOutWithLead(layout, area.width());
    layout.draw(&painter, area.topLeft());
    return;
  }
  painter.drawText(area, flags() | Qt::AlignTop, shownText());
}

}  // namespace lanternwick
