#pragma once

// The one place that runs git: worktree states, the porcelain worktree list,
// ignored folders, ahead/behind counts, a repository's last activity,
// removing and pruning worktrees. It also reads a linked worktree's ".git"
// file itself, without git.
//
// Every run puts options first that keep a repository's own configuration
// from running commands (an fsmonitor hook, hooks), takes no optional locks,
// and never prompts: projects and archives holding a ".git" are outside input.
//
// A plain value: any thread may use it, and every call blocks its thread while
// git runs (callers are background tasks).

#include "LanternwickKit/System/ProcessRunner.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

using FileDate = std::chrono::system_clock::time_point;

// The state of one linked worktree.
struct WorktreeStatus {
  std::string path;                 // as the caller gave it
  std::optional<std::string> repo;  // the main repository; none when the link is broken
  std::optional<std::string> branch;  // none for a detached HEAD or when git failed
  std::optional<std::string> head;    // the full commit id
  std::int64_t changedFiles = 0;      // 1 when git could not be asked
  bool isMerged = false;              // HEAD is contained in a base branch
  std::optional<FileDate> lastActivity;
  bool isBroken = true;  // the link to the repository cannot be followed

  bool hasChanges() const { return changedFiles > 0; }

  bool operator==(const WorktreeStatus&) const = default;
};

struct GitError {
  std::string message;

  bool operator==(const GitError&) const = default;
};

class GitService {
 public:
  // One record of "git worktree list --porcelain".
  struct ListedWorktree {
    std::string path;
    std::optional<std::string> branch;  // without "refs/heads/"; none when detached or bare
    bool isMain = false;                // the first record of the list
    bool isLocked = false;
    std::optional<std::string> prunableReason;  // "folder is gone" when git gives none

    bool operator==(const ListedWorktree&) const = default;
  };

  // Where git is looked for, in order: the system's, Homebrew's on Linux,
  // then a locally built one.
  static std::vector<std::string> standardLocations();

  // The first executable file of `locations`, or nothing.
  static std::optional<std::string> findGit(const std::vector<std::string>& locations = standardLocations());

  // Finds git by itself; 20 seconds per command.
  GitService();
  GitService(std::optional<std::string> git, double timeLimit);

  std::optional<std::string> gitPath;
  double timeout = 20.0;  // seconds, for every git command

  // The whole argument list of one git run in `folder`: the options that keep
  // the repository's configuration from running commands (with every one of
  // `filterDrivers` emptied, so no clean, smudge or process filter runs),
  // "-C" and the folder, then `arguments`.
  static std::vector<std::string> argumentsFor(const std::string& folder, const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& filterDrivers = {});
  // The names of the filter drivers the configuration seen from `folder`
  // defines ("filter.<name>.clean" and the like), read with a git run that
  // runs no command; remembered per folder for the life of this value and its
  // copies. None when git could not be asked.
  std::optional<std::vector<std::string>> filterDrivers(const std::string& folder) const;

  // The app's environment with optional locks off, prompts off and the C locale.
  static ProcessRunner::Environment environment();

  // git's output record, whatever its status; nothing when there is no git or
  // it could not be started.
  std::optional<ProcessRunner::Output> run(const std::vector<std::string>& arguments, const std::string& folder) const;

  // Standard output trimmed, when git ran, in time, with status 0.
  std::optional<std::string> output(const std::vector<std::string>& arguments, const std::string& folder) const;

  // Never fails: what git can't tell falls back as WorktreeStatus describes.
  WorktreeStatus status(const std::string& worktree) const;

  // The entries git lists as ignored and untracked (folders end with "/"),
  // relative to the repository; nothing when git failed.
  std::optional<std::vector<std::string>> ignoredPaths(const std::string& repository) const;

  // True only for a path inside the repository that git ignores and does not
  // track.
  bool isIgnored(const std::string& path, const std::string& repository) const;
  // Of `paths`, the ones inside the repository that git ignores and does not
  // track (a folder holding a tracked file counts as tracked), with one
  // check-ignore and one ls-files run for all of them; nothing when git failed.
  std::optional<std::set<std::string>> ignoredUntracked(const std::vector<std::string>& paths,
                                                        const std::string& repository) const;

  // The newest of the last commit's date and the dates of the index, HEAD and
  // its log.
  std::optional<FileDate> lastActivity(const std::string& repository) const;

  // Removes a worktree without force (git refuses one with changes), then
  // prunes; fails with git's own error text.
  [[nodiscard]] std::expected<void, GitError> removeWorktree(const std::string& worktree,
                                                             const std::string& repository) const;

  void pruneWorktrees(const std::string& repository) const;

  // The remote's default branch, then whichever of main, master, trunk and
  // develop exist, best first.
  std::vector<std::string> baseCandidates(const std::string& repository) const;
  std::optional<std::string> defaultBase(const std::string& repository) const;

  // (ahead, behind) of HEAD against `base`.
  std::optional<std::pair<std::int64_t, std::int64_t>> aheadBehind(const std::string& worktree,
                                                                   const std::string& base) const;

  std::vector<ListedWorktree> worktreeList(const std::string& repository) const;
  static std::vector<ListedWorktree> parseWorktreeList(std::string_view text);

  // The git directory a worktree's ".git" file points to, folded to an
  // absolute path; nothing when there is no readable ".git" file with a
  // "gitdir: " line. Runs no git.
  static std::optional<std::string> resolveGitDir(const std::string& worktree);

  // The folder of the repository that holds the checkout at `path`: the path
  // itself when its ".git" is a folder, the main repository of a linked
  // worktree, else nothing.
  static std::optional<std::string> mainRepository(const std::string& path);

 private:
  // The drivers; or the failed reading (nothing when git didn't start).
  using FilterLookup = std::expected<std::vector<std::string>, std::optional<ProcessRunner::Output>>;
  FilterLookup lookUpFilterDrivers(const std::string& folder) const;
  struct FilterCache {
    std::mutex lock;
    std::map<std::string, FilterLookup> drivers;
  };
  std::shared_ptr<FilterCache> filterCache_ = std::make_shared<FilterCache>();
  bool succeeds(const std::vector<std::string>& arguments, const std::string& folder) const;
  std::optional<FileDate> commitDate(const std::vector<std::string>& arguments, const std::string& folder) const;
};

// The main repository of a git directory "<repo>/.git/worktrees/<name>": the
// text before the first "/.git/worktrees/"; nothing without one.
std::optional<std::string> repositoryOfWorktreeGitDir(std::string_view gitDir);

}  // namespace lanternwick
