#pragma once

// The one place that talks to git. Questions (a worktree's state, which files
// are tracked or ignored, ahead/behind counts, the base branch, the worktree
// list, a repository's last activity) are answered in process by libgit2,
// which runs no hook, fsmonitor, pager, filter, textconv or signature program
// whatever a repository's configuration names; a repository it can't read
// (an extension it doesn't know) answers "unknown", never a run of git. The
// git program is never run here: removing a worktree and pruning records are
// done on the files themselves, through descriptors that follow no link, since
// a git run would read a configuration (includes, a worktree's own settings)
// that no reader of ours can vouch for. It also reads a linked worktree's
// ".git" file itself.
//
// Projects and archives holding a ".git" are outside input: a repository is
// opened at the folder given, never one above it, and a ref whose short name
// starts with "-" is never used.
//
// A plain value: any thread may use it, and every call blocks its thread while
// libgit2 reads (callers are background tasks), for at most the time limit.

#include "LanternwickKit/System/ProcessRunner.hpp"
#include "RuleEngine/Engine/FactProvider.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

// The state of one linked worktree.
struct WorktreeStatus {
  std::string path;                   // as the caller gave it
  std::optional<std::string> repo;    // the main repository; none when the link is broken
  std::optional<std::string> branch;  // none for a detached HEAD or when git failed
  std::optional<std::string> head;    // the full commit id
  std::int64_t changedFiles = 0;      // 1 when git could not be asked
  bool isMerged = false;              // HEAD is contained in a base branch
  std::optional<Date> lastActivity;
  bool isBroken = true;  // the link to the repository cannot be followed

  bool hasChanges() const { return changedFiles > 0; }
  // A detached HEAD that no base branch contains holds commits no branch
  // keeps: removing the worktree leaves them to git's reflog alone, so such
  // a worktree is never "Clean".
  bool hasCommitsOnNoBranch() const { return !isBroken && repo && !branch && !isMerged; }

  bool operator==(const WorktreeStatus&) const = default;
};

struct GitError {
  std::string message;

  bool operator==(const GitError&) const = default;
};

class GitService {
 public:
  // One worktree of a repository, as "git worktree list --porcelain" gives it.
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

  struct Options {
    std::optional<std::string> git = findGit();  // where git is, for the programs that report it
    double timeLimit = 20.0;                     // seconds for each question about a repository
  };

  // Finds git by itself; 20 seconds per command.
  GitService();
  explicit GitService(Options options);

  const Options& options() const { return options_; }
  const std::optional<std::string>& gitPath() const { return options_.git; }

  // `environment` with git settings added through GIT_CONFIG_COUNT, after any
  // it already holds, so that a git another program runs in a project (gh, a
  // tool's own command) runs none of the repository's fsmonitor, hooks or
  // signature programs.
  static ProcessRunner::Environment withSafeGitSettings(ProcessRunner::Environment environment);

  // Never fails: what git can't tell falls back as WorktreeStatus describes.
  WorktreeStatus status(const std::string& worktree) const;

  // The entries git counts as ignored and untracked (folders git skips as a
  // whole end with "/"), relative to the repository; nothing when it can't be
  // read.
  std::optional<std::vector<std::string>> ignoredPaths(const std::string& repository) const;

  // True only for a path inside the repository that git ignores and does not
  // track.
  bool isIgnored(const std::string& path, const std::string& repository) const;

  // Whether the git program's own reader of the .gitignore files ignores the
  // path, asked with "check-ignore --no-index" (tracked or not). libgit2
  // misses a rule of a deeper .gitignore that takes an ignore back with "!",
  // so a change made to have a file ignored is confirmed here. None when git
  // isn't there or can't tell.
  std::optional<bool> gitProgramIgnores(const std::string& path, const std::string& repository) const;
  // Of `paths`, the ones inside the repository that git ignores and does not
  // track (a folder holding a tracked file counts as tracked); nothing when the
  // repository can't be read.
  std::optional<std::set<std::string>> ignoredUntracked(const std::vector<std::string>& paths,
                                                        const std::string& repository) const;
  // What git thinks of each of `relativePaths` (relative to the repository at
  // `repository`), in order: tracked (a folder holding a tracked file counts),
  // or untracked and whether ignored. Nothing when the repository can't be read.
  std::optional<std::vector<GitFileStatus>> fileStatuses(const std::string& repository,
                                                         const std::vector<std::string>& relativePaths) const;

  // The newest of the last commit's date and the dates of the index, HEAD and
  // its log.
  std::optional<Date> lastActivity(const std::string& repository) const;

  // Deletes the linked worktree at `worktree` of `repository` for good, and
  // then its record, as "git worktree remove" would without force, but
  // without running git: refused, with a sentence, when the worktree isn't
  // one of that repository's, can't be read, has modified or untracked files,
  // holds a submodule or is locked. The folder is opened once, checked
  // through that descriptor and deleted through it (refused when its name
  // holds another folder by then), through descriptors that follow no link
  // and never step onto another mount.
  [[nodiscard]] std::expected<void, GitError> removeWorktree(const std::string& worktree,
                                                             const std::string& repository) const;

  // Drops the repository's records of the linked worktrees at `worktreePaths`
  // whose folders are gone (no ".git" there) and that aren't locked, and no
  // other record. The records are reached through "<repository>/.git/
  // worktrees" with no link followed at any step: a record that is a link, or
  // holds one, is never followed out of the repository.
  void pruneWorktrees(const std::string& repository, const std::vector<std::string>& worktreePaths) const;

  // The remote's default branch, then whichever of main, master, trunk and
  // develop exist, best first, as git would shorten them. A name that starts
  // with "-" is left out.
  std::vector<std::string> baseCandidates(const std::string& repository) const;
  std::optional<std::string> defaultBase(const std::string& repository) const;

  // (ahead, behind) of HEAD against the branch `base` names; nothing for a name
  // that starts with "-".
  std::optional<std::pair<std::int64_t, std::int64_t>> aheadBehind(const std::string& worktree,
                                                                   const std::string& base) const;

  // The main worktree first, then the linked ones by path; empty when the
  // repository can't be read.
  std::vector<ListedWorktree> worktreeList(const std::string& repository) const;
  // Reads "git worktree list --porcelain -z": fields end with NUL, so a
  // folder name holding a line feed stays one field.
  static std::vector<ListedWorktree> parseWorktreeList(std::string_view text);

  // The branch a linked worktree has checked out, read from its record's
  // HEAD; none when it is detached or its record can't be read.
  static std::optional<std::string> checkedOutBranch(const std::string& worktree);

  // The git directory a worktree's ".git" file points to, folded to an
  // absolute path; nothing when there is no readable ".git" file with a
  // "gitdir: " line. Runs no git.
  static std::optional<std::string> resolveGitDir(const std::string& worktree);

  // The folder of the repository that holds the checkout at `path`: the path
  // itself when its ".git" is a folder, the main repository of a linked
  // worktree, else nothing.
  static std::optional<std::string> mainRepository(const std::string& path);

 private:
  // Runs `question` about the repository at `folder` on a kept thread and
  // waits at most the time limit for it: a repository can make libgit2 wait
  // for ever (a file swapped for a FIFO after the checks made before it is
  // asked), and one repository must never hold a scan. A question past its
  // time goes on alone, owning what it uses, and `fallback` is the answer;
  // the repository then answers `fallback` at once, asking nothing, until it
  // changes.
  template <typename Question, typename Result>
  Result answerWithin(const std::string& folder, Question question, Result fallback) const;

  static WorktreeStatus fileSystemStatus(const std::string& worktree);
  static WorktreeStatus statusNow(const std::string& worktree);
  static std::optional<std::vector<std::string>> ignoredPathsNow(const std::string& repository);
  static std::optional<std::vector<GitFileStatus>> fileStatusesNow(const std::string& repository,
                                                                   const std::vector<std::string>& relativePaths);
  static std::optional<Date> lastActivityNow(const std::string& repository);
  static std::vector<std::string> baseCandidatesNow(const std::string& repository);
  static std::optional<std::pair<std::int64_t, std::int64_t>> aheadBehindNow(const std::string& worktree,
                                                                             const std::string& base);
  static std::vector<ListedWorktree> worktreeListNow(const std::string& repository);

  const Options options_;
};

// The main repository of a git directory "<repo>/.git/worktrees/<name>": the
// text before the first "/.git/worktrees/"; nothing without one.
std::optional<std::string> repositoryOfWorktreeGitDir(std::string_view gitDir);

}  // namespace lanternwick
