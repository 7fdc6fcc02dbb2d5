/*
 * Gathers the worktrees of a set of repositories with their git state, and judges which folders
 * may lie on a disk that comes and goes. `scan()` finds the project roots and agent candidates and
 * hands both to the two-argument `scan`, which lists through git, runs `inspect` on several
 * candidates at once and then sorts. The mount table's text is read once per scan into the result,
 * while `StaleWorktree::isOnOtherDisk` reads it again on each call. `isOnAnotherDisk` works on the
 * text alone, through the parsing helpers above it.
 */
#include "LanternwickKit/Disk/WorktreeScan.hpp"

#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/LocalizedOrder.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>

namespace lanternwick {
namespace {

// fstab writes a space in a field as "\040" (any byte as a backslash and
// three octal digits).
std::string fstabField(std::string_view field) {
  std::string text;
  for (std::size_t index = 0; index < field.size(); ++index) {
    // The bound leaves room for three digits after the backslash: "/my\040disk" becomes "/my disk"
    // (0 * 64 + 4 * 8 + 0 = 32). A backslash without three octal digits is copied as it stands.
    if (field[index] == '\\' && index + 3 < field.size()) {
      std::string_view digits = field.substr(index + 1, 3);
      if (std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '7'; })) {
        text += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        index += 3;
        continue;
      }
    }
    text += field[index];
  }
  return text;
}

// A run of spaces and tabs counts as one separator, so no field is empty and a blank line gives
// none. The views point into `line`, whose text must outlive them.
std::vector<std::string_view> whitespaceFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t index = 0;
  while (index < line.size()) {
    while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) ++index;
    std::size_t start = index;
    while (index < line.size() && line[index] != ' ' && line[index] != '\t') ++index;
    if (index > start) fields.push_back(line.substr(start, index - start));
  }
  return fields;
}

// Mount points of file systems that may be absent at boot: "noauto" ones are
// mounted by hand, "nofail" ones are allowed to be missing.
std::vector<std::string> removableMountPoints(std::string_view fstab) {
  // The line "/dev/sdb1 /data ext4 defaults,nofail 0 2" yields "/data": the second field is the
  // mount point, the fourth its options.
  std::vector<std::string> mountPoints;
  while (!fstab.empty()) {
    std::size_t end = fstab.find('\n');
    std::string_view line = fstab.substr(0, end);
    // A last line without a newline takes all that is left, which ends the loop.
    fstab.remove_prefix(end == std::string_view::npos ? fstab.size() : end + 1);
    std::vector<std::string_view> fields = whitespaceFields(line);
    // The count is tested first, since a blank line has no first field to look at.
    if (fields.size() < 4 || fields[0].starts_with('#')) continue;
    std::string mountPoint = fstabField(fields[1]);
    // The root, or swap and other entries without a folder, hold no disk of their own.
    if (!mountPoint.starts_with('/') || mountPoint == "/") continue;
    std::string_view options = fields[3];
    bool removable = false;
    while (!options.empty() && !removable) {
      std::size_t comma = options.find(',');
      std::string_view option = options.substr(0, comma);
      // Options are compared whole, so a longer option that merely contains "nofail" does not
      // count.
      removable = option == "noauto" || option == "nofail";
      options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
    }
    if (removable) mountPoints.push_back(withoutTrailingSlash(mountPoint));
  }
  return mountPoints;
}

}  // namespace

std::string WorktreeInfo::name() const { return lastPathComponent(path); }

std::string WorktreeInfo::repoName() const { return status.repo ? lastPathComponent(*status.repo) : "Unknown repo"; }

std::string StaleWorktree::repoName() const { return lastPathComponent(repo); }

bool StaleWorktree::isOnOtherDisk() const {
  // An unreadable table counts as an empty one, which leaves only the fixed folders to match.
  return isOnAnotherDisk(path, readFile("/etc/fstab").value_or(std::string()));
}

bool isOnAnotherDisk(std::string_view path, std::string_view fstab) {
  // The closing slash keeps a sibling such as "/mntdata" from matching, and "/mnt" itself too.
  for (std::string_view folder : {"/media/", "/run/media/", "/mnt/"}) {
    if (path.starts_with(folder)) return true;
  }
  return std::ranges::any_of(removableMountPoints(fstab),
                             [&](const std::string& mountPoint) { return isSameOrInside(path, mountPoint); });
}

void sortWorktrees(std::vector<WorktreeInfo>& worktrees) {
  std::vector<std::string> names;
  // Indices are sorted instead of the records, so each repository name is worked out once and each
  // record is moved once.
  std::vector<std::size_t> order(worktrees.size());
  for (std::size_t index = 0; index < order.size(); ++index) {
    order[index] = index;
    names.push_back(worktrees[index].repoName());
  }
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    auto byName = localizedStandardCompare(names[a], names[b]);
    if (byName != 0) return byName < 0;
    const auto& first = worktrees[a].status.lastActivity;
    const auto& second = worktrees[b].status.lastActivity;
    // With no second date, the first goes ahead only if it has one; two undated entries compare
    // equal, and the stable sort keeps them as given.
    if (!second) return first.has_value();
    return first && *first > *second;
  });
  std::vector<WorktreeInfo> sorted;
  sorted.reserve(order.size());
  for (std::size_t index : order) sorted.push_back(std::move(worktrees[index]));
  worktrees = std::move(sorted);
}

WorktreeOverview::WorktreeOverview(const RulePack& pack, std::string home, AppSettings settings, GitService git)
    : pack_(&pack), home_(withoutTrailingSlash(home)), settings_(std::move(settings)), git_(std::move(git)) {}

std::vector<std::string> WorktreeOverview::projectRoots() const {
  const ConfigDiscovery discovery(*pack_, {.home = home_, .projectSearchDepth = 3, .globDepth = 6});
  return discovery.projectRoots(settings_.watchedFolders);
}

WorktreeScan WorktreeOverview::scan() const {
  std::vector<std::string> roots = projectRoots();
  // The finder only walks folders: it measures nothing and asks no process.
  SizeCache sizes(std::nullopt);
  // The scanner's constructor requires a size cache and a process table; the cache has no
  // location, so it neither reads nor writes a file.
  EmptyProcessTable table;
  const DiskScanner finder(*pack_, sizes, table, {.home = home_, .settings = settings_});
  return scan(roots, finder.worktreeCandidates(roots));
}

WorktreeScan WorktreeOverview::scan(const std::vector<std::string>& projectRoots,
                                    const std::vector<Candidate>& agentCandidates) const {
  DiskScanner::WorktreeListing listing = DiskScanner::listWorktrees(git_, projectRoots, agentCandidates);
  const std::vector<Candidate>& candidates = listing.worktrees;
  WorktreeScan result;
  // Moving the texts out is fine here: `candidates` refers to the listing's other member. Each
  // prunable record must carry a reason, as it is dereferenced unchecked.
  for (auto& [repository, listed] : listing.prunable) {
    result.staleRecords.push_back(
        {std::move(listed.path), repository, std::move(listed.branch), *listed.prunableReason});
  }

  // Sized before the threads start, so each call fills only its own element and the vector never
  // reallocates under them. Sorting has to wait until all are filled.
  result.worktrees.resize(candidates.size());
  forEachConcurrently(candidates.size(), concurrency,
                      [&](std::size_t index) { result.worktrees[index] = inspect(candidates[index]); });

  sortWorktrees(result.worktrees);
  result.fstab = readFile(fstabPath).value_or(std::string());
  return result;
}

WorktreeInfo WorktreeOverview::inspect(const Candidate& candidate) const {
  WorktreeInfo info;
  info.path = candidate.path;
  info.toolID = candidate.toolID;
  info.status = git_.status(candidate.path);
  if (!info.status.repo) info.unlistedIn = DiskScanner::repositoryStillNamedBy(candidate.path);
  // Git's own ID is settled before the rule pack is asked; a tool the pack doesn't know shows its
  // ID as its name.
  if (candidate.toolID == WorktreeInfo::gitToolID) {
    info.toolName = "Git";
  } else if (const ToolSpec* tool = pack_->tool(candidate.toolID)) {
    info.toolName = tool->name;
  } else {
    info.toolName = candidate.toolID;
  }
  // A base needs a repository, and the counts need a base. `ahead` and `behind` are set together
  // or both stay empty.
  if (info.status.repo) info.base = git_.defaultBase(*info.status.repo);
  if (info.base) {
    if (auto counts = git_.aheadBehind(candidate.path, *info.base)) {
      info.ahead = counts->first;
      info.behind = counts->second;
    }
  }
  return info;
}

}  // namespace lanternwick
