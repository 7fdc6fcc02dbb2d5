#pragma once

// What the Servers screen shows above its cards and in them: the groups under
// the screen's filter, each group card's header, the summary readouts, the
// header's stop button and the two stop confirmations. Pure functions over
// copies of the model's servers, so each text is tested without a widget.

#include "Lanternwick/Model/Servers/ServerGroups.hpp"
#include "LanternwickKit/System/DevServer.hpp"
#include "RuleEngine/Document/EnumText.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// Which servers the group cards list.
enum class PortsFilter { all, stray, protected_ };

constexpr auto textTable(PortsFilter) {
  return enumTexts<PortsFilter>({
      {PortsFilter::all, "all"},
      {PortsFilter::stray, "stray"},
      {PortsFilter::protected_, "protected"},
  });
}

bool filterKeeps(PortsFilter filter, const DevServer& server);

// The dev servers grouped by project in display order, then each group cut
// down to what the filter keeps; a group left empty is dropped. The order is
// decided before the filter, so a project holding a server left behind still
// leads under "Protected".
std::vector<ServerGroup> portGroups(const std::vector<DevServer>& devServers, PortsFilter filter,
                                    const std::string& home);

// The header of one group's card.
struct ServerGroupCardLook {
  std::string title;
  std::optional<std::string> path;  // none for "No project"
  std::string countText;            // "1 server", "3 servers"
  bool showsStopAll = false;        // two or more servers that may be stopped

  bool operator==(const ServerGroupCardLook&) const = default;
};

ServerGroupCardLook presentServerGroupCard(const ServerGroup& group);

// A stop confirmation: the question, the destructive button's text and the
// line under the question.
struct StopConfirmation {
  std::string title;
  std::string button;
  std::string message;

  bool operator==(const StopConfirmation&) const = default;
};

// Stopping one project's servers (as the card shows them); none gives the
// words "this project" in place of a title.
StopConfirmation stopGroupConfirmation(const std::optional<ServerGroup>& group);
// Stopping every server left behind, `count` of them.
StopConfirmation stopLeftBehindConfirmation(int count);

// Everything on the Servers screen that is not a card.
struct PortsScreenLook {
  std::string subtitle;       // empty before the first scan
  bool showsLoading = false;  // before the first scan, in place of the body
  // The header's button, only while something was left behind.
  std::optional<std::string> stopLeftBehindText;

  // The readouts.
  std::string serversValue;
  std::string projectsCaption;  // "In 1 project", "Across 3 projects"
  bool serversLive = false;     // a green, pinging dot
  std::string leftBehindValue;
  std::string leftBehindCaption;
  bool leftBehindAlert = false;  // accent tone and the exclamation mark, else the green check
  std::string memoryValue;
  std::string memoryUnit;
  std::string cpuValue;

  // The pills' counts; they never depend on the filter.
  int allCount = 0;
  int leftBehindCount = 0;
  int protectedCount = 0;

  bool showsEmptyCard = false;
  std::vector<ServerGroup> groups;
  // Under a filter that keeps none of the servers there are.
  std::optional<std::string> filterMessage;
};

PortsScreenLook presentPortsScreen(bool hasScannedPorts, const std::vector<DevServer>& devServers, PortsFilter filter,
                                   const std::string& home);

}  // namespace lanternwick
