#pragma once

// What the Config section shows until its screen with tabs is built: the
// findings list under the page header, or the history for the kit's
// `--tab history` (made afresh each time, as the tab would be).
//
// Screen-kit keys: `expanded=<rule id>` shows every place of that rule's
// card; `focus=<rule id>` sends the user to that rule as another screen does;
// `expand=<version id>` opens a history row. `--tab inventory` shows the
// inventory, which takes its own keys.

#include "Lanternwick/Screens/DemoControls.hpp"

#include <QWidget>

#include <vector>

namespace lanternwick {

class AppModel;
class FindingCard;
class FindingsList;
class HistoryView;
class InventoryView;
class StudioPage;

class ConfigInterimPage final : public QWidget, public DemoControls {
  Q_OBJECT
 public:
  explicit ConfigInterimPage(AppModel& model, QWidget* parent = nullptr);

  FindingsList* findings() const { return findings_; }
  // The cards shown now, in the list's order.
  std::vector<FindingCard*> cards() const;

  HistoryView* history() const { return history_; }

  bool showDemoTab(std::string_view tab) override;
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;

 private:
  AppModel& model_;
  FindingsList* findings_ = nullptr;
  StudioPage* findingsPage_ = nullptr;
  HistoryView* history_ = nullptr;
  InventoryView* inventory_ = nullptr;
  QWidget* shownPage_ = nullptr;  // the history's or the inventory's page, while one shows
};

}  // namespace lanternwick
