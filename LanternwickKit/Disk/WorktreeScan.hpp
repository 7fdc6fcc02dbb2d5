#pragma once

// The worktrees screen's list: every agent worktree (found in the tools'
// worktree folders) and every other linked worktree git knows, each with its
// git state and how far its branch stands from the repository's base branch,
// and every record git keeps of a worktree that can be pruned. Reads git
// afresh on every scan and writes nothing.

#include "LanternwickKit/Disk/DiskScanner.hpp"
#include "LanternwickKit/System/AppSettings.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct WorktreeInfo {
  static constexpr std::string_view gitToolID = DiskScanner::WorktreeCandidate::gitToolID;

  std::string path;    // as found; also the identity
  std::string toolID;  // the tool whose worktree folder holds it, or "git"
  std::string toolName;
  WorktreeStatus status;
  std::optional<std::string> base;     // the branch the counts are measured against
  std::optional<std::int64_t> ahead;   // commits on HEAD the base lacks
  std::optional<std::int64_t> behind;  // commits on the base HEAD lacks
  // The repository its ".git" names when git gave no state because that
  // repository, still there, no longer lists it (its record was pruned).
  std::optional<std::string> unlistedIn;

  const std::string& id() const { return path; }
  bool isAgentWorktree() const { return toolID != gitToolID; }
  std::string name() const;
  // The repository's folder name, or "Unknown repo".
  std::string repoName() const;

  bool operator==(const WorktreeInfo&) const = default;
};

// A record git keeps of a linked worktree that can be pruned.
struct StaleWorktree {
  std::string path;  // the folder git recorded
  std::string repo;  // the repository that keeps the record
  std::optional<std::string> branch;
  std::string reason;  // git's own, or "folder is gone"

  std::string id() const { return repo + "\n" + path; }
  std::string repoName() const;
  // The folder may lie on a disk that is only unplugged: its record is kept
  // when stale records are pruned. Reads /etc/fstab.
  bool isOnOtherDisk() const;

  bool operator==(const StaleWorktree&) const = default;
};

// True for a path under /media/, /run/media/ or /mnt/, or under a mount point
// that `fstab` (the text of /etc/fstab) marks "noauto" or "nofail": places
// where a disk comes and goes.
bool isOnAnotherDisk(std::string_view path, std::string_view fstab);

struct WorktreeScan {
  std::vector<WorktreeInfo> worktrees;      // by repository name, then newest first
  std::vector<StaleWorktree> staleRecords;  // repositories in order, records in git's order
  // The text of the mount table as the scan read it (empty when it can't be
  // read), which `isOnAnotherDisk` reads the stale records' folders against.
  std::string fstab;

  bool operator==(const WorktreeScan&) const = default;
};

// Orders worktrees as the screen lists them: by repository name as a file
// browser orders names, then the newest last activity first, those without
// one last; otherwise as given.
void sortWorktrees(std::vector<WorktreeInfo>& worktrees);

class WorktreeOverview {
 public:
  // A folder that an agent tool's worktree folder holds.
  using Candidate = DiskScanner::WorktreeCandidate;

  // `pack` must outlive the value. One trailing "/" of `home` is dropped
  // (unless it is "/").
  WorktreeOverview(const RulePack& pack, std::string home, AppSettings settings, GitService git = GitService());

  const std::string& home() const { return home_; }
  const AppSettings& settings() const { return settings_; }

  // How many worktrees are inspected at once (each is read several times).
  std::size_t concurrency = 8;
  // The mount table a scan reads into `WorktreeScan::fstab`.
  std::string fstabPath = "/etc/fstab";

  // The git repositories under the settings' watched folders, as the
  // configuration check finds its projects.
  std::vector<std::string> projectRoots() const;

  // The whole scan: the project roots of the watched folders, the agent
  // worktrees the disk scan's finder reaches in them, and what git lists.
  WorktreeScan scan() const;

  // Lists the worktrees of the repositories that hold the project roots and
  // the candidates, the candidates first among them. Never fails: what git
  // can't tell is left out. Blocks while the repositories are read.
  WorktreeScan scan(const std::vector<std::string>& projectRoots, const std::vector<Candidate>& candidates) const;

 private:
  WorktreeInfo inspect(const Candidate& candidate) const;

  const RulePack* pack_;
  std::string home_;
  AppSettings settings_;
  GitService git_;
};

}  // namespace lanternwick
