#pragma once

// What the Config section's views use beyond the configuration area: its
// actions, the desktop, and the few values the root keeps (the finding group
// another screen points at, the projects whose servers may run). The screen
// table fills it from the root; of the root the views use only the focused
// finding group and its announcement.

#include "LanternwickKit/System/AppSettings.hpp"

#include <QFuture>

#include <functional>
#include <vector>

class QWidget;

namespace lanternwick {

class AppModel;
class ConfigActions;
class Desktop;
class MCPActions;
class SessionsArea;

struct ConfigLinks {
  ConfigActions& actions;
  MCPActions& mcp;
  // The skills' use, loaded when the inventory shows them.
  SessionsArea& sessions;
  Desktop& desktop;
  // The root, for the finding group another screen points at: its
  // `focusedFindingGroup()`, announced as `AppModel::Field::focusedFindingGroup`.
  AppModel& focus;
  // What "Check again" awaits.
  std::function<QFuture<void>()> checkAgain;
  // The projects whose own servers the user allowed to run, and storing a
  // new list of them in the settings.
  std::function<std::vector<TrustedProject>()> trustedProjects;
  std::function<void(std::vector<TrustedProject>)> setTrustedProjects;
  // The History tab's view.
  std::function<QWidget*()> makeHistory;
};

}  // namespace lanternwick
