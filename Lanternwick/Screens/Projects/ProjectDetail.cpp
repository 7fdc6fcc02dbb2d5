/*
 * Shows one project as a page of cards whose rows lead to other sections. The constructor builds
 * the frame and the cards from a first look with nothing loaded; from then on refresh() presents
 * the project again with what the model holds, and fillCard remakes only the cards whose look
 * changed. A new project and changes in the worktrees, sessions and disk areas all end in
 * refresh(). Cards are matched to looks by position, so the presenter has to keep their order. A
 * clicked row goes through follow(), after which this screen may be gone.
 */
#include "Lanternwick/Screens/Projects/ProjectDetail.hpp"

#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/CardSectionHeader.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/Config/FindingGroups.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "Lanternwick/Screens/Projects/ProjectRow.hpp"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

constexpr StudioButtonStyle smallGhost{StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small};

const StudioToken& toneToken(ProjectDetailRowLook::Tone tone) {
  switch (tone) {
    case ProjectDetailRowLook::Tone::ink3: return Studio::ink3;
    case ProjectDetailRowLook::Tone::accent: return Studio::accent;
    case ProjectDetailRowLook::Tone::red: return Studio::red;
    case ProjectDetailRowLook::Tone::blue: return Studio::blue;
  }
  // Catches a value the switch does not name and draws it in ink3.
  return Studio::ink3;
}

// The mark is made without a parent; fillCard hands it straight to the new MiniRow.
QWidget* leadMark(const ProjectDetailRowLook& row) {
  if (row.mark == ProjectDetailRowLook::Mark::tool) return new ToolMark(qText(row.markName), ToolMark::Size::small);
  return new SymbolView(qText(row.markName), toneToken(row.tone), {16, 16}, 13, StudioWeight::semibold);
}

std::vector<std::vector<Finding>> findingLists(const std::vector<Finding>& findings) {
  std::vector<std::vector<Finding>> lists;
  // The groups are taken by non-const reference so that their findings can be moved out instead of
  // copied.
  for (FindingGroup& group : groupFindings(findings)) lists.push_back(std::move(group.findings));
  return lists;
}

}  // namespace

ProjectDetail::ProjectDetail(AppModel& model, ProjectActivity project, std::function<void()> back, QWidget* parent)
    : QWidget(parent), model_(model), project_(std::move(project)), backAction_(std::move(back)) {
  back_ = new StudioButton(QStringLiteral("All projects"),
                           {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small});
  back_->setIcon(symbolIcon(QStringLiteral("chevron.left"), Studio::ink));
  connect(back_, &QAbstractButton::clicked, this, [this] {
    // The callback may be empty, and calling an empty std::function throws.
    if (backAction_) backAction_();
  });
  reveal_ = new StudioButton(QStringLiteral("Show in Folder"), smallGhost);
  // The root is read at the click, so the button follows a project replaced through setProject.
  connect(reveal_, &QAbstractButton::clicked, this, [this] { model_.desktop().reveal(project_.root); });

  column_ = new QWidget;
  auto* stack = new QVBoxLayout(column_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  // This first look, without findings or loads, settles how many cards there are and their titles,
  // details and buttons. Later looks change only the subtitle and the card bodies.
  look_ = presentProjectDetail(project_, {}, {}, model_.home(), model_.context().clock.now());
  // Sized once before the loop, so the Card references taken below stay valid.
  cards_.resize(look_.cards.size());
  for (std::size_t index = 0; index < look_.cards.size(); ++index) {
    const ProjectCardLook& shown = look_.cards[index];
    Card& card = cards_[index];
    card.button = new StudioButton(qText(shown.buttonText), smallGhost);
    card.button->setAccessibleName(qText(shown.buttonName));
    // Copied because the click comes long after this loop, when refresh() may have replaced the
    // look that shown refers to.
    const Section target = shown.target;
    connect(card.button, &QAbstractButton::clicked, this, [this, target] { model_.setSelection(target); });
    auto* content = new QWidget;
    // The card's padding is given less the rows' outset, which the content's
    // margins give back, so a row's highlight reaches past the text uncut.
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(MiniRow::outset, MiniRow::outset, MiniRow::outset, MiniRow::outset);
    lines->setSpacing(8);
    const std::optional<QString> detail = shown.detail ? std::optional<QString>(qText(*shown.detail)) : std::nullopt;
    lines->addWidget(new CardSectionHeader(qText(shown.title), detail, card.button));
    card.body = new QWidget;
    auto* body = new QVBoxLayout(card.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    MiniRow::addHolderTo(*lines, card.body);
    // The padding of 16 - outset and the content's margin of outset add up to 16 around the text,
    // whatever the outset is.
    StudioCard* background = cardBackground(content, 16 - MiniRow::outset);
    // With Minimum the size hint is the least height, so a card is not squeezed below its rows;
    // the stretch after the cards takes the spare room.
    background->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    stack->addWidget(background);
  }
  stack->addStretch(1);

  QScrollArea* scroll = pageScrollArea(new StudioColumn(column_, 20, 36));
  page_ = new StudioPage(qText(look_.title), qText(look_.subtitle), scroll, nullptr, {back_, reveal_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);

  // Runs only once page_ and every card exist, as it writes to the header and to each card's body.
  refresh();
  // The page's own texts for what has not loaded; the project itself comes
  // from the list through setProject.
  onChange(model_.worktrees(), {WorktreesArea::Field::worktrees}, this, [this] { refresh(); });
  onChange(model_.sessions(), {SessionsArea::Field::transcriptSummaries}, this, [this] { refresh(); });
  onChange(model_.disk(), {DiskArea::Field::diskReport}, this, [this] { refresh(); });
}

void ProjectDetail::setProject(ProjectActivity project) {
  if (project == project_) return;
  project_ = std::move(project);
  refresh();
}

void ProjectDetail::refresh() {
  // has_value() tells whether a load has arrived, not whether it found something: an empty result
  // counts as loaded.
  const ProjectLoads loads{.worktreesScanned = model_.worktrees().worktrees().has_value(),
                           .transcriptsRead = model_.sessions().transcriptSummaries().has_value(),
                           .diskMeasured = model_.disk().diskReport().has_value()};
  look_ = presentProjectDetail(project_, findingLists(project_.findings), loads, model_.home(),
                               model_.context().clock.now());
  page_->header()->setSubtitle(qText(look_.subtitle));
  // Bounded by both sizes, so a look with fewer or more cards than were built never indexes past
  // either list.
  for (std::size_t index = 0; index < cards_.size() && index < look_.cards.size(); ++index)
    fillCard(cards_[index], look_.cards[index]);
}

void ProjectDetail::fillCard(Card& card, const ProjectCardLook& look) {
  // A card whose look is the same keeps its widgets, so when a disk report changes one card, the
  // rows of the others are not remade under the pointer.
  if (card.look == look) return;
  card.look = look;
  auto* body = static_cast<QVBoxLayout*>(card.body->layout());
  while (QLayoutItem* item = body->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // These pointers refer to widgets deleted just above, so they are cleared before either path
  // below sets them again.
  card.rows.clear();
  card.empty = nullptr;
  if (look.rows.empty()) {
    card.empty = new StudioText(qText(look.emptyText), Studio::font(12, StudioWeight::regular), Studio::ink3,
                                StudioText::Lines::wrap);
    body->addWidget(card.empty);
    // Comes after addWidget, which gives the text its parent; shown before that, it would open as
    // a window of its own.
    card.empty->show();
    return;
  }
  for (const ProjectDetailRowLook& row : look.rows) {
    // The closure holds its own copy of the row, since the look it came from is replaced at the
    // next refresh.
    auto* mini = new MiniRow(
        qText(row.title), qText(row.value), [this, row] { follow(row); }, leadMark(row));
    mini->setToolTip(plainToolTip(qText(row.title)));
    MiniRow::addTo(*body, mini);
    card.rows.push_back(mini);
  }
}

void ProjectDetail::follow(const ProjectDetailRowLook& row) {
  // The Config screen reads the focus when it opens, so it goes first. The
  // selection replaces this screen: nothing here is touched after it.
  AppModel& model = model_;
  // The row lives in the clicked widget's closure and can go with it, so the target is copied
  // before the model is called. The local model reference likewise spares a read through this
  // screen.
  const Section target = row.target;
  if (row.focusGroup) model.setFocusedFindingGroup(row.focusGroup);
  model.setSelection(target);
}

// Gives nothing for a card that shows rows; an index past the last card throws std::out_of_range.
std::optional<QString> ProjectDetail::emptyText(std::size_t card) const {
  const Card& shown = cards_.at(card);
  if (!shown.empty) return std::nullopt;
  return shown.empty->text();
}

void ProjectDetail::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Hiding and showing the page during a load does not ask for a second one.
  if (preparing_) return;
  // Set before the call, so that even a result delivered at once would clear the flag last.
  preparing_ = true;
  // The model's loads run on to their end whatever becomes of the page; only
  // this wait belongs to it, and it is dropped with the page.
  Tasks::apply(model_.prepareProjects(), this, [page = QPointer<ProjectDetail>(this)] {
    // Lets the next show ask for the loads again. The pointer is null once the page has been
    // deleted.
    if (page) page->preparing_ = false;
  });
}

}  // namespace lanternwick
