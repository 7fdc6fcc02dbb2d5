#pragma once

// The servers screen's cards: development servers grouped by project, left
// behind first, then projects before "No project", then by title in the
// file browser's order (case-insensitive, digit runs as numbers).

#include "LanternwickKit/System/DevServer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct ServerGroup {
  std::string id;                   // the project's root, or empty for servers without one
  std::string title;                // "shop", "shop (worktree)" or "No project"
  std::optional<std::string> path;  // the root with the home folder as "~"; none for the empty key
  std::vector<DevServer> servers;   // in scan order

  bool operator==(const ServerGroup&) const = default;
};

ServerGroup makeServerGroup(const std::string& key, std::vector<DevServer> servers, const std::string& home);
bool serverGroupPrecedes(const ServerGroup& a, const ServerGroup& b);
// The dev servers among `servers`, grouped and in display order. Keys are
// handed over in byte order and the sort is stable, so groups equal under
// every rule keep one order from scan to scan.
std::vector<ServerGroup> serverGroups(const std::vector<DevServer>& servers, const std::string& home);

}  // namespace lanternwick
