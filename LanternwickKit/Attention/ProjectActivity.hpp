#pragma once

// The per-project roll-up the projects screen shows: for each project folder,
// the live sessions and development servers working in it, its worktrees, the
// findings on its files, its priced token use and the disk leftovers inside it.

#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "LanternwickKit/Sessions/UsageSummary.hpp"
#include "LanternwickKit/System/DevServer.hpp"
#include "RuleEngine/RulePack/Finding.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct ProjectActivity {
  std::string root;  // the project folder as given; also the identity
  std::vector<LiveSession> sessions;
  std::vector<DevServer> servers;
  std::vector<WorktreeInfo> worktrees;
  std::vector<Finding> findings;
  std::optional<UsageTotal> usage;  // none without usage rows of the project
  std::vector<DiskItem> diskItems;

  const std::string& id() const { return root; }
  std::string name() const;
  std::int64_t diskBytes() const;
  std::size_t waitingCount() const;
  std::size_t leftBehindCount() const;
  std::size_t issueCount() const;  // errors and warnings
  bool isActive() const { return !sessions.empty() || !servers.empty(); }

  bool operator==(const ProjectActivity&) const = default;

  // One record per root, in the roots' order, each list in its input's
  // order. A path belongs to the longest root it lies in (equal, or below it
  // after a "/"); roots are matched in their given and their real form, so
  // the real working folders the system reports meet a root reached through
  // a link. Sessions go by their working folder; development servers by
  // theirs, else their project's root; worktrees by their repository when
  // that lies in a root, else by their own folder; findings by their file;
  // disk items by the first path their removal touches that lies in a root;
  // usage rows, when given, by their project folder, priced into one total.
  static std::vector<ProjectActivity> collect(const std::vector<std::string>& roots,
                                              const std::vector<LiveSession>& sessions,
                                              const std::vector<DevServer>& servers,
                                              const std::vector<WorktreeInfo>& worktrees,
                                              const std::vector<Finding>& findings,
                                              const std::optional<std::vector<UsageRow>>& usageRows,
                                              const std::vector<DiskItem>& diskItems, const UsagePricer& pricer);

  // The usage rows of each root, by the project folder they name; rows of no
  // root are dropped.
  static std::map<std::string, std::vector<UsageRow>> groupUsage(const std::vector<std::string>& roots,
                                                                 const std::vector<UsageRow>& rows);

  // More waiting sessions first, then more sessions, servers, issues and
  // usage tokens, then the names in the user's order without regard to case; ties keep their
  // given order.
  static bool displayPrecedes(const ProjectActivity& a, const ProjectActivity& b);
  static std::vector<ProjectActivity> sortForDisplay(std::vector<ProjectActivity> projects);
};

}  // namespace lanternwick
