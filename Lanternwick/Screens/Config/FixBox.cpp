/*
 * Shows how to fix the problem of a group of findings and runs the actions its buttons offer. What
 * the buttons show comes from one look, computed by presentFixBox out of the findings, the config
 * area's fixable findings and the fixing and copied flags. The actions set a flag or the stored
 * error and then call refresh, which recomputes the look and pushes it into the widgets. A change
 * of the fixable findings runs refresh as well. Fixing and copying both end later, in callbacks
 * that reset their flag and refresh again.
 */
#include "Lanternwick/Screens/Config/FixBox.hpp"

#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/DesktopLinks.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace lanternwick {

namespace {

// How long the copied look stays before the box goes back to its usual one.
constexpr double copiedSeconds = 1.5;

// "HOW TO FIX" with the sparkles symbol.
class FixHeading final : public QWidget {
 public:
  explicit FixHeading(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* symbol = new QWidget(this);
    symbol->setFixedSize(12, 12);
    symbol->installEventFilter(this);
    symbol_ = symbol;
    row->addWidget(symbol);
    auto* text = new StudioText("How to fix", Studio::font(10, StudioWeight::bold), Studio::ink3,
                                StudioText::Lines::one, Qt::AlignLeft, this);
    text->setLetterSpacing(0.9);
    text->setCapitals(true);
    row->addWidget(text);
    row->addStretch(1);
  }

 protected:
  // The symbol is a plain QWidget with no painting of its own, so its paint event is caught here
  // and drawn from outside. Returning true ends the event there; other events go on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == symbol_ && event->type() == QEvent::Paint) {
      QPainter painter(symbol_);
      paintSymbol(painter, "sparkles", QRectF(symbol_->rect()), Studio::color(Studio::ink3), StudioWeight::bold);
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  QWidget* symbol_ = nullptr;
};

}  // namespace

FixBox::FixBox(ConfigArea& config, ConfigActions& actions, Desktop& desktop, std::vector<Finding> findings,
               QWidget* parent)
    : QWidget(parent), config_(config), actions_(actions), desktop_(desktop), findings_(std::move(findings)) {
  // Needed before the first refresh, because the open and source buttons take their accessible
  // names from the look while they are built below.
  look_ = presentFixBox(findings_, config_.fixableFindings(), fixing_, copied_);
  // An empty group gives a blank finding, since front() on an empty vector is undefined.
  const Finding first = findings_.empty() ? Finding{} : findings_.front();

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(14, 12, 14, 12);
  stack->setSpacing(8);
  stack->addWidget(new FixHeading(this));
  fixText_ =
      new MarkdownLabel(first.fix, Studio::font(13, StudioWeight::regular), Studio::ink2, openingIn(desktop_), this);
  stack->addWidget(fixText_);
  error_ = new MarkdownLabel("", Studio::font(12, StudioWeight::regular), Studio::red, openingIn(desktop_), this);
  error_->hide();
  stack->addWidget(error_);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 2, 0, 0);
  buttons->setSpacing(6);
  fixButton_ = symbolButton("Fix it", "wand.and.stars", StudioButtonStyle::Kind::primary, this);
  fixButton_->setToolTip("Makes the change for you. A copy of the file is saved to History first, so you can undo it.");
  connect(fixButton_, &QAbstractButton::clicked, this, &FixBox::fix);
  buttons->addWidget(fixButton_);
  copyButton_ = symbolButton("Copy fix", "doc.on.doc", StudioButtonStyle::Kind::glass, this);
  copyButton_->setToolTip("Copies a full write-up of this problem, ready to paste into an agent");
  connect(copyButton_, &QAbstractButton::clicked, this, &FixBox::copy);
  buttons->addWidget(copyButton_);
  auto* open =
      new StudioButton("Open in editor", {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small}, this);
  connect(open, &QAbstractButton::clicked, this, &FixBox::openInEditor);
  buttons->addWidget(open);
  open->setAccessibleName(qText(look_.openName));
  sourceButton_ = symbolButton("Source", "arrow.up.right", StudioButtonStyle::Kind::ghost, this);
  sourceButton_->setAccessibleName(qText(look_.sourceName));
  connect(sourceButton_, &QAbstractButton::clicked, this, &FixBox::openSource);
  buttons->addWidget(sourceButton_);
  buttons->addStretch(1);
  stack->addLayout(buttons);

  // Comes after all the widgets are made, as refresh writes to the buttons and the error label
  // without checking them for null.
  refresh();
  onChange(config_, {ConfigArea::Field::fixableFindings}, this, [this] { refresh(); });
}

// The button itself always exists and is only hidden, so null here means that no fix is offered at
// present.
StudioButton* FixBox::fixButton() const { return look_.fixTitle ? fixButton_ : nullptr; }
StudioButton* FixBox::sourceButton() const { return look_.sourceURL ? sourceButton_ : nullptr; }

// An empty list is ignored and the box keeps its last findings, so front() has an element. The
// flags and the last error are left alone.
void FixBox::setFindings(std::vector<Finding> findings) {
  if (findings.empty()) return;
  findings_ = std::move(findings);
  fixText_->setMarkdown(findings_.front().fix);
  refresh();
}

// Reads only members, so callers change the flags, findings or error first and call this
// afterwards. The look is renewed before anything else because the lines below it take their
// values from there.
void FixBox::refresh() {
  look_ = presentFixBox(findings_, config_.fixableFindings(), fixing_, copied_);
  sourceButton_->setToolTip(look_.sourceURL ? plainToolTip(qText(*look_.sourceURL)) : QString());
  fixButton_->setVisible(look_.fixTitle.has_value());
  fixButton_->setText(qText(look_.fixTitle.value_or("")));
  fixButton_->setAccessibleName(qText(look_.fixName));
  fixButton_->setEnabled(look_.fixEnabled);
  copyButton_->setText(qText(look_.copyTitle));
  copyButton_->setAccessibleName(qText(look_.copyName));
  copyButton_->setIcon(symbolIcon(qText(look_.copySymbol), Studio::ink, StudioWeight::semibold));
  sourceButton_->setVisible(look_.sourceURL.has_value());
  error_->setVisible(fixError_.has_value());
  error_->setMarkdown(fixError_.value_or(""));
  updateGeometry();
}

void FixBox::fix() {
  // Keeps a second click or call from starting another fix while one runs; the callback below
  // clears the flag.
  if (fixing_) return;
  fixing_ = true;
  fixError_.reset();
  refresh();
  // The fixable findings are read at the click, not taken from the last refresh. The callback
  // stores the outcome, and a result without a failure leaves the error label hidden.
  Tasks::apply(actions_.applyFixes(fixableOf(findings_, config_.fixableFindings())), this,
               [this](std::optional<std::string> failure) {
                 fixError_ = std::move(failure);
                 fixing_ = false;
                 refresh();
               });
}

// The report covers the whole group. With copies at 0 s and 1 s, the copied look ends at 1.5 s,
// and the second wait, over at 2.5 s, finds the flag already false.
void FixBox::copy() {
  desktop_.copyText(actions_.fixReport(findings_));
  copied_ = true;
  refresh();
  // Not cancelled by a later copy: the first copy's wait ends "Copied".
  config_.context().scheduler.schedule(copiedSeconds, this, [this] {
    copied_ = false;
    refresh();
  });
}

// A group can hold several findings; the first one decides the file and the line.
void FixBox::openInEditor() {
  if (findings_.empty()) return;
  actions_.openInEditor(findings_.front().path, static_cast<int>(findings_.front().line));
}

void FixBox::openSource() {
  // Uses the same look that decides whether the source button is visible, so a call without a URL
  // does nothing.
  if (look_.sourceURL) desktop_.openURL(*look_.sourceURL);
}

void FixBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 12, 12);
  painter.fillPath(shape, Studio::color(Studio::well));
}

}  // namespace lanternwick
