/*
 * Shows one worktree as a row and turns clicks on it into calls on the desktop and the terminal
 * callback. Data comes in through the constructor or setWorktree() and is presented as a
 * WorktreeRowLook, from which build() makes the widgets; a look equal to the last one leaves them
 * as they are. Actions go the other way: the menu and the pull request link call the row's public
 * methods, which read the folder from info_ or the address from look_ at the time of the click.
 * The helpers at the top paint the count pills and the link, and choose a widget for each kind of
 * pull request line.
 */
#include "Lanternwick/Screens/Worktrees/WorktreeRow.hpp"

#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/MarkdownText.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/TokenLabel.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lanternwick {
namespace {

// Null means no tint, which is what the secondary tone asks for. The return after the switch
// covers a value outside the enumerators.
const StudioToken* chipTint(WorktreeRowLook::Tone tone) {
  switch (tone) {
    case WorktreeRowLook::Tone::red: return &Studio::red;
    case WorktreeRowLook::Tone::accent: return &Studio::accent;
    case WorktreeRowLook::Tone::green: return &Studio::green;
    case WorktreeRowLook::Tone::secondary: return nullptr;
  }
  return nullptr;
}

// "2 ahead" on a green wash, "3 behind main" on the hover fill inside a hairline.
class CountPill final : public QWidget {
 public:
  CountPill(QString text, bool ahead, QWidget* parent) : QWidget(parent), text_(std::move(text)), ahead_(ahead) {
    setFont(Studio::mono(11, StudioWeight::regular));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
  }
  // Leaves 7 pixels at either side of the text and 2 above and below: a text 50 wide and 15 high
  // gives a pill of 64 by 19. With the fixed size policy, the layout neither stretches nor
  // squeezes it.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 14, fontMetrics().height() + 4}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-pixel outline inside the widget. At a width of 64 the path
    // runs from 0.5 to 63.5, so the stroke covers the first and last pixel columns instead of
    // being cut in half at the edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (ahead_) {
      painter.fillPath(shape, Studio::color(Studio::green, 0.12));
    } else {
      painter.fillPath(shape, Studio::color(Studio::hover));
      painter.setPen(QPen(Studio::color(Studio::line), 1));
      painter.drawPath(shape);
    }
    painter.setPen(Studio::color(ahead_ ? Studio::green : Studio::ink2));
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  bool ahead_;
};

// The pull request as one link: its icon, "#42" and "Open: title", cut at
// the end when the row is narrow. Only a web address ever gets here.
class PullRequestLink final : public QWidget {
 public:
  PullRequestLink(const WorktreeRowLook::PullRequestLine& line, std::function<void()> open, QWidget* parent)
      : QWidget(parent), line_(line), open_(std::move(open)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(plainToolTip(qText(line_.url)));
    setAccessibleName(qText(line_.number + " " + line_.detail));
  }
  QSize sizeHint() const override {
    const QFontMetrics number(Studio::mono(12, StudioWeight::medium));
    const QFontMetrics detail(Studio::font(12, StudioWeight::regular));
    // Must add up the same parts that paintEvent() lays out: icon, gap, number, then the detail
    // with its leading space. A number 24 wide and a detail 150 wide give 12 + 6 + 24 + 150 = 192.
    return {iconSide + 6 + number.horizontalAdvance(qText(line_.number)) +
                detail.horizontalAdvance(" " + qText(line_.detail)),
            std::max(number.height(), detail.height())};
  }
  // Lets a narrow row shrink the link to 58 pixels; paintEvent() then shortens the detail.
  QSize minimumSizeHint() const override { return {iconSide + 6 + 40, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool merged = line_.icon == WorktreeRowLook::PullRequestLine::Icon::merged;
    paintSymbol(painter, merged ? "checkmark" : "arrow.up.forward.square",
                QRectF(0, (height() - iconSide) / 2.0, iconSide, iconSide),
                Studio::color(merged ? Studio::green : Studio::ink3), StudioWeight::semibold);
    double x = iconSide + 6;
    const QFont numberFont = Studio::mono(12, StudioWeight::medium);
    const QFont detailFont = Studio::font(12, StudioWeight::regular);
    const QString number = qText(line_.number);
    painter.setFont(numberFont);
    painter.setPen(Studio::color(Studio::ink));
    const QFontMetrics numberMetrics(numberFont);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, number);
    // The detail starts where the number ends. With a number 24 wide, x goes from 18 to 42, and a
    // link 120 wide leaves 78 pixels for the detail.
    x += numberMetrics.horizontalAdvance(number);
    painter.setFont(detailFont);
    painter.setPen(Studio::color(Studio::ink2));
    // The number is drawn uncut; the detail alone is elided. The clamp to 0 covers a link narrower
    // than its icon and number, where the room left would be negative.
    const QString detail =
        QFontMetrics(detailFont)
            .elidedText(" " + qText(line_.detail), Qt::ElideRight, static_cast<int>(std::max(0.0, width() - x)));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, detail);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acts on release and checks the position, so a press that is dragged off the link and let go
    // elsewhere opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open_();
  }

 private:
  static constexpr int iconSide = 12;
  WorktreeRowLook::PullRequestLine line_;
  std::function<void()> open_;
};

// Makes the widget for one pull request line. The link parameter is an output that is written for
// Kind::link alone, so the caller has to set it to null first. A kind outside the enumerators
// gives null.
QWidget* pullRequestLine(const WorktreeRowLook::PullRequestLine& line, Desktop& desktop, std::function<void()> open,
                         QWidget*& link, QWidget* parent) {
  using Line = WorktreeRowLook::PullRequestLine;
  switch (line.kind) {
    case Line::Kind::link: link = new PullRequestLink(line, std::move(open), parent); return link;
    case Line::Kind::notFound:
      return new StudioText(qText(line.message), Studio::font(12, StudioWeight::regular), Studio::ink3,
                            StudioText::Lines::one, Qt::AlignLeft, parent);
    case Line::Kind::unavailable: {
      auto* holder = new QWidget(parent);
      auto* row = new QHBoxLayout(holder);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(6);
      row->addWidget(
          new SymbolView("exclamationmark.circle", Studio::ink3, QSize(13, 13), 12, StudioWeight::medium, holder), 0,
          Qt::AlignTop);
      // The message may quote a command in backticks; its Markdown is read,
      // every run of its text escaped.
      auto* message = new TokenLabel(Studio::ink3, holder);
      message->setTextFormat(Qt::RichText);
      message->setText(markdownText(qText(line.message)));
      message->setWordWrap(true);
      message->setFont(Studio::font(12, StudioWeight::regular));
      message->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
      // The label reports a clicked link instead of opening it, and the address goes through the
      // desktop interface. The desktop is captured by reference, so it has to outlive the label;
      // the connection itself ends with the label.
      QObject::connect(message, &QLabel::linkActivated, message,
                       [&desktop](const QString& address) { desktop.openURL(address.toStdString()); });
      row->addWidget(message, 1);
      return holder;
    }
  }
  return nullptr;
}

}  // namespace

WorktreeRow::WorktreeRow(WorktreesArea& worktrees, Desktop& desktop, OpenTerminal openTerminal, WorktreeInfo info,
                         std::optional<PullRequestLookup> pullRequest, QWidget* parent)
    : QWidget(parent),
      worktrees_(worktrees),
      desktop_(desktop),
      openTerminal_(std::move(openTerminal)),
      info_(std::move(info)) {
  // Reads info_, not the parameter, which has been moved from by now. The look and the frame
  // layout both have to exist before build(), which fills the one from the other.
  look_ = presentWorktreeRow(info_, pullRequest, worktrees_.context().clock.now());
  setAttribute(Qt::WA_Hover);
  auto* frame = new QHBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  build();
}

// Presents the new data against the current time and rebuilds only if the result differs. A later
// time that still gives the same activity text therefore leaves the widgets alone.
void WorktreeRow::setWorktree(WorktreeInfo info, std::optional<PullRequestLookup> pullRequest) {
  WorktreeRowLook look = presentWorktreeRow(info, pullRequest, worktrees_.context().clock.now());
  // Stored even when the look turns out equal, because the menu's actions take their path from
  // info_. The look above has to be made first, since this line moves the parameter away.
  info_ = std::move(info);
  if (look == look_) return;
  look_ = std::move(look);
  build();
}

// The row's parts, made again whole when its look changes: a click on one of
// them may be what brought the change, so the old ones go from the event loop.
void WorktreeRow::build() {
  if (content_) {
    // Deletion waits for the event loop, so the old content is hidden at once; a box layout gives
    // a hidden widget no room, and the new content takes its place straight away.
    content_->hide();
    content_->deleteLater();
  }
  // The old link goes with the old content. Without this reset, pullRequestLink() would keep
  // returning it whenever the new look has no link.
  link_ = nullptr;
  content_ = new QWidget(this);
  layout()->addWidget(content_);
  QWidget* const self = content_;
  auto* row = new QHBoxLayout(self);
  row->setContentsMargins(18, 14, 18, 14);
  row->setSpacing(14);
  row->addWidget(new ToolMark(qText(look_.toolID), ToolMark::Size::medium, self));

  auto* lines = new QVBoxLayout;
  lines->setSpacing(6);
  auto* nameLine = new QHBoxLayout;
  nameLine->setSpacing(8);
  auto* name = middleElidedText(qText(look_.name), Studio::font(13, StudioWeight::semibold), Studio::ink, self);
  name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  nameLine->addWidget(name, 0);
  nameLine->addWidget(new Chip(qText(look_.chipText), chipTint(look_.chipTone), false, self));
  nameLine->addStretch(1);
  lines->addLayout(nameLine);

  auto* branchLine = new QHBoxLayout;
  branchLine->setSpacing(8);
  branchLine->addWidget(
      new SymbolView("arrow.triangle.branch", Studio::ink3, QSize(13, 13), 12, StudioWeight::medium, self));
  branchLine->addWidget(
      middleElidedText(qText(look_.branch), Studio::mono(12, StudioWeight::regular), Studio::ink2, self));
  if (!look_.aheadText.empty()) branchLine->addWidget(new CountPill(qText(look_.aheadText), true, self));
  if (!look_.behindText.empty()) branchLine->addWidget(new CountPill(qText(look_.behindText), false, self));
  branchLine->addStretch(1);
  lines->addLayout(branchLine);

  if (look_.pullRequest) {
    // The callback goes through openPullRequest(), which reads the address from look_ when clicked
    // rather than holding a copy.
    lines->addWidget(pullRequestLine(
        *look_.pullRequest, desktop_, [this] { openPullRequest(); }, link_, self));
  }
  row->addLayout(lines, 1);

  if (!look_.lastActivity.empty()) {
    row->addWidget(new StudioText(qText(look_.lastActivity), Studio::font(12, StudioWeight::regular), Studio::ink3,
                                  StudioText::Lines::one, Qt::AlignRight, self));
  }

  open_ = new StudioButton("Open", {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small}, self);
  open_->setIcon(symbolIcon("folder", Studio::ink));
  open_->setAccessibleName(qText(look_.openName));
  // The menu is made afresh for each click and deletes itself on closing. Its parent is the row,
  // not content_, so a rebuild of the content while the menu is open doesn't take the menu with
  // it. popup() returns at once, and the choice arrives later as a signal.
  connect(open_, &QAbstractButton::clicked, this, [this] {
    StudioMenu* menu = makeMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(open_->mapToGlobal(QPoint(0, open_->height())));
  });
  row->addWidget(open_);

  setAccessibleName(qText(look_.name + ", " + look_.chipText + ", " + look_.branch));
}

void WorktreeRow::revealFolder() { desktop_.reveal(info_.path); }

void WorktreeRow::openInTerminal() { openTerminal_(info_.path); }

void WorktreeRow::copyPath() { desktop_.copyText(info_.path); }

void WorktreeRow::openPullRequest() {
  // The method is public and may be called on a row without a link, so the kind is checked before
  // the address is used.
  if (look_.pullRequest && look_.pullRequest->kind == WorktreeRowLook::PullRequestLine::Kind::link)
    desktop_.openURL(look_.pullRequest->url);
}

StudioMenu* WorktreeRow::makeMenu() {
  auto* menu = new StudioMenu(this);
  for (const std::string& item : look_.menu) {
    QAction* action = menu->addAction(qText(item));
    // Actions are matched by their text, which has to equal the presenter's wording exactly. A new
    // or renamed entry in look_.menu needs a matching line here, or choosing it does nothing.
    if (item == "Show in Folder") connect(action, &QAction::triggered, this, &WorktreeRow::revealFolder);
    if (item == "Open in Terminal") connect(action, &QAction::triggered, this, &WorktreeRow::openInTerminal);
    if (item == "Copy Path") connect(action, &QAction::triggered, this, &WorktreeRow::copyPath);
  }
  return menu;
}

// Qt sends no leave event when the pointer moves from the row onto one of its children, so the
// highlight stays on over the chip, the link and the button.
void WorktreeRow::enterEvent(QEnterEvent*) {
  hovering_ = true;
  update();
}

void WorktreeRow::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

void WorktreeRow::paintEvent(QPaintEvent*) {
  // A parent is painted before its children, so the fill lies behind the row's content.
  if (hovering_) QPainter(this).fillRect(rect(), Studio::color(Studio::hover));
}

}  // namespace lanternwick
