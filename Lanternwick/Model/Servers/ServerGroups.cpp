/*
 * Builds the server cards' groups: servers are collected by project root, each collection becomes
 * a titled group, and the groups are then sorted for display. Within a group the servers keep
 * their scan order.
 */
#include "Lanternwick/Model/Servers/ServerGroups.hpp"

#include "LanternwickKit/Platform/LocalizedOrder.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <map>

namespace lanternwick {

namespace {

bool holdsLeftBehind(const ServerGroup& group) {
  return std::ranges::any_of(group.servers, [](const DevServer& server) { return server.isLeftBehind(); });
}

}  // namespace

ServerGroup makeServerGroup(const std::string& key, std::vector<DevServer> servers, const std::string& home) {
  ServerGroup group{key, "No project", std::nullopt, std::move(servers)};
  // Servers under one root share a project, so the first speaks for the group. A worktree is
  // titled after the project it belongs to, such as "shop (worktree)".
  if (!group.servers.empty() && group.servers.front().project) {
    const ProjectRef& project = *group.servers.front().project;
    group.title = displaySafeText(project.worktreeOf ? *project.worktreeOf + " (worktree)" : project.name);
  }
  if (!key.empty()) group.path = displaySafePath(key, home);
  return group;
}

// A strict ordering, as the sort requires: each rule decides only when the groups differ, and two
// equal groups precede neither way.
bool serverGroupPrecedes(const ServerGroup& a, const ServerGroup& b) {
  const bool aLeft = holdsLeftBehind(a), bLeft = holdsLeftBehind(b);
  if (aLeft != bLeft) return aLeft;
  if (a.path.has_value() != b.path.has_value()) return a.path.has_value();
  // The Kit's collation (the user's locale over ICU, digit runs by value):
  // Qt's collator drops the numeric order under the C locale.
  return localizedCaseInsensitiveCompare(a.title, b.title) < 0;
}

std::vector<ServerGroup> serverGroups(const std::vector<DevServer>& servers, const std::string& home) {
  std::map<std::string, std::vector<DevServer>> byRoot;
  for (const DevServer& server : servers) {
    if (!server.isDevServer) continue;
    // Servers without a project share the empty key, which becomes the "No project" group.
    byRoot[server.project ? server.project->root : std::string()].push_back(server);
  }
  std::vector<ServerGroup> groups;
  for (auto& [key, members] : byRoot) groups.push_back(makeServerGroup(key, std::move(members), home));
  std::ranges::stable_sort(groups, serverGroupPrecedes);
  return groups;
}

}  // namespace lanternwick
