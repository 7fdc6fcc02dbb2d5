/*
 * Shows a fixed header with tabs over one body widget that is replaced on each switch. A click on
 * a tab, a newly focused finding group and the kit's tab name all go through showTab, which
 * deletes the old body and lets makeBody build the next one into holder_. findings(), inventory()
 * and history() cast body_, so each returns null while another tab shows. The header follows the
 * configuration area separately, through updateHeader.
 */
#include "Lanternwick/Screens/Config/ConfigView.hpp"

#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/FindingFocus.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/Config/FindingCard.hpp"
#include "Lanternwick/Screens/Config/FindingsList.hpp"
#include "Lanternwick/Screens/Config/HistoryRow.hpp"
#include "Lanternwick/Screens/Config/HistoryView.hpp"
#include "Lanternwick/Screens/Config/InventoryView.hpp"

#include <QBoxLayout>

namespace lanternwick {

#ifdef LW_DEMO
namespace {

// The kit names a tab by its title in lower case ("history").
std::optional<ConfigTab> tabFromKitName(std::string_view name) {
  // Only the title is lowered, so the kit's name has to be in lower case already to match.
  for (const ConfigTab tab : allCases<ConfigTab>())
    if (qText(toText(tab)).toLower() == qText(name)) return tab;
  return std::nullopt;
}

}  // namespace
#endif

// The references inside inputs must outlive this view, since its handlers and later bodies use
// them. The order below matters as well: makeBody needs holder_ with its layout, and updateHeader
// needs page_ and checkAgain_.
ConfigView::ConfigView(ConfigArea& config, Inputs inputs, QWidget* parent)
    : QWidget(parent), config_(config), inputs_(std::move(inputs)) {
  setObjectName(QString::fromUtf8(toText(Section::config)));
  QList<TabOption> options;
  // The enum's number is the option's id; selectionChanged gives it back and the handler casts it
  // to a ConfigTab.
  for (const ConfigTab tab : allCases<ConfigTab>()) options.push_back({static_cast<int>(tab), qText(toText(tab))});
  tabs_ = new StudioTabs(options, static_cast<int>(tab_));
  connect(tabs_, &StudioTabs::selectionChanged, this,
          [this](const QVariant& value) { showTab(static_cast<ConfigTab>(value.toInt())); });
  checkAgain_ = new RefreshButton(QStringLiteral("Check again"), config_.isChecking(), true,
                                  [this] { return inputs_.checkAgain(); });
  holder_ = new QWidget;
  new QVBoxLayout(holder_);
  holder_->layout()->setContentsMargins(0, 0, 0, 0);
  page_ = new StudioPage(qText(sectionTitle(Section::config)), QString(), holder_, tabs_, {checkAgain_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);

  makeBody();
  updateHeader();
  onChange(config_, {ConfigArea::Field::isChecking, ConfigArea::Field::report}, this, [this] { updateHeader(); });
  // A group set before this view exists needs no handling here, because tab_ already starts at
  // Findings.
  onChange(inputs_.focus, {FindingFocus::Field::group}, this, [this] {
    // Only a new group to go to: clearing the focus leaves the tab alone.
    if (inputs_.focus.group()) showTab(ConfigTab::findings);
  });
}

void ConfigView::showTab(ConfigTab tab) {
  // Choosing the shown tab again keeps its view, with its filters and scroll position.
  if (tab == tab_) return;
  // Set before setSelection, so that if this signals selectionChanged, the nested call returns
  // above instead of building a second body.
  tab_ = tab;
  tabs_->setSelection(static_cast<int>(tab));
  // Deleting the widget also takes it out of holder_'s layout. The pointer is cleared so that an
  // accessor called while the next view is being built gets null, not a freed object.
  delete body_;
  body_ = nullptr;
  makeBody();
}

void ConfigView::makeBody() {
  switch (tab_) {
    case ConfigTab::findings: body_ = new FindingsList(config_, inputs_); break;
    case ConfigTab::inventory: body_ = new InventoryView(config_, inputs_); break;
    // makeHistory must return a new HistoryView itself: the layout takes it over, showTab deletes
    // it later, and a wrapper around it would make history() return null.
    case ConfigTab::history: body_ = inputs_.makeHistory(); break;
  }
  holder_->layout()->addWidget(body_);
  // Shown now rather than at the next turn of the event loop, so the new
  // view's field is there for Ctrl+F and its first show comes with the switch.
  if (holder_->isVisible()) body_->show();
}

FindingsList* ConfigView::findings() const { return qobject_cast<FindingsList*>(body_); }

InventoryView* ConfigView::inventory() const { return qobject_cast<InventoryView*>(body_); }

HistoryView* ConfigView::history() const { return qobject_cast<HistoryView*>(body_); }

std::vector<FindingCard*> ConfigView::cards() const {
  if (FindingsList* list = findings()) return list->shownCards();
  return {};
}

QString ConfigView::subtitle() const {
  std::optional<Date> finished;
  // Before the first report finished stays empty, and configSubtitle is given no date.
  if (const auto& report = config_.report()) finished = report->finishedAt;
  return QString::fromStdString(configSubtitle(config_.isChecking(), finished));
}

void ConfigView::updateHeader() {
  page_->header()->setSubtitle(subtitle());
  checkAgain_->setBusy(config_.isChecking());
}

#ifdef LW_DEMO
bool ConfigView::showDemoTab(std::string_view tab) {
  const std::optional<ConfigTab> chosen = tabFromKitName(tab);
  if (!chosen) return false;
  showTab(*chosen);
  return true;
}

DemoKeyOutcome ConfigView::applyDemoKey(std::string_view key, std::string_view value) {
  if (key == "expanded") {
    for (FindingCard* card : cards()) {
      if (card->ruleID() != value) continue;
      if (!card->showsAll()) card->toggleShowAll();
      return DemoKeyOutcome::applied(nullptr, 300);
    }
    // Off the Findings tab cards() is empty, so any rule id ends here.
    return DemoKeyOutcome::badValue("No finding card has the rule id " + std::string(value) + ".");
  }
  if (key == "focus") {
    // The kit's clock stands still, so the focus step's wait never ends
    // there: the card is scrolled to at once and stays marked.
    inputs_.focus.setGroup(std::string(value));
    if (FindingsList* list = findings()) list->scrollToRule(std::string(value));
    return DemoKeyOutcome::applied(nullptr, 500);
  }
  if (key == "expand") {
    HistoryView* shown = history();
    if (!shown) return DemoKeyOutcome::badValue("The history isn't shown; add --tab history.");
    if (!shown->row(std::string(value)))
      return DemoKeyOutcome::badValue("No history row has the version id " + std::string(value) + ".");
    shown->setExpanded(std::string(value), true);
    return DemoKeyOutcome::applied(nullptr, 500);
  }
  // The cast goes sideways from the body's QWidget base to its DemoControls base; a view without
  // that base gives null and the key counts as unknown. Keys handled above never get this far.
  if (auto* controls = dynamic_cast<DemoControls*>(body_)) return controls->applyDemoKey(key, value);
  return DemoKeyOutcome::unknown();
}
#endif

}  // namespace lanternwick
