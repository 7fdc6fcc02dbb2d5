/*
 * Shows one saved version as a timeline row: the time, a painted line with a dot, and a card whose
 * header opens onto the diff and the actions. Setters store new state, then call showHeader for
 * texts, chips and counts, showBody for the open part, or just a repaint. A click on the header
 * only reports the wanted state to the caller, and the row opens or closes when setExpanded comes
 * back. placeReason runs after each header fill and each resize, and moves the reason chips beside
 * or under the path. The row starts without a diff and shows a spinner when open until setDiff
 * hands one in.
 */
#include "Lanternwick/Screens/Config/HistoryRow.hpp"

#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/ClearLayout.hpp"
#include "Lanternwick/DesignSystem/FlowLayout.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "Lanternwick/Model/DisplayLocale.hpp"
#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Screens/Config/DiffView.hpp"
#include "RuleEngine/Text/DateText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <ranges>

namespace lanternwick {
namespace {

// The constructor's layout, the width sum in placeReason and the line's centre in paintEvent all
// use these, so the painted timeline stays in the gap the layout leaves for it.
constexpr int timeWidth = 70, columnSpacing = 10, timelineWidth = 24;
// The dot reaches from 18 to 29 down the row. The last row's line ends at 22, behind the dot, so
// nothing sticks out below it.
constexpr int dotTop = 18, dotSide = 11, lastLineHeight = 22;
// The tool's mark and the space after it, before the path.
constexpr int markAndSpacing = 42;

// The card's header: one button over its whole area; what it shows lets the
// clicks through.
class HeaderButton final : public QAbstractButton {
 public:
  explicit HeaderButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    FocusRing::over(this, 8);
  }
  // Both hints come straight from the layout. The minimum lets the header shrink until the path is
  // cut, and before a layout is set the size is invalid, which means no preference.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

 protected:
  // The children are the button's whole look, but QAbstractButton leaves paintEvent pure virtual,
  // so an empty one is needed.
  void paintEvent(QPaintEvent*) override {}
};

// The chevron, pointing down while the row is open.
class Chevron final : public QWidget {
 public:
  explicit Chevron(QWidget* parent) : QWidget(parent) {
    setFixedSize(14, 14);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setOpen(bool open) {
    open_ = open;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin at the centre, the quarter turn spins the symbol in place from right to
    // down. The icon then runs from -5 to 5 both ways, inside the 14 by 14 widget.
    painter.translate(width() / 2.0, height() / 2.0);
    if (open_) painter.rotate(90);
    const QIcon icon = symbolIcon("chevron.right", Studio::ink3, StudioWeight::bold);
    icon.paint(&painter, QRect(-5, -5, 10, 10));
  }

 private:
  bool open_ = false;
};

}  // namespace

HistoryRow::HistoryRow(ConfigArea& config, const HistoryView::Inputs& inputs, ConfigHistory::Version version,
                       bool isLast, bool expanded, std::function<void(bool)> onExpandedChange, QWidget* parent)
    : QWidget(parent),
      config_(config),
      inputs_(inputs),
      version_(std::move(version)),
      isLast_(isLast),
      expanded_(expanded),
      onExpandedChange_(std::move(onExpandedChange)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(columnSpacing);
  row->setAlignment(Qt::AlignTop);

  auto* timeColumn = new QVBoxLayout;
  // The top margin of 19 sets the time beside the dot, which is painted from 18 down.
  timeColumn->setContentsMargins(0, 19, 0, 0);
  time_ = new StudioText(QString(), Studio::mono(11, StudioWeight::regular), Studio::ink3, StudioText::Lines::one,
                         Qt::AlignRight, this);
  time_->setFixedWidth(timeWidth);
  timeColumn->addWidget(time_);
  timeColumn->addStretch(1);
  row->addLayout(timeColumn);
  row->addSpacing(timelineWidth);  // painted by the row

  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(14, 12, 14, 12);
  stack->setSpacing(12);
  card_ = new StudioCard(content, 14, 0);
  // Hover counts over the card only, not over the time or the timeline, so the row watches the
  // card's events and not its own.
  card_->installEventFilter(this);

  header_ = new HeaderButton(content);
  // A button holds at least its preferred width by default; the header gives
  // way down to its layout's minimum, where the path is cut in the middle.
  header_->setSizePolicy(QSizePolicy::Preferred, header_->sizePolicy().verticalPolicy());
  // The mark, the path, the line counts and the chevron; under them, where
  // it doesn't fit beside the path, the reason.
  auto* headerStack = new QVBoxLayout(header_);
  headerStack->setContentsMargins(0, 0, 0, 0);
  headerStack->setSpacing(6);
  auto* headerRow = new QHBoxLayout;
  headerStack->addLayout(headerRow);
  reasonLine_ = new QHBoxLayout;
  reasonLine_->setContentsMargins(markAndSpacing, 0, 0, 0);
  headerStack->addLayout(reasonLine_);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(12);
  // Chosen once, here: setVersion doesn't redo the mark, so the row counts on its version keeping
  // a path of the same tool. A path of no known tool gets a document tile, whose 30 plus the row's
  // spacing of 12 make up markAndSpacing.
  if (const std::optional<std::string> tool = toolForConfigPath(version_.path)) {
    headerRow->addWidget(new ToolMark(qText(*tool), ToolMark::Size::medium, header_));
  } else {
    headerRow->addWidget(new IconTile("doc.text", StudioTone::neutral, 30, header_));
  }
  path_ = new StudioText(QString(), Studio::mono(13, StudioWeight::regular), Studio::ink, StudioText::Lines::one,
                         Qt::AlignLeft, header_);
  // The path gives way first, cut in the middle where its name stays; the
  // reason always shows whole.
  path_->setElideMode(Qt::ElideMiddle);
  // Ignored takes the text's own preferred width out of the layout, which then gives the path
  // whatever is left, down to the 60 set below.
  path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  path_->setMinimumWidth(60);
  // The path and, beside it where the row has room, else under it, the
  // reason (`placeReason`).
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(6);
  pathLine_ = new QHBoxLayout;
  pathLine_->setContentsMargins(0, 0, 0, 0);
  pathLine_->setSpacing(12);
  pathLine_->addWidget(path_, 1);
  texts->addLayout(pathLine_);
  headerRow->addLayout(texts, 1);
  reasonHolder_ = new QWidget(header_);
  auto* reasonLayout = new FlowLayout(6, reasonHolder_);
  reasonLayout->setContentsMargins(0, 0, 0, 0);
  // Its width never holds the row wider than the page: where it doesn't fit
  // beside the path, it goes under the header's whole width, its chips on
  // more lines where one is too narrow.
  reasonHolder_->setMinimumWidth(1);
  // Starts beside the path, in step with reasonBelow_ being false. placeReason moves the holder
  // only when that flag flips, so the two have to agree from the start.
  pathLine_->addWidget(reasonHolder_, 0, Qt::AlignVCenter);
  headerRow->addSpacing(8);
  added_ = new StudioText(QString(), Studio::mono(12, StudioWeight::regular), Studio::green, StudioText::Lines::one,
                          Qt::AlignLeft, header_);
  removed_ = new StudioText(QString(), Studio::mono(12, StudioWeight::regular), Studio::red, StudioText::Lines::one,
                            Qt::AlignLeft, header_);
  headerRow->addWidget(added_);
  headerRow->addWidget(removed_);
  chevron_ = new Chevron(header_);
  headerRow->addWidget(chevron_);
  // A click on a child would otherwise stop at the child and never reach the header. The loop runs
  // once the marks, texts and chevron exist; chips made later get the same attribute in
  // showHeader.
  for (QWidget* child : header_->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(header_, &QAbstractButton::clicked, this, [this] {
    if (onExpandedChange_) onExpandedChange_(!expanded_);
  });
  stack->addWidget(header_);

  body_ = new QWidget(content);
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(12);
  hiddenPrevious_ = new QWidget(body_);
  auto* hiddenLine = new QHBoxLayout(hiddenPrevious_);
  hiddenLine->setContentsMargins(0, 0, 0, 0);
  hiddenLine->setSpacing(8);
  hiddenPreviousText_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink2,
                                       StudioText::Lines::wrap, Qt::AlignLeft, hiddenPrevious_);
  hiddenLine->addWidget(hiddenPreviousText_, 1);
  showFirstSavedButton_ = symbolButton(QString(), "clock", StudioButtonStyle::Kind::ghost, hiddenPrevious_);
  hiddenLine->addWidget(showFirstSavedButton_);
  // Reads the member at the click, so the callback from the latest setLook runs. Before the first
  // setLook there is none.
  connect(showFirstSavedButton_, &QAbstractButton::clicked, this, [this] {
    if (showFirstSaved_) showFirstSaved_();
  });
  hiddenPrevious_->hide();
  bodyLayout->addWidget(hiddenPrevious_);
  diffArea_ = new QVBoxLayout;
  diffArea_->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addLayout(diffArea_);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  restoreButton_ = symbolButton(QString::fromUtf8("Restore this version\u2026"), "clock.arrow.circlepath",
                                StudioButtonStyle::Kind::glass, body_);
  openButton_ = symbolButton("Open file", "arrow.up.forward.square", StudioButtonStyle::Kind::ghost, body_);
  revealButton_ = symbolButton("Show in Folder", "folder", StudioButtonStyle::Kind::ghost, body_);
  actions->addWidget(restoreButton_);
  actions->addWidget(openButton_);
  actions->addWidget(revealButton_);
  actions->addStretch(1);
  bodyLayout->addLayout(actions);
  stack->addWidget(body_);
  connect(restoreButton_, &QAbstractButton::clicked, this, &HistoryRow::confirmRestore);
  // The path is read at the click, so a version swapped in by setVersion is the one opened.
  connect(openButton_, &QAbstractButton::clicked, this, [this] { inputs_.actions.openInEditor(version_.path, 1); });
  connect(revealButton_, &QAbstractButton::clicked, this, [this] { inputs_.desktop.reveal(version_.path); });

  auto* cardColumn = new QVBoxLayout;
  cardColumn->setContentsMargins(0, 0, 0, 10);
  cardColumn->addWidget(card_);
  row->addLayout(cardColumn, 1);

  // Both run with a default look and no diff, so a row made open begins with the spinner. The look
  // and the diff come later through setLook and setDiff.
  showHeader();
  showBody();
}

// Only the painted line depends on this, so a repaint is enough.
void HistoryRow::setLast(bool isLast) {
  if (isLast_ == isLast) return;
  isLast_ = isLast;
  update();
}

void HistoryRow::setExpanded(bool expanded) {
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  showBody();
}

// Keeps the diff and leaves the body as it is. The repaint is for the dot, whose colour follows
// the version's reason and which showHeader doesn't touch.
void HistoryRow::setVersion(ConfigHistory::Version version) {
  version_ = std::move(version);
  showHeader();
  update();
}

void HistoryRow::setLook(HistoryRowLook look, std::function<void()> showFirstSaved) {
  // Stored ahead of the comparison, because an equal look can still come with a new callback.
  showFirstSaved_ = std::move(showFirstSaved);
  if (look_ == look) return;
  look_ = std::move(look);
  showHeader();
}

QString HistoryRow::hiddenPreviousText() const {
  // The note lies in the body, so a closed row gives an empty string even when the look has a text
  // for it. Asking relative to the row makes the answer independent of the row being on screen.
  return hiddenPrevious_->isVisibleTo(this) ? hiddenPreviousText_->text() : QString();
}

// An empty vector is a diff that arrived without entries, which showBody treats differently from
// no diff yet. The counts in the header and the content in the body both depend on it.
void HistoryRow::setDiff(std::vector<LineDiff::Entry> diff) {
  diff_ = std::move(diff);
  showHeader();
  showBody();
}

// Fills the header from the version, the look and the diff, and also the restore button and the
// hidden copies note in the body, which follow the look too. It ends with placeReason, since new
// chips or counts change the room left for the path.
void HistoryRow::showHeader() {
  time_->setText(qText(dateText(version_.date, DateTextStyle::shortTime, displayLocaleName())));
  const std::string pathText = historyPathText(version_, inputs_.home);
  path_->setText(qText(pathText));
  // The chips are built anew on each call, so the holder is emptied first; otherwise they would
  // pile up.
  clearLayout(reasonHolder_->layout());
  const StudioToken* tint = nullptr;
  // The dot's ring in paintEvent uses the same kinds and colours, so chip and ring agree. Other
  // reasons leave the tint null.
  switch (historyReasonKind(version_.reason)) {
    case HistoryReasonKind::afterUpdate: tint = &Studio::accent; break;
    case HistoryReasonKind::restored: tint = &Studio::green; break;
    case HistoryReasonKind::other: break;
  }
  chips_.clear();
  const HistoryRowLook& look = look_;
  if (look.currentChip) {
    auto* current = new Chip(qText(*look.currentChip), &Studio::blue, false, reasonHolder_);
    current->setAttribute(Qt::WA_TransparentForMouseEvents);
    chips_.push_back(current);
  }
  const std::string reason = displaySafeText(version_.reason);
  auto* chip = new Chip(qText(reason), tint, false, reasonHolder_);
  chip->setAttribute(Qt::WA_TransparentForMouseEvents);
  chips_.push_back(chip);
  // With both chips, chips_ holds the current one and then the reason, and walking it backwards
  // puts the reason first in the layout.
  for (QWidget* shown : chips_ | std::views::reverse) reasonHolder_->layout()->addWidget(shown);
  header_->setAccessibleName(qText(historyRowHeaderName(pathText, reason, look)));
  restoreButton_->setEnabled(look.canRestore);
  restoreButton_->setToolTip(look.restoreNote ? qText(*look.restoreNote).toHtmlEscaped() : QString());
  hiddenPreviousText_->setText(qText(look.hiddenPreviousText.value_or("")));
  showFirstSavedButton_->setText(qText(look.showFirstSavedButton.value_or("")));
  hiddenPrevious_->setVisible(look.hiddenPreviousText.has_value());
  // Until the diff is in, both counts stay 0 and both labels hidden. After that a zero side stays
  // hidden, so 3 added and 0 removed lines show one count.
  std::size_t added = 0, removed = 0;
  if (diff_) {
    const HistoryDiffLook diffLook = presentHistoryDiff(*diff_);
    added = diffLook.added;
    removed = diffLook.removed;
  }
  added_->setText(qText(addedLinesText(added)));
  added_->setVisible(added > 0);
  removed_->setText(qText(removedLinesText(removed)));
  removed_->setVisible(removed > 0);
  placeReason();
}

void HistoryRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeReason();
}

void HistoryRow::placeReason() {
  // The header's width from the row's: the time column, the timeline and the
  // card's padding lie before it.
  constexpr int cardPadding = 28, shortestPath = 240;
  // Takes 142 off the row's width. Say the row is 600 wide, the chips 150 and no counts show: the
  // header is 458, the rest needs 42 + 12 + 150 + 8 + 14 + 12 = 238, and 220 are left. A path of
  // 200 keeps the reason beside it, while one of 300 wants 240 and sends it below. At a row width
  // of 800, 420 are left and both paths keep it beside them.
  const int header = width() - timeWidth - timelineWidth - 2 * columnSpacing - cardPadding;
  int besides = markAndSpacing + 12 + reasonHolder_->layout()->sizeHint().width() + 8 + chevron_->width() + 12;
  // isHidden asks for the label's own flag. isVisible would be false for both labels as long as
  // the row isn't on screen, and the sum would come out too small.
  if (!added_->isHidden()) besides += added_->sizeHint().width() + 12;
  if (!removed_->isHidden()) besides += removed_->sizeHint().width() + 12;
  // A short path stays whole; a long one keeps room enough to read its ends.
  const bool below = header - besides < std::min(path_->sizeHint().width(), shortestPath);
  // The holder moves only when the answer flips, so most steps of a resize leave the layouts
  // alone.
  if (below == reasonBelow_) return;
  reasonBelow_ = below;
  // Taking a widget out of a layout that doesn't hold it does nothing, so there is no need to know
  // which of the two has it.
  pathLine_->removeWidget(reasonHolder_);
  reasonLine_->removeWidget(reasonHolder_);
  if (below) {
    reasonLine_->addWidget(reasonHolder_);
  } else {
    pathLine_->addWidget(reasonHolder_, 0, Qt::AlignVCenter);
  }
}

// Sets the chevron, the card's highlight and the body's visibility in both states, but rebuilds
// the content only when open. A closed row may keep its old content in the hidden body until it is
// opened again.
void HistoryRow::showBody() {
  // The cast holds because the constructor stores nothing but a Chevron here. The member is a
  // plain QWidget since the class is local to this source file.
  static_cast<Chevron*>(chevron_)->setOpen(expanded_);
  card_->setHovering(hovering_ || expanded_);
  body_->setVisible(expanded_);
  update();
  if (!expanded_) return;
  // deleteLater only acts once control is back in the event loop, so the old content leaves the
  // layout now and the pointer is cleared before a new one is made.
  if (diffContent_) {
    diffArea_->removeWidget(diffContent_);
    diffContent_->deleteLater();
    diffContent_ = nullptr;
  }
  // No diff yet gives the spinner, a diff with entries the diff view, and an empty diff a sentence
  // that depends on whether an earlier version exists.
  if (!diff_) {
    diffContent_ = new StudioSpinner(16, body_);
  } else if (!diff_->empty()) {
    diffContent_ = new DiffView(presentHistoryDiff(*diff_), body_);
  } else {
    const bool hasPrevious = config_.configHistory().previousVersion(version_).has_value();
    diffContent_ = new StudioText(qText(emptyDiffText(hasPrevious)), Studio::font(13, StudioWeight::regular),
                                  Studio::ink2, StudioText::Lines::wrap, Qt::AlignLeft, body_);
  }
  diffArea_->addWidget(diffContent_);
}

// This and the two queries below check expanded_ first, because a closed row can still hold
// content from when it was open. The cast then gives null for any other kind of content.
DiffView* HistoryRow::diffView() const { return expanded_ ? qobject_cast<DiffView*>(diffContent_) : nullptr; }

bool HistoryRow::showsSpinner() const { return expanded_ && qobject_cast<StudioSpinner*>(diffContent_) != nullptr; }

QString HistoryRow::emptyText() const {
  auto* text = expanded_ ? qobject_cast<StudioText*>(diffContent_) : nullptr;
  return text ? text->text() : QString();
}

// Goes by the labels' own hidden flags, so it also works before the row is on screen.
QString HistoryRow::countsText() const {
  QStringList parts;
  if (!added_->isHidden()) parts << added_->text();
  if (!removed_->isHidden()) parts << removed_->text();
  return parts.join(' ');
}

QString HistoryRow::pathText() const { return path_->text(); }

QString HistoryRow::pathShown() const { return path_->elidedText(); }

QString HistoryRow::timeText() const { return time_->text(); }

void HistoryRow::confirmRestore() {
  // One confirmation at a time: the pointer stays set from here until the dialog's finished signal
  // clears it.
  if (confirmation_) return;
  confirmation_ = new StudioDialog(this);
  confirmation_->setTitle(qText(historyRestoreQuestion(version_, inputs_.home, displayLocaleName())));
  confirmation_->setMessage("The file as it is now is saved first, so you can switch back.");
  QAbstractButton* restore = confirmation_->addButton("Restore", StudioDialog::Role::confirm);
  // Cancel is the default, so pressing Enter right away doesn't restore anything.
  confirmation_->setDefaultButton(confirmation_->addButton("Cancel", StudioDialog::Role::cancel));
  // Only the Restore button counts as a yes. The dialog is still sending its signal here, hence
  // deleteLater, and the pointer is cleared before the restore starts.
  connect(confirmation_, &QDialog::finished, this, [this, restore] {
    const bool confirmed = confirmation_->clickedButton() == restore;
    confirmation_->deleteLater();
    confirmation_ = nullptr;
    if (confirmed) inputs_.actions.restore(version_);
  });
  // Returns without waiting for the answer, which arrives in the handler connected above.
  confirmation_->open();
}

// A row 100 high draws its line over all 100, so it meets the line of a row right below, or over
// 22 when it is the last. The minimum covers a row shorter than that.
int HistoryRow::timelineHeight() const { return isLast_ ? std::min(lastLineHeight, height()) : height(); }

// The hover state is remembered because showBody needs it when the row closes under the pointer.
// The event isn't consumed, so the card still gets it.
bool HistoryRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    hovering_ = event->type() == QEvent::Enter;
    card_->setHovering(hovering_ || expanded_);
  }
  return QWidget::eventFilter(watched, event);
}

void HistoryRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // 70 + 10 + 12 = 92, so the line runs from 91.5 to 92.5 and the dot from 86.5 to 97.5. The line
  // is painted first and the dot covers it.
  const double centre = timeWidth + columnSpacing + timelineWidth / 2.0;
  painter.fillRect(QRectF(centre - 0.5, 0, 1, timelineHeight()), Studio::color(Studio::lineStrong));

  const QRectF dot(centre - dotSide / 2.0, dotTop, dotSide, dotSide);
  const HistoryReasonKind kind = historyReasonKind(version_.reason);
  if (kind == HistoryReasonKind::afterUpdate) {
    // A soft glow of radius 5 around the dot.
    QColor glow = Studio::color(Studio::accent);
    // From the widest circle to the narrowest, with alpha rising from 0.0264 at step 5 to 0.132 at
    // step 1. The circles overlap, so the glow is strongest next to the dot and fades outwards.
    for (int step = 5; step >= 1; --step) {
      glow.setAlphaF(0.6 * 0.22 * (6 - step) / 5.0);
      painter.setPen(Qt::NoPen);
      painter.setBrush(glow);
      painter.drawEllipse(dot.adjusted(-step, -step, step, step));
    }
  }
  painter.setPen(Qt::NoPen);
  // Closed, the dot is filled with the ground colour, which hides the line behind the ring; open,
  // it is solid and gets no ring.
  painter.setBrush(Studio::color(expanded_ ? Studio::ink : Studio::ground));
  painter.drawEllipse(dot);
  if (!expanded_) {
    const StudioToken& ring = kind == HistoryReasonKind::afterUpdate ? Studio::accent
                              : kind == HistoryReasonKind::restored  ? Studio::green
                                                                     : Studio::ink3;
    painter.setPen(QPen(Studio::color(ring), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 to each side of its path, so the inset of 1 keeps the ring within the
    // dot's 11.
    painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
  }
}

}  // namespace lanternwick
