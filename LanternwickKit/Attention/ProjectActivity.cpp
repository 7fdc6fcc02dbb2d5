/*
 * Sorts flat lists of sessions, servers, worktrees, findings, disk items and usage rows into one
 * record per project folder, then counts and orders those records for display. `collect` and
 * `groupUsage` each build a matcher that turns a path into an index into the roots they were
 * given. `collect` uses that index on its own records, so the records must stay parallel to the
 * roots while it runs. Usage rows instead travel through a map keyed by the root's text. The
 * counts are worked out from the lists at each call, so they follow any change to a record.
 */
#include "LanternwickKit/Attention/ProjectActivity.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/LocalizedOrder.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>

namespace lanternwick {
namespace {

// The roots ordered once, longest first, each in its given and its real
// form; a path then belongs to the first entry it lies in.
class RootMatcher {
 public:
  explicit RootMatcher(const std::vector<std::string>& roots) {
    for (std::size_t index = 0; index < roots.size(); ++index) {
      entries_.push_back({withoutTrailingSlash(roots[index]), index});
      // When `canonicalPath` turns "/link/app" into "/disk/app", both texts become entries with
      // the same index, so either spelling of a path finds the one root.
      std::string real = canonicalPath(roots[index]);
      if (real != entries_.back().folder) entries_.push_back({std::move(real), index});
    }
    // Longest first makes the first hit the deepest root: with "/w" and "/w/app", the path
    // "/w/app/x" meets "/w/app" before "/w". Two different folders of equal length can't both hold
    // a path, so keeping the order of ties matters only for a root listed twice, where the earlier
    // one wins.
    std::ranges::stable_sort(entries_,
                             [](const Entry& a, const Entry& b) { return a.folder.size() > b.folder.size(); });
  }

  std::optional<std::size_t> rootContaining(std::string_view path) const {
    for (const Entry& entry : entries_) {
      if (isSameOrInside(path, entry.folder)) return entry.root;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> rootContainingIfAny(const std::optional<std::string>& path) const {
    return path ? rootContaining(*path) : std::nullopt;
  }

 private:
  struct Entry {
    std::string folder;
    // An index into the constructor's `roots`, not into `entries_`, which is sorted and may hold
    // two entries for one root.
    std::size_t root;
  };
  std::vector<Entry> entries_;
};

}  // namespace

std::string ProjectActivity::name() const { return lastPathComponent(root); }

std::int64_t ProjectActivity::diskBytes() const {
  std::int64_t total = 0;
  for (const DiskItem& item : diskItems) total += item.bytes;
  return total;
}

std::size_t ProjectActivity::waitingCount() const {
  return std::ranges::count_if(sessions,
                               [](const LiveSession& s) { return s.activity == LiveSession::Activity::waiting; });
}

std::size_t ProjectActivity::leftBehindCount() const {
  return std::ranges::count_if(servers, [](const DevServer& server) { return server.isLeftBehind(); });
}

std::size_t ProjectActivity::issueCount() const {
  return std::ranges::count_if(findings, [](const Finding& finding) { return finding.severity != Severity::info; });
}

std::vector<ProjectActivity> ProjectActivity::collect(
    const std::vector<std::string>& roots, const std::vector<LiveSession>& sessions,
    const std::vector<DevServer>& servers, const std::vector<WorktreeInfo>& worktrees,
    const std::vector<Finding>& findings, const std::optional<std::vector<UsageRow>>& usageRows,
    const std::vector<DiskItem>& diskItems, const UsagePricer& pricer) {
  std::vector<ProjectActivity> projects;
  projects.reserve(roots.size());
  // Filled in the order of `roots`, so that the matcher's index also picks the record here;
  // sorting or dropping records before the loops below end would misplace items.
  for (const std::string& root : roots) projects.push_back(ProjectActivity{.root = root});
  const RootMatcher matcher(roots);

  for (const LiveSession& session : sessions) {
    if (auto index = matcher.rootContainingIfAny(session.process.cwd)) projects[*index].sessions.push_back(session);
  }
  for (const DevServer& server : servers) {
    if (!server.isDevServer) continue;
    std::optional<std::string> path = server.process.cwd;
    // The project's root stands in only for an unknown working folder. A server whose known folder
    // lies in no root is left out, even if its project's root would match.
    if (!path && server.project) path = server.project->root;
    if (auto index = matcher.rootContainingIfAny(path)) projects[*index].servers.push_back(server);
  }
  for (const WorktreeInfo& worktree : worktrees) {
    std::optional<std::size_t> index = matcher.rootContainingIfAny(worktree.status.repo);
    // Unlike the servers' fallback, this one also applies when the repository is known but lies
    // outside the roots.
    if (!index) index = matcher.rootContaining(worktree.path);
    if (index) projects[*index].worktrees.push_back(worktree);
  }
  for (const Finding& finding : findings) {
    if (auto index = matcher.rootContaining(finding.path)) projects[*index].findings.push_back(finding);
  }
  for (const DiskItem& item : diskItems) {
    for (const std::string& path : item.removal.paths()) {
      if (auto index = matcher.rootContaining(path)) {
        projects[*index].diskItems.push_back(item);
        // Stopping at the first match puts an item in at most one project, so its bytes aren't
        // counted in two.
        break;
      }
    }
  }
  if (usageRows) {
    std::map<std::string, std::vector<UsageRow>> grouped = groupUsage(roots, *usageRows);
    for (ProjectActivity& project : projects) {
      auto rows = grouped.find(project.root);
      if (rows != grouped.end()) project.usage = UsageSummary{std::move(rows->second), pricer}.overall();
    }
  }
  return projects;
}

std::map<std::string, std::vector<UsageRow>> ProjectActivity::groupUsage(const std::vector<std::string>& roots,
                                                                         const std::vector<UsageRow>& rows) {
  const RootMatcher matcher(roots);
  std::map<std::string, std::vector<UsageRow>> grouped;
  for (const UsageRow& row : rows) {
    if (row.project.empty()) continue;
    // Keyed by the root as given, not by the real form that may have matched, because `collect`
    // looks the rows up by `project.root`.
    if (auto index = matcher.rootContaining(row.project)) grouped[roots[*index]].push_back(row);
  }
  return grouped;
}

// Each step decides only when the two values differ, and equal names give false both ways, as the
// sort requires of its comparison. A project without usage ranks as one with 0 tokens.
bool ProjectActivity::displayPrecedes(const ProjectActivity& a, const ProjectActivity& b) {
  if (a.waitingCount() != b.waitingCount()) return a.waitingCount() > b.waitingCount();
  if (a.sessions.size() != b.sessions.size()) return a.sessions.size() > b.sessions.size();
  if (a.servers.size() != b.servers.size()) return a.servers.size() > b.servers.size();
  if (a.issueCount() != b.issueCount()) return a.issueCount() > b.issueCount();
  std::int64_t tokensA = a.usage ? a.usage->tokens : 0;
  std::int64_t tokensB = b.usage ? b.usage->tokens : 0;
  if (tokensA != tokensB) return tokensA > tokensB;
  return localizedCaseInsensitiveCompare(a.name(), b.name()) < 0;
}

std::vector<ProjectActivity> ProjectActivity::sortForDisplay(std::vector<ProjectActivity> projects) {
  std::ranges::stable_sort(projects, displayPrecedes);
  return projects;
}

}  // namespace lanternwick
