/*
 * Turns the model's last report into a scrolled page and follows two sources, the report and the
 * focused group. A report change runs showReport, which picks the layout, fills the figures,
 * brings the cards up to date, rebuilds the pills and applies the filter; the filter comes after
 * the cards because it reads them. A focus change marks the rule's card, clears the filter,
 * scrolls there after a short wait and later drops the focus. The filter only hides and shows
 * cards, it does not remove them.
 */
#include "Lanternwick/Screens/Config/FindingsList.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/FittingGrid.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/Config/FindingFocus.hpp"
#include "Lanternwick/Model/Config/FindingGroups.hpp"
#include "Lanternwick/Model/Config/FindingsListPresenter.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/Config/FindingCard.hpp"
#include "Lanternwick/Screens/Config/RecentFixBanner.hpp"
#include "Lanternwick/Screens/Config/ToolUpdateCards.hpp"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include <algorithm>

namespace lanternwick {
namespace {

// The scroll and the mark's 2 s start in the same callback, so with a 300 ms scroll about 1.7 s
// are left with the card at rest.
constexpr double focusWaitSeconds = 0.1;
constexpr double focusMarkSeconds = 2.0;
constexpr int scrollMilliseconds = 300;

StudioTone readoutTone(SummaryReadoutLook::Tone tone) {
  switch (tone) {
    case SummaryReadoutLook::Tone::neutral: return StudioTone::neutral;
    case SummaryReadoutLook::Tone::red: return StudioTone::red;
    case SummaryReadoutLook::Tone::accent: return StudioTone::accent;
  }
  return StudioTone::neutral;
}

const StudioToken& symbolToken(SummaryReadoutLook::SymbolInk ink) {
  switch (ink) {
    case SummaryReadoutLook::SymbolInk::ink3: return Studio::ink3;
    case SummaryReadoutLook::SymbolInk::red: return Studio::red;
    case SummaryReadoutLook::SymbolInk::accent: return Studio::accent;
    case SummaryReadoutLook::SymbolInk::blue: return Studio::blue;
  }
  return Studio::ink3;
}

StudioTone pillDot(Severity severity) {
  switch (severity) {
    case Severity::error: return StudioTone::red;
    case Severity::warning: return StudioTone::accent;
    case Severity::info: return StudioTone::blue;
  }
  return StudioTone::red;
}

// takeAt passes the item to the caller, and deleting an item leaves its widget alive, so both go
// here. An item without a widget is fine, as deleting null does nothing.
void clear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

}  // namespace

FindingsList::FindingsList(ConfigArea& config, const ConfigView::Inputs& inputs, QWidget* parent)
    : QWidget(parent), config_(config), inputs_(inputs) {
  pages_ = new QStackedLayout(this);
  // The order of the two addWidget calls on pages_ counts: showReport picks index 0 for this
  // loading page and 1 for the scrolled page added below.
  pages_->addWidget(new StudioLoading(QString::fromUtf8("Checking your agent configs\u2026")));

  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  // The figures cast their shadows onto the page's column, past the edge of
  // their grid; two to a row where four would cut their names.
  summary_ = new FittingGrid(12, content);
  stack->addWidget(summary_);
  fixBanner_ = new RecentFixBanner(config_, inputs_.actions, content);
  stack->addWidget(fixBanner_);
  toolUpdates_ = new ToolUpdateCards(config_, inputs_.desktop, content);
  stack->addWidget(toolUpdates_);
  noIssues_ =
      new StudioBanner("checkmark.seal.fill", "No config issues",
                       "Every config file parses, and every hook, script, and MCP command points somewhere real.",
                       StudioTone::green, {}, content);
  appear(noIssues_, 0.06);
  stack->addWidget(noIssues_);
  filterRow_ = new QWidget(content);
  auto* filterLayout = new QHBoxLayout(filterRow_);
  filterLayout->setContentsMargins(0, 0, 0, 0);
  filterLayout->setSpacing(8);
  pillHolder_ = new QWidget(filterRow_);
  auto* pills = new QHBoxLayout(pillHolder_);
  pills->setContentsMargins(0, 0, 0, 0);
  pills->setSpacing(8);
  filterLayout->addWidget(pillHolder_);
  filterLayout->addStretch(1);
  filterLayout->addWidget(new StudioText("Most serious first", Studio::font(12, StudioWeight::regular), Studio::ink3,
                                         StudioText::Lines::one, Qt::AlignLeft, filterRow_));
  stack->addWidget(filterRow_);
  cardsHolder_ = new QWidget(content);
  auto* cards = new QVBoxLayout(cardsHolder_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(14);
  cards_ = std::make_unique<KeyedList<FindingGroup, std::string, FindingCard>>(
      cards,
      KeyedList<FindingGroup, std::string, FindingCard>::Parts{
          .key = [](const FindingGroup& group) { return group.ruleID; },
          .make =
              [this](const FindingGroup& group, std::size_t) {
                // An empty focus equals no rule id, so the card then starts unmarked. The mark is
                // set here too because updateHighlights runs only on a focus change and would miss
                // a card made later.
                auto* card = new FindingCard(config_, inputs_.actions, inputs_.desktop, group.findings,
                                             inputs_.focus.group() == group.ruleID, 3, cardsHolder_);
                card->setProperty("newCard", true);
                return card;
              },
          .update = [](FindingCard& card, const FindingGroup& group, std::size_t) { card.setFindings(group.findings); },
          // A card's places read the model's state too.
          .updateEqualRows = true,
      });
  stack->addWidget(cardsHolder_);
  stack->addStretch(1);

  column_ = new StudioColumn(content, 20, 36);
  scroll_ = pageScrollArea(column_);
  pages_->addWidget(scroll_);

  scrolling_.setDuration(scrollMilliseconds);
  scrolling_.setEasingCurve(QEasingCurve::InOutQuad);
  connect(&scrolling_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { scroll_->verticalScrollBar()->setValue(value.toInt()); });

  showReport();
  onChange(config_, {ConfigArea::Field::report}, this, [this] { showReport(); });
  onChange(inputs_.focus, {FindingFocus::Field::group}, this, [this] {
    updateHighlights();
    // In the other layouts there is no card to scroll to; showReport makes up for it when the
    // findings come in.
    if (layout_ == Layout::findings) revealFocusedGroup();
  });
}

void FindingsList::showReport() {
  const std::optional<DoctorReport>& report = config_.report();
  const Layout before = layout_;
  layout_ = !report ? Layout::loading : report->findings.empty() ? Layout::noFindings : Layout::findings;
  pages_->setCurrentIndex(layout_ == Layout::loading ? 0 : 1);
  // Without a report the cards and pills stay as they are behind the loading page, so the cards
  // are still there to be matched when the next report comes.
  if (!report) return;

  fillSummary();
  noIssues_->setVisible(layout_ == Layout::noFindings);
  filterRow_->setVisible(layout_ == Layout::findings);
  cardsHolder_->setVisible(layout_ == Layout::findings);

  // Cards stay by rule id; a rule gone from the report takes its card along.
  cards_->show(groupFindings(report->findings));

  fillPills();
  // Runs after cards_->show, since it reads the severities from the cards' own findings and
  // decides whether a new card is visible.
  applyFilter();
  // Only on entering the findings layout, for a focus set while it was not showing. A further
  // report with findings leaves the scroll position alone.
  if (layout_ == Layout::findings && before != Layout::findings) revealFocusedGroup();
}

void FindingsList::fillSummary() {
  const std::vector<SummaryReadoutLook> looks = summaryReadouts(*config_.report());
  if (looks == summaryLooks_) return;
  // Lists of different length are not equal, so on a match each index fits both looks and
  // readouts_, which is filled in step with summaryLooks_.
  const bool sameKinds = std::ranges::equal(looks, summaryLooks_, [](const auto& a, const auto& b) {
    return a.caption == b.caption && a.tone == b.tone && a.symbolInk == b.symbolInk;
  });
  if (sameKinds) {
    // Only the figures changed: they cross-fade in place.
    for (std::size_t index = 0; index < looks.size(); ++index) readouts_[index]->setValue(qText(looks[index].value));
    summaryLooks_ = looks;
    return;
  }
  // Taken before the clear, so that only the first set of figures plays an entrance and a later
  // set is put in place without one.
  const bool first = readouts_.empty();
  summary_->clear();
  readouts_.clear();
  summaryLooks_ = looks;
  for (const SummaryReadoutLook& look : looks) {
    const int size = look.symbol == "doc.text" ? 13 : 14;
    auto* readout =
        new Readout(qText(look.label), qText(look.value), QString(), qText(look.caption), readoutTone(look.tone),
                    new SymbolView(qText(look.symbol), symbolToken(look.symbolInk), {size + 2, size + 2}, size + 2,
                                   StudioWeight::medium));
    summary_->addWidget(readout);
    readouts_.push_back(readout);
    if (first) appear(readout, 0);
  }
}

void FindingsList::fillPills() {
  clear(pillHolder_->layout());
  for (const SeverityPillLook& look : severityPills(*config_.report(), filter_)) {
    FilterPill::Options options;
    if (look.severity) options.dot = pillDot(*look.severity);
    // Copied out because the pill's callback outlives look, which ends with the loop. A pill
    // without a severity passes nullopt and so clears the filter.
    const std::optional<Severity> severity = look.severity;
    auto* pill = new FilterPill(
        qText(look.title), static_cast<int>(look.count), look.on, options, [this, severity] { setFilter(severity); },
        pillHolder_);
    pillHolder_->layout()->addWidget(pill);
  }
}

void FindingsList::setFilter(std::optional<Severity> filter) {
  filter_ = filter;
  if (!config_.report()) return;
  const std::vector<SeverityPillLook> looks = severityPills(*config_.report(), filter_);
  // The pills are switched in place, not rebuilt: the call can come from a pill's own click, and
  // fillPills would delete that pill while its handler runs. Both lists follow the order of
  // severityPills, so they are matched by index.
  const std::vector<FilterPill*> shown = pills();
  for (std::size_t index = 0; index < shown.size() && index < looks.size(); ++index)
    shown[index]->setOn(looks[index].on);
  applyFilter();
}

void FindingsList::applyFilter() {
  std::vector<Severity> severities;
  for (const FindingCard* card : cards_->widgets()) severities.push_back(card->findings().front().severity);
  const std::vector<std::size_t> shown = shownGroups(severities, filter_);
  for (FindingCard* card : cards_->widgets()) card->setVisible(false);
  // shown holds indexes into the card list, while position counts only the visible cards. With
  // shown = {0, 2}, card 2 is at position 1 and waits cardAppearDelay(1), with no gap for the
  // hidden card 1.
  for (std::size_t position = 0; position < shown.size(); ++position) {
    FindingCard* card = cards_->widgets()[shown[position]];
    card->setVisible(true);
    // A card made while filtered out keeps this flag until the filter first lets it show. A card
    // shown before does not play its entrance again.
    if (card->property("newCard").toBool()) {
      // The delay counts the cards shown when the card first comes in.
      card->setProperty("newCard", false);
      card->setProperty("appearDelay", cardAppearDelay(position));
      appear(card, cardAppearDelay(position));
    }
  }
}

std::vector<FindingCard*> FindingsList::shownCards() const {
  std::vector<FindingCard*> shown;
  if (layout_ != Layout::findings) return shown;
  // isHidden asks for the card's own flag, not whether it is on screen, so the answer holds even
  // while the whole list is out of view.
  for (FindingCard* card : cards_->widgets())
    if (!card->isHidden()) shown.push_back(card);
  return shown;
}

std::vector<FilterPill*> FindingsList::pills() const {
  const auto found = pillHolder_->findChildren<FilterPill*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}

// Measured against the column and not the viewport, so the value does not change with the scroll
// position.
int FindingsList::cardTop(const FindingCard* card) const { return card->mapTo(column_, QPoint(0, 0)).y(); }

void FindingsList::updateHighlights() {
  for (const std::string& rule : cards_->keys()) cards_->find(rule)->setHighlighted(inputs_.focus.group() == rule);
}

void FindingsList::revealFocusedGroup() {
  const std::optional<std::string> focus = inputs_.focus.group();
  // Dropping the focus fires the focus handler again, and that round ends here, without resetting
  // the filter or scrolling.
  if (!focus) return;
  // A filter could be hiding the focused card, and scrollToRule skips hidden ones.
  setFilter(std::nullopt);
  Scheduler& scheduler = config_.context().scheduler;
  scheduler.schedule(focusWaitSeconds, this, [this, rule = *focus, &scheduler] {
    scrollToRule(rule);
    scheduler.schedule(focusMarkSeconds, this, [this, rule] {
      // Clears only its own focus. If A is focused at 0 s and B at 1 s, A's callback at 2.1 s
      // finds B and leaves it; B is cleared at 3.1 s.
      if (inputs_.focus.group() == rule) inputs_.focus.setGroup(std::nullopt);
    });
  });
}

void FindingsList::scrollToRule(const std::string& ruleID) {
  FindingCard* found = cards_->find(ruleID);
  if (found == nullptr || found->isHidden()) return;
  // Layouts may still be pending (a filter just reset, a report just
  // arrived): let them run first, so the card's place is where it is drawn.
  for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QScrollBar* bar = scroll_->verticalScrollBar();
  // With a bar range of 0 to 300, a card at 500 asks for 484 and gets 300, and a card at 10 asks
  // for -6 and gets 0.
  const int target = std::clamp(cardTop(found) - revealMargin, bar->minimum(), bar->maximum());
  // Stopped before the jump as well, since a running scroll would go on writing its own values
  // over it.
  scrolling_.stop();
  if (motionReduced() || !isVisible()) {
    bar->setValue(target);
    return;
  }
  scrolling_.setStartValue(bar->value());
  scrolling_.setEndValue(target);
  scrolling_.start();
}

}  // namespace lanternwick
