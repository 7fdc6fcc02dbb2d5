/*
 * Computes the texts, counts and groups of the Servers screen from a list of servers. The grouping
 * and its order come from serverGroups; the filter is applied afterwards and touches only the
 * cards, so the readouts describe the full list whatever filter is on. The counts take each server
 * passed in while the grouping skips those that aren't dev servers, so the caller should pass dev
 * servers only for the two to agree.
 */
#include "Lanternwick/Model/Servers/PortGroups.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "RuleEngine/Text/CountText.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>

namespace lanternwick {
namespace {

// The same key serverGroups uses: the project's root, or empty without a project.
std::string projectKey(const DevServer& server) { return server.project ? server.project->root : std::string(); }

}  // namespace

bool filterKeeps(PortsFilter filter, const DevServer& server) {
  switch (filter) {
    case PortsFilter::all: return true;
    case PortsFilter::stray: return server.isLeftBehind();
    case PortsFilter::protected_: return server.status == DevServer::Status::protected_;
  }
  // A value outside the enumerators hides nothing.
  return true;
}

std::vector<ServerGroup> portGroups(const std::vector<DevServer>& devServers, PortsFilter filter,
                                    const std::string& home) {
  std::vector<ServerGroup> groups = serverGroups(devServers, home);
  std::vector<ServerGroup> kept;
  for (ServerGroup& group : groups) {
    // Title and path were set before this cut, so a group keeps its title even when the server it
    // was taken from is filtered out.
    std::erase_if(group.servers, [filter](const DevServer& server) { return !filterKeeps(filter, server); });
    if (!group.servers.empty()) kept.push_back(std::move(group));
  }
  return kept;
}

ServerGroupCardLook presentServerGroupCard(const ServerGroup& group) {
  const auto stoppable = std::ranges::count_if(
      group.servers, [](const DevServer& server) { return server.status != DevServer::Status::protected_; });
  // The count text includes protected servers but the button doesn't: one protected and one
  // ordinary server read "2 servers" with no stop-all.
  return {group.title, group.path, counted(group.servers.size(), "server", "servers"), stoppable >= 2};
}

StopConfirmation stopGroupConfirmation(const std::optional<ServerGroup>& group) {
  // Protected servers are left out of the number on the button, though they are listed in the
  // group.
  const auto stoppable =
      group
          ? std::ranges::count_if(
                group->servers, [](const DevServer& server) { return server.status != DevServer::Status::protected_; })
          : 0;
  return {"Stop every server in " + (group ? group->title : std::string("this project")) + "?",
          "Stop " + std::to_string(stoppable) + " Servers",
          "Each server gets a few seconds to shut down before it's forced to quit."};
}

StopConfirmation stopLeftBehindConfirmation(int count) {
  const std::string message =
      "Only servers whose session or terminal has ended. Each gets a few seconds to shut down before it's forced to "
      "quit.";
  // Only exactly one gets the singular wording; with 3 the button reads "Stop 3 Servers".
  if (count == 1) return {"Stop the server left behind?", "Stop It", message};
  const std::string k = std::to_string(count);
  return {"Stop the " + k + " servers left behind?", "Stop " + k + " Servers", message};
}

PortsScreenLook presentPortsScreen(bool hasScannedPorts, const std::vector<DevServer>& devServers, PortsFilter filter,
                                   const std::string& home) {
  PortsScreenLook look;
  const std::size_t count = devServers.size();
  const auto leftBehind = static_cast<int>(
      std::ranges::count_if(devServers, [](const DevServer& server) { return server.isLeftBehind(); }));
  look.allCount = static_cast<int>(count);
  look.leftBehindCount = leftBehind;
  look.protectedCount = static_cast<int>(std::ranges::count_if(
      devServers, [](const DevServer& server) { return server.status == DevServer::Status::protected_; }));

  // An empty list before the first scan means "not known yet", so the subtitle stays empty instead
  // of claiming 0 dev servers.
  if (!hasScannedPorts) {
    look.showsLoading = true;
  } else {
    look.subtitle = counted(count, "dev server", "dev servers");
    if (leftBehind >= 1) look.subtitle += ", " + std::to_string(leftBehind) + " left behind";
  }
  if (leftBehind == 1) look.stopLeftBehindText = "Stop the one left behind";
  if (leftBehind > 1) look.stopLeftBehindText = "Stop " + std::to_string(leftBehind) + " left behind";

  // A set, since several servers may share a root: three servers in two projects read "Across 2
  // projects".
  std::set<std::string> roots;
  std::uint64_t memory = 0;
  double cpu = 0;
  for (const DevServer& server : devServers) {
    if (server.project) roots.insert(projectKey(server));  // "No project" is none
    if (server.process.residentBytes) {
      // The running total is capped at the largest signed 64-bit value, so the cast for
      // formatMemory below can't turn it negative. Servers without a reading add nothing.
      memory = std::min<std::uint64_t>(memory + *server.process.residentBytes,
                                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    }
    if (server.cpuPercent) cpu += *server.cpuPercent;
  }
  look.serversValue = std::to_string(count);
  look.projectsCaption = roots.size() == 1 ? "In 1 project" : "Across " + std::to_string(roots.size()) + " projects";
  look.serversLive = count > 0;
  look.leftBehindValue = std::to_string(leftBehind);
  look.leftBehindAlert = leftBehind > 0;
  look.leftBehindCaption = leftBehind == 0 ? "Every server has its session" : "Their sessions have ended";

  // The formatter's "1.5 GB" as a figure and its unit.
  std::istringstream pieces(formatMemory(static_cast<std::int64_t>(memory)));
  std::string piece;
  while (pieces >> piece) {
    if (look.memoryValue.empty()) {
      look.memoryValue = piece;
    } else {
      // Whatever follows the figure is the unit, with its pieces rejoined by single spaces.
      look.memoryUnit += (look.memoryUnit.empty() ? "" : " ") + piece;
    }
  }
  if (look.memoryValue.empty()) look.memoryValue = "0";
  char cpuText[64];
  // Rounded to a whole number only after summing, so small shares still count: three servers at
  // 0.4 give 1.2 and show "1", not "0".
  std::snprintf(cpuText, sizeof cpuText, "%.0f", cpu);
  look.cpuValue = cpuText;

  look.showsEmptyCard = hasScannedPorts && count == 0;
  look.groups = portGroups(devServers, filter, home);
  // Needs at least one server, whereas the empty card needs none, so the two never show together.
  if (filter != PortsFilter::all && look.groups.empty() && count > 0) {
    look.filterMessage =
        filter == PortsFilter::stray ? "No servers were left behind." : "No dev servers are on the protected list.";
  }
  return look;
}

}  // namespace lanternwick
