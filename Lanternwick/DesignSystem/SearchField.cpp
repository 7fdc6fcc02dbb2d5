/*
 * Builds a search box around a frameless line edit and paints the face, glass, hint and focus ring
 * itself. Text changes and focus changes both lead to one update step, which shows or hides the
 * clear button, animates the border's emphasis and lays the parts out again. The clear button and
 * the hint share the right end and are never shown together, since one needs text and the other
 * needs none.
 */
#include "Lanternwick/DesignSystem/SearchField.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/PageShortcut.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr int leading = 13, trailing = 10, spacing = 10, glassSide = 13, clearSide = 14;
constexpr double radius = 12;

QFont hintFont() { return Studio::mono(11, StudioWeight::regular); }

// Takes no focus, so clicking it doesn't pull the cursor out of the edit box.
class ClearButton final : public QAbstractButton {
 public:
  explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(QStringLiteral("Clear"));
    setToolTip(QStringLiteral("Clear"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(clearSide, clearSide);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintSymbol(painter, QStringLiteral("xmark.circle.fill"), QRectF(rect()), Studio::color(Studio::ink3));
  }
};

}  // namespace

SearchField::SearchField(const QString& prompt, const QString& text, int width, const std::optional<QString>& hint,
                         bool findShortcut, QWidget* parent)
    : QWidget(parent),
      prompt_(prompt),
      hint_(hint),
      width_(width),
      edit_(new QLineEdit(text, this)),
      clear_(new ClearButton(this)),
      emphasis_(this, 0),
      focusRing_(new FocusRing(this)) {
  focusRing_->watch(edit_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The given width is both the preferred and the largest width; a layout may make the field
  // narrower.
  setMaximumWidth(width_);
  edit_->setFrame(false);
  edit_->setPlaceholderText(prompt_);
  edit_->setAccessibleName(prompt_);
  edit_->setFont(Studio::font(13, StudioWeight::regular));
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Focus events go to the edit box, not to this widget, so a filter is how the field learns of
  // them.
  edit_->installEventFilter(this);
  applyColors();
  // The edit box keeps its colours in a palette, which has to be filled again when the appearance
  // changes; painting looks its colours up each time.
  connect(&Appearance::shared(), &Appearance::changed, this, &SearchField::applyColors);
  // The field is brought up to date before the signal goes out, so a listener already sees the
  // right clear button and hint.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& value) {
    updateState();
    emit textChanged(value);
  });
  // Clearing goes through the edit box, so it takes the same path as typing and the signal is
  // emitted.
  connect(clear_, &QAbstractButton::clicked, this, [this] { edit_->clear(); });
  if (findShortcut) {
    shortcut_ = new PageShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_F),
                                 [this] { edit_->setFocus(Qt::ShortcutFocusReason); });
  }
  // Giving the field focus puts the cursor in the edit box.
  setFocusProxy(edit_);
  // Focus on the edit box counts as the field's too, so a screen reader may
  // meet the field itself as focused: it carries the same name.
  setAccessibleName(prompt_);
  updateState();
}

// Setting a line edit's text moves its cursor to the end and drops its undo history, so equal text
// is left untouched. This matters when a listener writes the typed text back.
void SearchField::setText(const QString& text) {
  if (text != edit_->text()) edit_->setText(text);
}

void SearchField::setHint(const std::optional<QString>& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  updateState();
  layoutParts();
  update();
}

bool SearchField::showsClear() const { return !edit_->text().isEmpty(); }

bool SearchField::showsHint() const { return edit_->text().isEmpty() && hint_.has_value(); }

bool SearchField::emphasised() const { return edit_->hasFocus() || !edit_->text().isEmpty(); }

// Follows the animation, unlike the border width in the header, which jumps to its settled value.
QColor SearchField::borderColor() const {
  return Studio::mix(Studio::color(Studio::lineStrong), Studio::color(Studio::ink2), emphasis_.value());
}

void SearchField::applyColors() {
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Text, Studio::color(Studio::ink));
  palette.setColor(QPalette::PlaceholderText, Studio::color(Studio::ink3));
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Window, Qt::transparent);
  edit_->setPalette(palette);
  update();
}

// Run after anything that changes the text, the focus or the hint. The layout comes after the
// clear button's visibility is set, because the room for text depends on the same state.
void SearchField::updateState() {
  clear_->setVisible(showsClear());
  emphasis_.animateTo(emphasised() ? 1 : 0, 150, easeOut());
  layoutParts();
  update();
}

// Returns false so that the edit box still handles the event itself.
bool SearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) updateState();
  return false;
}

// Sized to the text with 6 at each side and 3 above and below, and set against the right padding.
// Text 28.4 wide in a field of 300 gives a cap 29 + 12 = 41 wide, starting at 249. Layout and
// painting share this rectangle, so typing room ends before the cap.
QRectF SearchField::hintRect() const {
  if (!hint_) return {};
  const QFontMetricsF metrics(hintFont());
  const double w = std::ceil(metrics.horizontalAdvance(*hint_)) + 12;
  const double h = std::ceil(metrics.height()) + 6;
  return QRectF(width() - trailing - w, (height() - h) / 2, w, h);
}

// The text box starts at 13 + 13 + 10 = 36 and ends before whatever stands at the right. In a
// field 300 wide the clear button sits at 276 and leaves 266 - 36 = 230 for text; with neither
// button nor hint the box runs to 290. The width is held at 0 or more for a very narrow field.
void SearchField::layoutParts() {
  double right = width() - trailing;
  if (showsClear()) {
    clear_->move(static_cast<int>(right - clearSide), (height() - clearSide) / 2);
    right -= clearSide + spacing;
  } else if (showsHint()) {
    right = hintRect().left() - spacing;
  }
  const int left = leading + glassSide + spacing;
  edit_->setGeometry(left, 0, std::max(0, static_cast<int>(right) - left), height());
}

void SearchField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

QSize SearchField::sizeHint() const { return {width_, fieldHeight}; }

// Leaves at least 60 between the glass and the right padding, 106 in all; a clear button or hint
// takes its room out of that.
QSize SearchField::minimumSizeHint() const { return {leading + glassSide + spacing + 60 + trailing, fieldHeight}; }

void SearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF face(rect());
  fillShape(painter, face, radius, Studio::color(Studio::fill));
  // The width grows with the emphasis: halfway through it is 1.25.
  innerBorder(painter, face, radius, 1 + 0.5 * emphasis_.value(), borderColor());
  paintSymbol(painter, QStringLiteral("magnifyingglass"),
              QRectF(leading, (height() - glassSide) / 2.0, glassSide, glassSide), Studio::color(Studio::ink3),
              StudioWeight::medium);
  if (showsHint()) {
    const QRectF cap = hintRect();
    innerBorder(painter, cap, 6, 1, Studio::color(Studio::lineStrong));
    painter.setFont(hintFont());
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(cap, Qt::AlignCenter, *hint_);
  }
  focusRing_->paint(painter, face, radius);
}

}  // namespace lanternwick
