/*
 * Lays out a modal dialog of fixed width in one column and records which button closed it. The
 * constructor builds the title, two alternative message labels, a well of lines and a button row;
 * the setters fill these parts and show or hide the optional ones. Showing the dialog fits its
 * height to them, so texts belong in place before that. A click ends in finishWith, Escape in
 * reject, and both note the button before the base class closes the dialog. Buttons and roles are
 * kept in two parallel lists, from which styling, keys and first focus are worked out.
 */
#include "Lanternwick/DesignSystem/StudioDialog.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/MarkdownText.hpp"
#include "Lanternwick/DesignSystem/ReadingOrder.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/StudioWell.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lanternwick {
namespace {

constexpr int dialogWidth = 460;
constexpr int padding = 22;

// 460 less 22 at each side leaves 416; the well's own padding leaves 396 of that for the lines.
constexpr int contentWidth = dialogWidth - 2 * padding;
constexpr int wellPadding = 10;
constexpr int lineGap = 4;
// Past this height the list scrolls, so the buttons always show.
constexpr int longestList = 260;

// The list's lines, each wrapped anywhere it must (a long argument has no
// spaces to wrap at) so that every character shows, in the monospaced face
// and the ink of the moment. A character that would break or reorder a line
// shows as U+FFFD.
class DialogLines final : public QWidget {
 public:
  explicit DialogLines(QWidget* parent = nullptr) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }

  // One UTF-16 unit replaces one, so a line keeps its length. Tabs and line breaks are replaced
  // too, so each entry stays one paragraph, and the line feeds in the accessible name fall only
  // between entries.
  void setLines(const QStringList& lines) {
    lines_.clear();
    for (QString line : lines) {
      for (QChar& c : line) {
        const char16_t code = c.unicode();
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
        const bool bidi = code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                          (code >= 0x2066 && code <= 0x2069);
        if (control || bidi) c = QChar(0xFFFD);
      }
      lines_ << line;
    }
    setAccessibleName(lines_.join(QLatin1Char('\n')));
    updateGeometry();
    update();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    double height = 0;
    for (const QString& line : lines_) height += layoutHeight(line, width) + lineGap;
    return static_cast<int>(std::ceil(std::max(0.0, height - lineGap)));
  }
  QSize sizeHint() const override {
    return {contentWidth - 2 * wellPadding, heightForWidth(contentWidth - 2 * wellPadding)};
  }
  // The small minimum lets the lines wrap anew when a scroll bar takes some of their width. With
  // the hint as the minimum they would be cut at the right, since the list never scrolls sideways.
  QSize minimumSizeHint() const override { return {80, 0}; }

 protected:
  // Wraps and spaces the lines just as heightForWidth measures them; the two must change together,
  // or the last lines would be cut.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(Studio::color(Studio::ink));
    double y = 0;
    for (const QString& line : lines_) {
      QTextLayout layout(line, font());
      laidOut(layout, width());
      layout.draw(&painter, QPointF(0, y));
      y += layout.boundingRect().height() + lineGap;
    }
  }

 private:
  static void laidOut(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The line needs its width before its height means anything, and the width may be 0 or less,
      // so it is held at 1.
      line.setLineWidth(std::max(1, width));
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
  }

  double layoutHeight(const QString& line, int width) const {
    QTextLayout layout(line, font());
    laidOut(layout, width);
    return layout.boundingRect().height();
  }

  QStringList lines_;
};

// A message with code spans, its ink taken from the token when painted.
class CodeSpanLabel final : public QLabel {
 public:
  void paintEvent(QPaintEvent* event) override {
    const QColor ink = Studio::color(Studio::ink2);
    // Setting a palette asks for another repaint, so it is set only when the ink has changed;
    // otherwise each paint would call for the next.
    if (palette().color(QPalette::WindowText) != ink) {
      QPalette colours = palette();
      colours.setColor(QPalette::WindowText, ink);
      colours.setColor(QPalette::Text, ink);
      setPalette(colours);
    }
    QLabel::paintEvent(event);
  }
};

}  // namespace

StudioDialog::StudioDialog(QWidget* parent) : QDialog(parent) {
  // Screen readers meet it as the stock message box was met: an alert, its
  // title as the name, the message as the description, the buttons inside.
  setAccessibleElement(*this, {.role = QAccessible::AlertMessage, .keepsChildren = true});
  setWindowModality(Qt::WindowModal);
  setModal(true);
  setSizeGripEnabled(false);
  setFixedWidth(dialogWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding - 4);
  layout->setSpacing(10);

  title_ = new StudioText(QString(), Studio::font(15, StudioWeight::semibold), Studio::ink, StudioText::Lines::wrap);
  title_->setMaximumTextWidth(contentWidth);
  layout->addWidget(title_);
  message_ = new StudioText(QString(), Studio::font(13, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap);
  message_->setMaximumTextWidth(contentWidth);
  message_->hide();
  layout->addWidget(message_);
  codeSpanMessage_ = new CodeSpanLabel;
  codeSpanMessage_->setTextFormat(Qt::RichText);
  codeSpanMessage_->setWordWrap(true);
  codeSpanMessage_->setTextInteractionFlags(Qt::NoTextInteraction);
  codeSpanMessage_->setOpenExternalLinks(false);
  codeSpanMessage_->setFont(Studio::font(13, StudioWeight::regular));
  codeSpanMessage_->setFixedWidth(contentWidth);
  codeSpanMessage_->hide();
  layout->addWidget(codeSpanMessage_);

  well_ = new StudioWell;
  auto* wellLayout = new QVBoxLayout(well_);
  wellLayout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  lines_ = new DialogLines;
  lines_->setFont(Studio::mono(12, StudioWeight::regular));
  lines_->setAutoFillBackground(false);
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(wellPadding, wellPadding, wellPadding, wellPadding);
  holderLayout->addWidget(lines_);
  scroll_->setWidget(holder);
  wellLayout->addWidget(scroll_);
  well_->hide();
  layout->addWidget(well_);

  layout->addSpacing(6);
  buttonRow_ = new QHBoxLayout;
  buttonRow_->setSpacing(8);
  buttonRow_->addStretch();
  layout->addLayout(buttonRow_);
}

void StudioDialog::setTitle(const QString& title) {
  title_->setText(title);
  setWindowTitle(title);
  setAccessibleName(title);
}

QString StudioDialog::title() const { return title_->text(); }

void StudioDialog::setMessage(const QString& message) {
  messageText_ = message;
  message_->setText(message);
  message_->setVisible(!message.isEmpty());
  codeSpanMessage_->hide();
  setAccessibleDescription(message);
}

QString StudioDialog::message() const { return messageText_; }

// This and setMessage replace each other: the last call decides which label shows. The stored text
// and the accessible texts keep the backquotes.
void StudioDialog::setMessageWithCodeSpans(const QString& message) {
  messageText_ = message;
  codeSpanMessage_->setText(codeSpansText(message));
  codeSpanMessage_->setAccessibleName(message);
  codeSpanMessage_->setVisible(!message.isEmpty());
  message_->hide();
  setAccessibleDescription(message);
}

void StudioDialog::setLines(const QStringList& lines) {
  lineTexts_ = lines;
  // The cast holds because the constructor puts nothing but a DialogLines here.
  static_cast<DialogLines*>(lines_)->setLines(lines);
  const int listHeight = lines_->heightForWidth(contentWidth - 2 * wellPadding) + 2 * wellPadding;
  scroll_->setFixedHeight(std::min(listHeight, longestList));
  well_->setVisible(!lines.isEmpty());
}

QStringList StudioDialog::lines() const { return lineTexts_; }

QWidget* StudioDialog::linesView() const { return lines_; }

void StudioDialog::setVisible(bool visible) {
  // The height follows the wrapped texts at the fixed width.
  if (visible) adjustSize();
  QDialog::setVisible(visible);
}

QAbstractButton* StudioDialog::addButton(const QString& title, Role role) {
  auto* button = new StudioButton(title, {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::regular}, this);
  button->setAccessibleName(title);
  button->setFocusPolicy(Qt::StrongFocus);
  // Cancel comes first, the confirming choices after it.
  if (role == Role::cancel) {
    // Index 0 is the stretch that pushes the buttons right, so 1 is the first place after it. The
    // lists below keep the order of the calls instead: with Delete added before Cancel, Cancel
    // stands first in the row but second in the lists.
    buttonRow_->insertWidget(1, button);
  } else {
    buttonRow_->addWidget(button);
  }
  buttons_.append(button);
  roles_.append(role);
  connect(button, &QAbstractButton::clicked, this, [this, button] { finishWith(button); });
  restyleButtons();
  return button;
}

StudioDialog::Role StudioDialog::buttonRole(QAbstractButton* button) const {
  const qsizetype index = buttons_.indexOf(button);
  // A button that is not the dialog's own counts as cancel.
  return index < 0 ? Role::cancel : roles_[index];
}

QAbstractButton* StudioDialog::button(Role role) const {
  for (qsizetype index = 0; index < buttons_.size(); ++index)
    if (roles_[index] == role) return buttons_[index];
  return nullptr;
}

void StudioDialog::setDefaultButton(QAbstractButton* button) {
  // Null, or a button not added here, clears the default.
  default_ = buttons_.contains(button) ? button : nullptr;
  restyleButtons();
}

QAbstractButton* StudioDialog::escapeButton() const {
  if (QAbstractButton* cancel = button(Role::cancel)) return cancel;
  return buttons_.size() == 1 ? buttons_.front() : nullptr;
}

void StudioDialog::reject() {
  // Escape and closing the window arrive here without a click, so the escape button stands in.
  // With several buttons and no cancel among them it is null.
  if (!clicked_) clicked_ = escapeButton();
  QDialog::reject();
}

void StudioDialog::finishWith(QAbstractButton* button) {
  clicked_ = button;
  if (buttonRole(button) == Role::cancel) {
    // The base is called directly, as the clicked button is already noted. Cancel gives the result
    // Rejected, the other roles Accepted.
    QDialog::reject();
  } else {
    accept();
  }
}

void StudioDialog::restyleButtons() {
  for (QAbstractButton* button : buttons_) {
    auto* studio = static_cast<StudioButton*>(button);
    // A lone button is drawn primary without being made the default; adding a second one takes
    // that away, so each addition restyles them all.
    const bool isDefault = button == default_ || (!default_ && buttons_.size() == 1);
    studio->setStudioStyle({isDefault ? StudioButtonStyle::Kind::primary : StudioButtonStyle::Kind::glass,
                            StudioButtonStyle::Size::regular});
  }
}

void StudioDialog::keyPressEvent(QKeyEvent* event) {
  // The Enter key of the number pad carries KeypadModifier, so that is let through as well.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // Return is used up here even when there is no button to press, so QDialog's own handling of
      // it never runs.
      QAbstractButton* chosen = default_ ? default_ : escapeButton();
      if (chosen) chosen->click();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      reject();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

void StudioDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Studio::color(Studio::raised));
  painter.setPen(QPen(Studio::color(Studio::line), 1));
  // A pen 1 wide is centred on its path, so half a pixel inwards puts the border wholly on the
  // outermost pixels.
  painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void StudioDialog::showEvent(QShowEvent* event) {
  // A dialog shown again must not report the button of its last showing.
  clicked_ = nullptr;
  QDialog::showEvent(event);
  if (QAbstractButton* focus = default_ ? default_ : escapeButton()) focus->setFocus(Qt::OtherFocusReason);
}

bool StudioDialog::focusNextPrevChild(bool next) { return focusInReadingOrder(*this, next); }

}  // namespace lanternwick
