/*
 * Paints a card with a label line, one large figure with its unit, and a caption, and answers
 * questions about how they fit. One private fitting routine decides the figure's scale, cut text,
 * widths and baseline from the current width; painting and the figure queries go through it, so
 * what they report is what is drawn once a fade has ended. A new value keeps the old one beside it
 * and restarts an animated number, which the paint step reads as two opposite opacities. The
 * height is built from full-size fonts and fixed paddings, so it stays the same while a figure
 * shrinks.
 */
#include "Lanternwick/DesignSystem/Readout.hpp"

#include "Lanternwick/DesignSystem/CastShadow.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr double radius = 20;
constexpr int paddingSide = 18, paddingTop = 16, paddingBottom = 15;
constexpr int labelLine = 22, lineSpacing = 6, unitGap = 5, vizGap = 6;

QFont labelFont() {
  QFont font = Studio::font(11, StudioWeight::semibold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
  return font;
}
// The pixel size is rounded to a whole number but the letter spacing is not, so text width doesn't
// follow the scale exactly: at 0.8, 34 gives 27.2 and so 27 pixels, with a spacing of -0.8. The
// fitting has to measure again after each change of scale.
QFont valueFont(double scale) {
  QFont font = Studio::mono(static_cast<int>(std::lround(34 * scale)), StudioWeight::medium);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -1 * scale);
  return font;
}
QFont unitFont(double scale) { return Studio::mono(static_cast<int>(std::lround(15 * scale)), StudioWeight::regular); }
QFont captionFont() { return Studio::font(12, StudioWeight::regular); }

}  // namespace

// The animated value starts at 1, so the first figure is shown in full with no fade from the empty
// previous one. A visual passed in becomes a child of the card, which then owns it.
Readout::Readout(const QString& label, const QString& value, const QString& unit, const QString& caption,
                 StudioTone tone, QWidget* viz, QWidget* parent)
    : QWidget(parent),
      label_(label),
      value_(value),
      unit_(unit),
      caption_(caption),
      tone_(tone),
      viz_(viz),
      change_(this, 1) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (viz_) viz_->setParent(this);
  new CastShadow(this, radius, 0.6, 18, QPointF(0, 12));
  updateAccessibleName();
}

QColor Readout::figureColor(StudioTone tone) {
  return tone == StudioTone::neutral ? Studio::color(Studio::ink) : Studio::color(tone);
}

// Tones other than accent and red share the plain line colour, so a tone added later gets that
// border unless it has a case here.
QColor Readout::borderColor(StudioTone tone) {
  if (tone == StudioTone::accent) return Studio::color(Studio::accent, 0.22);
  if (tone == StudioTone::red) return Studio::color(Studio::red, 0.22);
  return Studio::color(Studio::lineStrong);
}

// An equal value returns early, so setting it again starts no fade. The old value must be saved
// before it is overwritten, since painting still needs it. A change in the middle of a fade jumps
// back to 0 and fades from the value that was coming in; the one before it is dropped at once. The
// accessible name takes the new value straight away, without waiting for the fade.
void Readout::setValue(const QString& value) {
  if (value == value_) return;
  previous_ = value_;
  value_ = value;
  change_.jumpTo(0);
  change_.animateTo(1, 300, easeOut());
  updateAccessibleName();
  update();
}

void Readout::updateAccessibleName() {
  QStringList parts{label_, unit_.isEmpty() ? value_ : value_ + QLatin1Char(' ') + unit_};
  if (!caption_.isEmpty()) parts << caption_;
  setAccessibleName(parts.join(QStringLiteral(", ")));
}

// With the paddings above this is 16 + 22 + 6 = 44, the top of the figure's line. The baseline,
// the caption's place and the size hint all start from it.
double Readout::figureLineTop() const { return paddingTop + labelLine + lineSpacing; }

// Measured at scale 1 whatever the figure's real scale, so the caption doesn't move up when a
// figure shrinks.
int Readout::figureLineHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(valueFont(1)).height())); }

// Fits a value into the width between the side paddings: full size first, then a smaller scale,
// then an ellipsis. For a card 200 wide, 164 is available; a value and unit taking 205 in all
// start from 164 / 205 = 0.8. It uses the value it is given, not the stored one, so the two
// figures of a fade are each fitted on their own.
Readout::Figure Readout::figure(const QString& value) const {
  const double available = std::max(0.0, width() - 2.0 * paddingSide);
  const auto widths = [&](double scale) {
    const double valueWidth = QFontMetricsF(valueFont(scale)).horizontalAdvance(value);
    const double unitWidth = unit_.isEmpty() ? 0 : QFontMetricsF(unitFont(scale)).horizontalAdvance(unit_);
    return std::pair{valueWidth, unitWidth};
  };
  const auto total = [&](std::pair<double, double> w) {
    // The gap before the unit stays 5 at every scale, which is one more reason the first
    // proportional guess can come out too wide.
    return w.first + (unit_.isEmpty() ? 0 : unitGap + w.second);
  };
  double scale = 1;
  auto w = widths(1);
  if (total(w) > available && total(w) > 0) {
    // A card too narrow to have any room gives 0 here, and the floor lifts the scale to 0.6.
    scale = std::max(minimumFigureScale, available / total(w));
    w = widths(scale);
    // Rounded pixel sizes can land a hair wide: step down until it fits.
    while (total(w) > available && scale > minimumFigureScale) {
      // Clamping to the floor also ends the loop, as its condition needs a scale above the
      // minimum.
      scale = std::max(minimumFigureScale, scale - 0.02);
      w = widths(scale);
    }
  }
  // The baseline comes from the full-size ascent, so a shrunk figure stands on the same line as a
  // full one.
  Figure result{scale, value, w.first, w.second, figureLineTop() + QFontMetricsF(valueFont(1)).ascent()};
  if (total(w) > available) {
    // Still too wide at the smallest scale: the unit and its gap keep their full width and only
    // the value is cut, to the room left over. The width is then measured again, because the unit
    // is placed after the cut text.
    const double room = std::max(0.0, available - (unit_.isEmpty() ? 0 : unitGap + w.second));
    result.value = QFontMetricsF(valueFont(scale)).elidedText(value, Qt::ElideRight, room);
    result.valueWidth = QFontMetricsF(valueFont(scale)).horizontalAdvance(result.value);
  }
  return result;
}

double Readout::figureScale() const { return figure(value_).scale; }

// Uses the visual's actual width, so it holds only once a resize has laid the visual out. It can
// go negative on a very narrow card.
double Readout::labelRoom() const { return width() - 2.0 * paddingSide - (viz_ ? viz_->width() + vizGap : 0); }

// Measures the capitals, as those are what is drawn. The half pixel of slack keeps a rounding
// difference from counting as a cut.
bool Readout::labelCut() const {
  return QFontMetricsF(labelFont()).horizontalAdvance(label_.toUpper()) > labelRoom() + 0.5;
}

bool Readout::captionCut() const {
  return QFontMetricsF(captionFont()).horizontalAdvance(caption_) > width() - 2.0 * paddingSide + 0.5;
}

QRect Readout::vizGeometry() const { return viz_ ? viz_->geometry() : QRect(); }

// Compares the fitted text with the full value: a figure that is only shrunk doesn't count as cut.
bool Readout::figureCut() const { return figure(value_).value != value_; }

QRectF Readout::figureRect() const {
  const Figure f = figure(value_);
  const QFontMetricsF metrics(valueFont(f.scale));
  return QRectF(paddingSide, f.baseline - metrics.ascent(), f.valueWidth, metrics.height());
}

QRectF Readout::unitRect() const {
  if (unit_.isEmpty()) return {};
  const Figure f = figure(value_);
  const QFontMetricsF metrics(unitFont(f.scale));
  return QRectF(paddingSide + f.valueWidth + unitGap, f.baseline - metrics.ascent(), f.unitWidth, metrics.height());
}

// Needs a visual: callers test for one first. The minimum is applied last, so it wins over both
// the hint and the maximum.
QSize Readout::vizSize() const {
  // A visual of a fixed size often has no size hint of its own, or one its
  // fixed size overrules: its fixed size is then what it takes.
  const QSize hint = viz_->sizeHint();
  return (hint.isValid() ? hint : viz_->minimumSize()).boundedTo(viz_->maximumSize()).expandedTo(viz_->minimumSize());
}

// Asks for the widest of the three lines at full size, plus both side paddings, so at this width
// nothing has to shrink or be cut.
QSize Readout::sizeHint() const {
  const double labelWidth =
      QFontMetricsF(labelFont()).horizontalAdvance(label_.toUpper()) + (viz_ ? vizGap + vizSize().width() : 0);
  const double figureWidth = QFontMetricsF(valueFont(1)).horizontalAdvance(value_) +
                             (unit_.isEmpty() ? 0 : unitGap + QFontMetricsF(unitFont(1)).horizontalAdvance(unit_));
  const double captionWidth = QFontMetricsF(captionFont()).horizontalAdvance(caption_);
  const int width = static_cast<int>(std::ceil(std::max({labelWidth, figureWidth, captionWidth}))) + 2 * paddingSide;
  const int height = static_cast<int>(figureLineTop()) + figureLineHeight() + lineSpacing +
                     static_cast<int>(std::ceil(QFontMetricsF(captionFont()).height())) + paddingBottom;
  return {width, height};
}

QSize Readout::minimumSizeHint() const { return {2 * paddingSide + 60, sizeHint().height()}; }

void Readout::resizeEvent(QResizeEvent* event) {
  if (viz_) {
    // The visual gets at most half the card and the height of the label line, and is centred on
    // that line: one 14 high starts at 16 + (22 - 14) / 2 = 20.
    const QSize size = vizSize().boundedTo(QSize(width() / 2, labelLine));
    viz_->setGeometry(width() - paddingSide - size.width(), paddingTop + (labelLine - size.height()) / 2, size.width(),
                      size.height());
  }
  QWidget::resizeEvent(event);
}

// Draws one layer of the fade. The unit belongs to the layer too, since its place depends on the
// width of that layer's value. Saving and restoring keeps the opacity away from what is painted
// next.
void Readout::paintFigure(QPainter& painter, const QString& value, double opacity) {
  if (opacity <= 0) return;
  const Figure f = figure(value);
  painter.save();
  painter.setOpacity(opacity);
  painter.setFont(valueFont(f.scale));
  painter.setPen(figureColor(tone_));
  painter.drawText(QPointF(paddingSide, f.baseline), f.value);
  if (!unit_.isEmpty()) {
    painter.setFont(unitFont(f.scale));
    painter.setPen(Studio::color(Studio::ink2));
    painter.drawText(QPointF(paddingSide + f.valueWidth + unitGap, f.baseline), unit_);
  }
  painter.restore();
}

void Readout::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRectF card(rect());
  fillShape(painter, card, radius, Studio::color(Studio::surface));
  QLinearGradient sheen(card.topLeft(), card.bottomLeft());
  // A faint white gradient over the surface: the alphas round to 13 at the top and 3 at the
  // bottom.
  sheen.setColorAt(0, QColor(255, 255, 255, qRound(0.05 * 255)));
  sheen.setColorAt(1, QColor(255, 255, 255, qRound(0.01 * 255)));
  painter.fillPath(roundedShape(card, radius), sheen);

  // The label line: one line in capitals, cut before the visual.
  const QFont label = labelFont();
  painter.setFont(label);
  painter.setPen(Studio::color(Studio::ink3));
  const double room = labelRoom();
  painter.drawText(QRectF(paddingSide, paddingTop, room, labelLine), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(label).elidedText(label_.toUpper(), Qt::ElideRight, room));

  const double change = change_.value();
  // At 0.25 the old figure is drawn at 0.75 and the new one over it at 0.25. Once the value
  // reaches 1 the old figure is skipped.
  if (change < 1) paintFigure(painter, previous_, 1 - change);
  paintFigure(painter, value_, change);

  const QFont caption = captionFont();
  painter.setFont(caption);
  painter.setPen(Studio::color(Studio::ink2));
  const double captionTop = figureLineTop() + figureLineHeight() + lineSpacing;
  painter.drawText(QRectF(paddingSide, captionTop, width() - 2.0 * paddingSide, QFontMetricsF(caption).height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(caption).elidedText(caption_, Qt::ElideRight, width() - 2.0 * paddingSide));

  innerBorder(painter, card, radius, 1, borderColor(tone_));
}

}  // namespace lanternwick
