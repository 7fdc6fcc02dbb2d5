#pragma once

// The Config section: the page header with when the last check finished,
// the Findings, Inventory and History tabs and "Check again"; under it only
// the chosen tab's view, made anew from its first state each time its tab
// is chosen (so leaving Findings forgets its severity filter). When another
// screen points at a finding group, the Findings tab shows.
//
// Screen-kit keys: the tabs "findings", "inventory" and "history";
// `expanded=<rule id>` shows every place of that rule's card;
// `focus=<rule id>` sends the user to that rule as another screen does;
// `expand=<version id>` opens a history row; any other key goes to the
// shown tab's view (the inventory's `kind=` and `search=`).

#include "Lanternwick/Model/Config/ConfigScreenPresenter.hpp"
#include "Lanternwick/Screens/Config/ConfigLinks.hpp"

#include <QWidget>

#include <vector>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

namespace lanternwick {

class ConfigArea;
class FindingCard;
class FindingsList;
class HistoryView;
class InventoryView;
class RefreshButton;
class StudioPage;
class StudioTabs;

#ifdef LW_DEMO
class ConfigView final : public QWidget, public DemoControls {
#else
class ConfigView final : public QWidget {
#endif
  Q_OBJECT
 public:
  ConfigView(ConfigArea& config, ConfigLinks links, QWidget* parent = nullptr);

  ConfigTab tab() const { return tab_; }
  void showTab(ConfigTab tab);

  // The shown tab's view; the two others don't exist.
  QWidget* body() const { return body_; }
  FindingsList* findings() const;
  InventoryView* inventory() const;
  HistoryView* history() const;
  // The finding cards shown now, in the list's order; none off Findings.
  std::vector<FindingCard*> cards() const;

  QString subtitle() const;
  StudioPage* page() const { return page_; }
  StudioTabs* tabs() const { return tabs_; }
  RefreshButton* checkAgain() const { return checkAgain_; }

#ifdef LW_DEMO
  bool showDemoTab(std::string_view tab) override;
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

 private:
  void makeBody();
  void updateHeader();

  ConfigArea& config_;
  ConfigLinks links_;
  ConfigTab tab_ = ConfigTab::findings;
  StudioPage* page_ = nullptr;
  StudioTabs* tabs_ = nullptr;
  QWidget* holder_ = nullptr;
  QWidget* body_ = nullptr;
  RefreshButton* checkAgain_ = nullptr;
};

}  // namespace lanternwick
