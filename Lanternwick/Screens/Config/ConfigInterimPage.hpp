#pragma once

// What the Config section shows until its screen with tabs is built: the
// findings of the last check, one card per rule, under the page header.
//
// Screen-kit keys: `expanded=<rule id>` shows every place of that rule's
// card; `focus=<rule id>` sends the user to that rule as another screen does.

#include "Lanternwick/Screens/DemoControls.hpp"

#include <QWidget>

namespace lanternwick {

class AppModel;
class FindingCard;

class ConfigInterimPage final : public QWidget, public DemoControls {
  Q_OBJECT
 public:
  explicit ConfigInterimPage(AppModel& model, QWidget* parent = nullptr);

  // The cards shown now, in the list's order.
  std::vector<FindingCard*> cards() const;

  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;

 private:
  void rebuild();

  AppModel& model_;
  QWidget* cards_ = nullptr;
};

}  // namespace lanternwick
