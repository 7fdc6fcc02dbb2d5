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

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/Config/ConfigScreenPresenter.hpp"
#include "LanternwickKit/System/AppSettings.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

namespace lanternwick {

class ConfigActions;
class ConfigArea;
class Desktop;
class FindingCard;
class FindingFocus;
class FindingsList;
class HistoryView;
class InventoryView;
class MCPActions;
class RefreshButton;
class SessionsArea;
class StudioPage;
class StudioTabs;

#ifdef LW_DEMO
class ConfigView final : public QWidget, public DemoControls {
#else
class ConfigView final : public QWidget {
#endif
  Q_OBJECT
 public:
  // What the section's views use beyond the configuration area: its
  // actions, the desktop, and the few values the root keeps (the finding
  // group another screen points at, the projects whose servers may run).
  // The screen table fills it from the root; the views never see the root
  // itself.
  struct Inputs {
    ConfigActions& actions;
    MCPActions& mcp;
    // The skills' use, loaded when the inventory shows them.
    SessionsArea& sessions;
    Desktop& desktop;
    // The finding group another screen points at.
    FindingFocus& focus;
    // What "Check again" awaits.
    std::function<QFuture<void>()> checkAgain;
    // The projects whose own servers the user allowed to run, and storing a
    // new list of them in the settings.
    std::function<std::vector<TrustedProject>()> trustedProjects;
    std::function<void(std::vector<TrustedProject>)> setTrustedProjects;
    // The History tab's view.
    std::function<QWidget*()> makeHistory;
  };

  ConfigView(ConfigArea& config, Inputs inputs, QWidget* parent = nullptr);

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
  Inputs inputs_;
  ConfigTab tab_ = ConfigTab::findings;
  StudioPage* page_ = nullptr;
  StudioTabs* tabs_ = nullptr;
  QWidget* holder_ = nullptr;
  QWidget* body_ = nullptr;
  RefreshButton* checkAgain_ = nullptr;
};

}  // namespace lanternwick
