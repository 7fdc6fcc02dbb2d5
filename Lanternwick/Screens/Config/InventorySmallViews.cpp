/*
 * Draws small widgets that rebuild or repaint themselves from the state they are given. The check
 * result label empties its row and fills it again on each change, and its reading methods look
 * through that row instead of keeping copies. The count tile paints everything itself, so its
 * setters ask for a repaint. The code box keeps the full text and hands its label a version
 * shortened in the middle; setText, resizing and heightForWidth share one fitting method, so the
 * height matches the text shown.
 */
#include "Lanternwick/Screens/Config/InventorySmallViews.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/TokenLabel.hpp"
#include "Lanternwick/Model/Inventory/InventoryPresenter.hpp"
#include "Lanternwick/Screens/DesktopLinks.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace lanternwick {
namespace {

QFont titleFont() { return Studio::font(12, StudioWeight::regular); }

// A widget that goes stops drawing now; it is deleted once control is back
// in the event loop (it may be the sender of what is running).
void discard(QWidget* widget) {
  widget->hide();
  widget->deleteLater();
}

// Lays the text out without painting it and counts the lines. WrapAnywhere lets a line break
// inside a word, so long paths and commands fill each line.
int linesNeeded(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width decides where this line ends and so where the next one starts; it has to be set
    // before createLine is called again.
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return lines;
}

// The label's geometry and the measuring in fitted and heightForWidth both use these, so text is
// measured at the width it gets.
constexpr int codePaddingX = 6, codePaddingY = 3;

}  // namespace

MCPResultLabel::MCPResultLabel(Desktop& desktop, Source source, QWidget* parent)
    : QWidget(parent), desktop_(desktop), source_(source) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(6);
  setVisible(false);
}

void MCPResultLabel::setState(const std::optional<MCPCheckResult>& result, bool checking) {
  // An equal state keeps the widgets, and with them a running spinner. An empty row goes on
  // regardless, so the first call takes effect even when it passes the values already held.
  if (result_ == result && checking_ == checking && row_->count() > 0) return;
  result_ = result;
  checking_ = checking;
  // takeAt hands over the layout item but not its widget, so the two are released separately. A
  // stretch has no widget.
  while (QLayoutItem* item = row_->takeAt(0)) {
    if (QWidget* widget = item->widget()) discard(widget);
    delete item;
  }
  const QFont font = Studio::font(12, StudioWeight::regular);
  // Checking comes before any result, so an older result passed along with it stays out of sight
  // until the check ends.
  if (checking_) {
    row_->addWidget(new StudioSpinner(12, this));
    row_->addWidget(new StudioText(QString::fromUtf8("Checking\u2026"), font, Studio::ink2, StudioText::Lines::one,
                                   Qt::AlignLeft, this));
    row_->addStretch(1);
    setVisible(true);
    return;
  }
  if (!result_) {
    setVisible(false);
    return;
  }
  QString symbol;
  // The colour cannotCheck keeps; the other kinds replace it. The text below takes the same token
  // as the symbol.
  const StudioToken* token = &Studio::ink2;
  switch (result_->kind) {
    case MCPCheckResult::Kind::ok:
      symbol = "checkmark.circle.fill";
      token = &Studio::green;
      break;
    case MCPCheckResult::Kind::failed:
      symbol = "xmark.circle.fill";
      token = &Studio::red;
      break;
    case MCPCheckResult::Kind::cannotCheck: symbol = "questionmark.circle"; break;
    case MCPCheckResult::Kind::needsSignIn:
      symbol = "person.badge.key.fill";
      token = &Studio::accent;
      break;
  }
  auto* mark = new SymbolView(symbol, *token, {13, 13}, 13, StudioWeight::medium, this);
  row_->addWidget(mark, 0, Qt::AlignTop);
  switch (result_->kind) {
    case MCPCheckResult::Kind::ok:
      row_->addWidget(
          new StudioText(qText(mcpWorksText(*result_)), font, *token, StudioText::Lines::one, Qt::AlignLeft, this), 1);
      break;
    case MCPCheckResult::Kind::failed:
    case MCPCheckResult::Kind::cannotCheck:
      // A project's message is set as plain StudioText. From other sources it is read as Markdown,
      // with its links opened through desktop_.
      if (source_ == Source::project) {
        row_->addWidget(
            new StudioText(qText(result_->message), font, *token, StudioText::Lines::wrap, Qt::AlignLeft, this), 1);
      } else {
        row_->addWidget(new MarkdownLabel(result_->message, font, *token, openingIn(desktop_), this), 1);
      }
      break;
    case MCPCheckResult::Kind::needsSignIn:
      row_->addWidget(new StudioText("Needs you to sign in. Your agent asks the first time it connects.", font, *token,
                                     StudioText::Lines::wrap, Qt::AlignLeft, this),
                      1);
      break;
  }
  setVisible(true);
}

// Returns the first text in the row. The symbol, the spinner and the stretch match neither cast
// and are passed over, and an empty row gives an empty string.
QString MCPResultLabel::shownText() const {
  for (int index = 0; index < row_->count(); ++index) {
    QWidget* widget = row_->itemAt(index)->widget();
    if (auto* text = qobject_cast<StudioText*>(widget)) return text->text();
    if (auto* markdown = qobject_cast<MarkdownLabel*>(widget)) return markdown->shownText();
  }
  return {};
}

bool MCPResultLabel::showsSpinner() const {
  for (int index = 0; index < row_->count(); ++index)
    if (qobject_cast<StudioSpinner*>(row_->itemAt(index)->widget())) return true;
  return false;
}

// Gives the Markdown label's own text() where shownText gives what it shows; empty when the result
// is drawn as StudioText.
QString MCPResultLabel::richText() const {
  for (int index = 0; index < row_->count(); ++index)
    if (auto* markdown = qobject_cast<MarkdownLabel*>(row_->itemAt(index)->widget())) return markdown->text();
  return {};
}

IconTile* inventoryIcon(const QString& symbol, QWidget* parent) {
  return new IconTile(symbol, StudioTone::neutral, 32, parent);
}

KindTile::KindTile(const QString& title, int count, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), title_(title), count_(count), symbol_(symbol) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  // The same radius as the box in paintEvent, so the ring follows its corners.
  FocusRing::over(this, 14);
  updateAccessibleName();
}

void KindTile::setCount(int count) {
  if (count_ == count) return;
  count_ = count;
  updateAccessibleName();
  update();
}

// on_ is separate from the button's checked state, and nothing here flips it on a click.
void KindTile::setOn(bool on) {
  if (on_ == on) return;
  on_ = on;
  updateAccessibleName();
  update();
}

void KindTile::updateAccessibleName() {
  setAccessibleName(title_ + ", " + QString::number(count_));
  setAccessibleDescription(on_ ? "selected" : QString());
}

// The title plus 14 on either side, but at least 90: a title 50 wide gives 90, one 100 wide gives
// 128. The height adds padding, count line, gap, title line and padding to 76.
QSize KindTile::sizeHint() const {
  const int title = QFontMetrics(titleFont()).horizontalAdvance(title_);
  return {std::max(90, 14 + title + 14), 12 + 28 + 8 + 16 + 12};
}

// The 28 is the side padding of paintEvent, so this is true just when the title is elided there:
// one 100 wide is cut in a tile narrower than 128.
bool KindTile::titleCut() const { return QFontMetrics(titleFont()).horizontalAdvance(title_) > width() - 28; }
QSize KindTile::minimumSizeHint() const { return {60, sizeHint().height()}; }

void KindTile::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void KindTile::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void KindTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side puts the one-pixel border on whole pixels; on the bare edge it
  // would blur and lose its outer half.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, 14, 14);
  painter.fillPath(shape, Studio::color(on_ ? Studio::ink : Studio::surface));
  if (!on_) {
    painter.setPen(QPen(Studio::color(hovering_ ? Studio::lineStrong : Studio::line), 1));
    painter.drawPath(shape);
  }
  const QColor countInk = Studio::color(on_ ? Studio::ground : Studio::ink);
  const QColor symbolInk = on_ ? Studio::color(Studio::ground, 0.6) : Studio::color(Studio::ink3);
  const QColor titleInk = on_ ? Studio::color(Studio::ground, 0.7) : Studio::color(Studio::ink2);

  QFont countFont = Studio::mono(22, StudioWeight::medium);
  // Set before the font is measured and drawn, so both use the tighter spacing.
  countFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
  const QRect content = rect().adjusted(14, 12, -14, -12);
  painter.setFont(countFont);
  painter.setPen(countInk);
  const int countHeight = QFontMetrics(countFont).height();
  painter.drawText(QRect(content.left(), content.top(), content.width() - 20, countHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(count_));
  paintSymbol(painter, symbol_, QRectF(content.right() - 14, content.top() + (countHeight - 14) / 2.0, 14, 14),
              symbolInk);
  painter.setFont(titleFont());
  painter.setPen(titleInk);
  const QFontMetrics titleMetrics(titleFont());
  const QRect titleBox(content.left(), content.top() + countHeight + 8, content.width(), titleMetrics.height());
  painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(title_, Qt::ElideRight, titleBox.width()));
}

// A limit below 1 becomes 1, which also keeps the bounds of the clamp in heightForWidth in order.
// The label and its font must be set before setText, because fitted measures with them.
CodeText::CodeText(const QString& text, int lineLimit, QWidget* parent)
    : QWidget(parent), lineLimit_(std::max(lineLimit, 1)) {
  label_ = new TokenLabel(Studio::ink2, this);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label_->setFont(Studio::mono(11, StudioWeight::regular));
  // The keyboard selects in the text; the box shows that it is there.
  focusRing_ = new FocusRing(this);
  focusRing_->watch(label_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setText(text);
}

// text_ stays whole, so the tooltip shows all of it and a later resize can fit it afresh. The
// floor of 20 gives a box that has no real width yet something to measure against.
void CodeText::setText(const QString& text) {
  text_ = text;
  setToolTip(plainToolTip(text));
  label_->setText(fitted(std::max(width() - 2 * codePaddingX, 20)));
  updateGeometry();
}

// Returns the whole text if it fits the line limit, else searches by halves for the most
// characters that fit around an ellipsis. The front gets the odd one: keeping 5 of "abcdefghij"
// gives "abc…ij". If nothing fits, the ellipsis alone remains.
QString CodeText::fitted(int width) const {
  const QFont font = label_->font();
  // QLabel wraps at word boundaries; a box narrower than a word then needs
  // more lines than this count, so the width is read a little short.
  const int usable = std::max(width - 2, 10);
  if (linesNeeded(text_, font, usable) <= lineLimit_) return text_;
  const QString ellipsis = QString::fromUtf8("\u2026");
  qsizetype low = 0, high = text_.size();
  while (low < high) {
    // Rounded up so that the search ends: with low 4 and high 5 it tries 5, while rounding down
    // would try 4 again and again.
    const qsizetype keep = (low + high + 1) / 2;
    const QString candidate = text_.left((keep + 1) / 2) + ellipsis + text_.right(keep / 2);
    if (linesNeeded(candidate, font, usable) <= lineLimit_) {
      low = keep;
    } else {
      high = keep - 1;
    }
  }
  return text_.left((low + 1) / 2) + ellipsis + text_.right(low / 2);
}

QString CodeText::shownText() const { return label_->text(); }

QSize CodeText::sizeHint() const {
  const QFontMetrics metrics(label_->font());
  // The spare 4 covers the 2 that fitted holds back. Text 200 wide asks for 216, which leaves 202
  // to measure with, so it stays on one line; text wider than 560 asks for 576 and wraps.
  const int width = std::min(metrics.horizontalAdvance(text_), 560) + 2 * codePaddingX + 4;
  return {width, heightForWidth(width)};
}

QSize CodeText::minimumSizeHint() const {
  const QFontMetrics metrics(label_->font());
  return {40, metrics.height() + 2 * codePaddingY};
}

int CodeText::heightForWidth(int width) const {
  const QFontMetrics metrics(label_->font());
  // Measures the shortened text, since that is what the label shows. The clamp gives empty text
  // one line and holds a very narrow box to the limit.
  const QString shown = fitted(std::max(width - 2 * codePaddingX, 20));
  const int lines =
      std::clamp(linesNeeded(shown, label_->font(), std::max(width - 2 * codePaddingX - 2, 10)), 1, lineLimit_);
  return lines * metrics.lineSpacing() + 2 * codePaddingY;
}

void CodeText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  label_->setGeometry(rect().adjusted(codePaddingX, codePaddingY, -codePaddingX, -codePaddingY));
  // Fitted from text_ and not from the label, so a box that grows gets back the characters it had
  // dropped.
  label_->setText(fitted(std::max(width() - 2 * codePaddingX, 20)));
}

void CodeText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(shape, Studio::color(Studio::hover));
  // The label has the keyboard focus, but the ring is drawn here, around the whole box and with
  // its corner radius.
  focusRing_->paint(painter, QRectF(rect()), 6);
}

}  // namespace lanternwick
