#pragma once

// What the Config section's views use beyond the configuration area: its
// actions, the desktop, and the few values the root keeps (the finding group
// another screen points at, the projects whose servers may run). The screen
// table fills it from the root; the views never see the root itself.

#include "Lanternwick/Model/Area.hpp"
#include "LanternwickKit/System/AppSettings.hpp"

#include <QFuture>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace lanternwick {

class ConfigActions;
class Desktop;
class MCPActions;
class SessionsArea;

// The finding group another screen points at. Its owner announces each
// change as `Field::focusedFindingGroup`.
struct FindingFocus {
  Area& owner;
  std::function<std::optional<std::string>()> current;
  std::function<void(std::optional<std::string>)> set;
};

struct ConfigLinks {
  ConfigActions& actions;
  MCPActions& mcp;
  // The skills' use, loaded when the inventory shows them.
  SessionsArea& sessions;
  Desktop& desktop;
  FindingFocus focus;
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
