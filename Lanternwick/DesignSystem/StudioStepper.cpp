/*
 * Combines two drawn buttons, a text field and a unit label into a whole-number control around
 * value_. The buttons step it and the field commits typed text; both go through write, which
 * clamps, refreshes the children and emits valueChanged. setValue takes the other path: it stores
 * the number as given and refreshes without a signal. The children hold no state of their own that
 * counts, since refresh sets them again from value_.
 */
#include "Lanternwick/DesignSystem/StudioStepper.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace lanternwick {

QString unitWord(std::int64_t value, const StepperUnit& unit) { return value == 1 ? unit.singular : unit.plural; }

QString stepperTooltip(std::int64_t lower, std::int64_t upper, const StepperUnit& unit) {
  return QString::number(static_cast<qlonglong>(lower)) + QStringLiteral(" to ") +
         QString::number(static_cast<qlonglong>(upper)) + QLatin1Char(' ') + unit.plural;
}

// The 22 by 22 minus or plus button: a drawn bar (and cross bar) on a hover
// tint, in ink2.
class StepperButton final : public QAbstractButton {
 public:
  StepperButton(bool plus, QWidget* parent) : QAbstractButton(parent), plus_(plus) {
    setFixedSize(22, 22);
    setAccessibleName(plus ? "More" : "Less");
    // Without a focus policy the buttons stay out of the Tab order, and clicking one leaves the
    // keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the fill, so that a disabled button's tint fades together with its symbol.
    if (!isEnabled()) painter.setOpacity(0.45);
    fillShape(painter, rect(), 7, Studio::color(Studio::hover));
    // The symbol at 10 pixels, bold: a bar of 8 with round ends.
    QPen pen(Studio::color(Studio::ink2), 1.8, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QPointF centre = QRectF(rect()).center();
    painter.drawLine(centre - QPointF(4, 0), centre + QPointF(4, 0));
    if (plus_) painter.drawLine(centre - QPointF(0, 4), centre + QPointF(0, 4));
  }

 private:
  bool plus_;
};

namespace {

// The unit word at its natural width, at least 34, in ink3.
class UnitLabel final : public QWidget {
 public:
  explicit UnitLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void setText(const QString& text) {
    text_ = text;
    // The size hint depends on the word, so the layout must be told to ask again; otherwise a
    // longer plural could be cut at the old width.
    updateGeometry();
    update();
  }
  const QString& text() const { return text_; }
  QSize sizeHint() const override {
    const QFontMetrics metrics(Studio::font(12, StudioWeight::regular));
    return {std::max(34, metrics.horizontalAdvance(text_)), 22};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(Studio::font(12, StudioWeight::regular));
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
};

}  // namespace

// An upper bound below the lower one is raised to it: bounds of 5 and 3 leave 5 as the only value
// a write can store.
StudioStepper::StudioStepper(std::int64_t value, std::int64_t lower, std::int64_t upper, StepperUnit unit,
                             QWidget* parent)
    : QWidget(parent), value_(value), lower_(lower), upper_(std::max(lower, upper)), unit_(std::move(unit)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  minus_ = new StepperButton(false, this);
  field_ = new QLineEdit(this);
  field_->setFrame(false);
  field_->setAlignment(Qt::AlignCenter);
  field_->setFixedWidth(34);
  field_->setFont(Studio::mono(13, StudioWeight::medium));
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // The bounds and the unit are set only at construction, so the tooltip needs no later refresh.
  field_->setToolTip(stepperTooltip(lower_, upper_, unit_));
  // Only the ground is set here: the text colour comes from the app's
  // palette, which follows the appearance.
  QPalette palette = field_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(palette);
  unitLabel_ = new UnitLabel(this);
  plus_ = new StepperButton(true, this);
  focusRing_ = new FocusRing(this);
  focusRing_->watch(field_);
  layout->addWidget(minus_);
  layout->addWidget(field_);
  layout->addWidget(unitLabel_);
  layout->addWidget(plus_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(minus_, &QAbstractButton::clicked, this, &StudioStepper::stepDown);
  connect(plus_, &QAbstractButton::clicked, this, &StudioStepper::stepUp);
  connect(field_, &QLineEdit::editingFinished, this, &StudioStepper::commitField);
  refresh();
}

QWidget* StudioStepper::minusButton() const { return minus_; }
QWidget* StudioStepper::plusButton() const { return plus_; }
// unitLabel_ is declared as a plain QWidget because UnitLabel is local to this source. The cast
// holds as long as the constructor stores nothing else in it.
QString StudioStepper::unitText() const { return static_cast<UnitLabel*>(unitLabel_)->text(); }

std::int64_t StudioStepper::clamp(std::int64_t value) const { return std::min(std::max(value, lower_), upper_); }

void StudioStepper::setValue(std::int64_t value) {
  value_ = value;
  refresh();
}

// The signal comes last, when the field and the buttons already show the new value. It is emitted
// even if clamping gives the value already held, so listeners can receive the same number twice.
void StudioStepper::write(std::int64_t value) {
  value_ = clamp(value);
  refresh();
  emit valueChanged(value_);
}

// Steps never overflow: the value is clamped first, and a bound is never
// passed because the button is disabled there.
void StudioStepper::stepDown() {
  if (value_ <= lower_) return;
  // With a range of 1 to 30 and a value of 50 set by the caller, a step down clamps to 30 and
  // writes 29.
  write(clamp(value_) - 1);
}

void StudioStepper::stepUp() {
  if (value_ >= upper_) return;
  write(clamp(value_) + 1);
}

// Runs when editing finishes, not on each keystroke, so half-typed numbers are never written. In a
// range of 1 to 30, typing 45 writes 30.
void StudioStepper::commitField() {
  const QString typed = field_->text().trimmed();
  bool ok = false;
  qlonglong number = QLocale().toLongLong(typed, &ok);
  // The default locale's own digits and separators are tried first; this second attempt reads the
  // text as a plain C-locale number.
  if (!ok) number = typed.toLongLong(&ok);
  if (!ok) {
    // Digits beyond a 64-bit number still mean "as large as allowed".
    static const QRegularExpression digits(QStringLiteral("^[-+]?\\d+$"));
    if (digits.match(typed).hasMatch()) {
      // Twenty nines do not fit in 64 bits and give the upper bound; the same digits after a minus
      // sign give the lower one.
      write(typed.startsWith(QLatin1Char('-')) ? lower_ : upper_);
    } else {
      refresh();  // not a number: the field shows the value again
    }
    return;
  }
  write(number);
}

// Brings the field, the unit word and the buttons into line with value_, so it must follow each
// change of it. QLineEdit::setText does not emit editingFinished, so this cannot start another
// commit.
void StudioStepper::refresh() {
  QLocale locale;
  // Without group separators 12000 stays five digits in the narrow field.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  field_->setText(locale.toString(static_cast<qlonglong>(value_)));
  static_cast<UnitLabel*>(unitLabel_)->setText(unitWord(value_, unit_));
  // A value outside the range disables only the button that leads further away, so the other one
  // can still bring it back.
  minus_->setEnabled(value_ > lower_);
  plus_->setEnabled(value_ < upper_);
  update();
}

void StudioStepper::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  fillShape(painter, rect(), 9, Studio::color(Studio::fill));
  studioHairline(painter, rect(), 9);
  focusRing_->paint(painter, rect(), 9);
}

}  // namespace lanternwick
