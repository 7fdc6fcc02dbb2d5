#pragma once

// What the Config section shows until its screen with tabs is built: the
// findings list under the page header.
//
// Screen-kit keys: `expanded=<rule id>` shows every place of that rule's
// card; `focus=<rule id>` sends the user to that rule as another screen does.

#include "Lanternwick/Screens/DemoControls.hpp"

#include <QWidget>

#include <vector>

namespace lanternwick {

class AppModel;
class FindingCard;
class FindingsList;

class ConfigInterimPage final : public QWidget, public DemoControls {
  Q_OBJECT
 public:
  explicit ConfigInterimPage(AppModel& model, QWidget* parent = nullptr);

  FindingsList* findings() const { return findings_; }
  // The cards shown now, in the list's order.
  std::vector<FindingCard*> cards() const;

  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;

 private:
  AppModel& model_;
  FindingsList* findings_ = nullptr;
};

}  // namespace lanternwick
