/*
 * Fills one layout slot with the findings page and, for the screen kit, swaps a freshly built
 * history or inventory page into it. A swap hides the findings page but keeps it, so cards() goes
 * on working behind the new page, while a replaced history or inventory page is deleted. At most
 * one of history_ and inventory_ is set, and applyDemoKey picks its target by them, so showDemoTab
 * has to run before a key meant for either view.
 */
#include "Lanternwick/Screens/Config/ConfigInterimPage.hpp"

#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/Config/FindingCard.hpp"
#include "Lanternwick/Screens/Config/FindingsList.hpp"
#include "Lanternwick/Screens/Config/HistoryRow.hpp"
#include "Lanternwick/Screens/Config/HistoryView.hpp"
#include "Lanternwick/Screens/Config/InventoryView.hpp"

#include <QVBoxLayout>

namespace lanternwick {

ConfigInterimPage::ConfigInterimPage(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QString::fromUtf8(toText(Section::config)));
  findings_ = new FindingsList(model_);
  const std::string_view title = sectionTitle(Section::config);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  findingsPage_ =
      new StudioPage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), QString(), findings_);
  layout->addWidget(findingsPage_);
}

bool ConfigInterimPage::showDemoTab(std::string_view tab) {
  // "findings" is refused too: there is no way back to the first page from here.
  if (tab != "history" && tab != "inventory") return false;
  // Each tab's view is made afresh, in place of the page shown.
  const std::string_view title = sectionTitle(Section::config);
  QWidget* view = nullptr;
  if (tab == "inventory") {
    view = inventory_ = new InventoryView(model_);
    // The page holding the other view is deleted below, so its pointer is cleared before
    // applyDemoKey could use it.
    history_ = nullptr;
  } else {
    view = history_ = new HistoryView(model_);
    inventory_ = nullptr;
  }
  auto* page = new StudioPage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), QString(), view);
  // replaceWidget hands back the old layout item, which the caller owns, and leaves the old widget
  // alive as a child of this page.
  delete layout()->replaceWidget(shownPage_ ? shownPage_ : findingsPage_, page);
  if (shownPage_) {
    // deleteLater waits for the event loop, so without hide() the old page would stay visible
    // outside the layout until then.
    shownPage_->hide();
    shownPage_->deleteLater();
  }
  findingsPage_->hide();
  shownPage_ = page;
  return true;
}

std::vector<FindingCard*> ConfigInterimPage::cards() const { return findings_->shownCards(); }

DemoKeyOutcome ConfigInterimPage::applyDemoKey(std::string_view key, std::string_view value) {
  // The inventory takes every key while it shows, even "focus" and "expanded".
  if (inventory_) return inventory_->applyDemoKey(key, value);
  if (key == "expanded") {
    for (FindingCard* card : cards()) {
      if (card->ruleID() != value) continue;
      if (!card->showsAll()) card->toggleShowAll();
      return DemoKeyOutcome::applied(nullptr, 300);
    }
    return DemoKeyOutcome::badValue("No finding card has the rule id " + std::string(value) + ".");
  }
  if (key == "focus") {
    // The kit's clock stands still, so the focus step's wait never ends
    // there: the card is scrolled to at once and stays marked.
    model_.setFocusedFindingGroup(std::string(value));
    findings_->scrollToRule(std::string(value));
    return DemoKeyOutcome::applied(nullptr, 500);
  }
  if (key == "expand") {
    if (!history_) return DemoKeyOutcome::badValue("The history isn't shown; add --tab history.");
    if (!history_->row(std::string(value)))
      return DemoKeyOutcome::badValue("No history row has the version id " + std::string(value) + ".");
    history_->setExpanded(std::string(value), true);
    return DemoKeyOutcome::applied(nullptr, 500);
  }
  return DemoKeyOutcome::unknown();
}

}  // namespace lanternwick
