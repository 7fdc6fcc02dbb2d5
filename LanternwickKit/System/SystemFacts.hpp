#pragma once

// The machine's answers to the rule engine's three questions (what is at a
// path, whether a command is on the PATH, what git thinks of a file), the
// folders in which every service looks commands up, and the git repository
// that holds a file.
//
// Answers are cached for the life of the object: callers that need fresh
// answers build a new one (the app builds one per background operation).
// Safe to use from several threads at once; share it by reference.

#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "RuleEngine/Engine/FactProvider.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lanternwick {

class SystemFacts final : public FactProvider {
 public:
  // Where git is looked for, in order: the system's, Homebrew's on Linux,
  // then a locally built one.
  static std::vector<std::string> standardGitLocations();

  // `gitLocations` is tried in order for the git program; git questions are
  // answered in process, with or without one.
  explicit SystemFacts(std::string home, const std::vector<std::string>& gitLocations = standardGitLocations());

  SystemFacts(const SystemFacts&) = delete;
  SystemFacts& operator=(const SystemFacts&) = delete;

  const std::string& home() const { return home_; }
  const std::optional<std::string>& gitPath() const { return git_.gitPath(); }

  // The folders in which commands are looked up, in order, each once: the
  // login shell's PATH, then the app's own PATH, then the usual tool folders
  // ("/usr/local/bin", "/usr/bin", "/bin", "/snap/bin", then ~/.local/bin,
  // ~/.cargo/bin, ~/go/bin, ~/.bun/bin, ~/.deno/bin, ~/.volta/bin,
  // ~/.npm-global/bin, and nvm's and fnm's default Node bin folders when they
  // exist). Worked out once per object: the login shell is run at most once.
  std::vector<std::string> pathDirectories() const;

  // The absolute folders joined with ":", for a child's PATH variable: a
  // relative one would name a folder of the child's working folder.
  std::string pathVariable() const;

  // The app's own environment with PATH set to `pathVariable`, for commands
  // that must find their helpers where the user's shell would.
  ProcessRunner::Environment environmentWithPath() const;

  // A regular file the user may execute (links followed).
  static bool isExecutableFile(std::string_view path);

  // The first "<folder>/<command>" over the absolute folders of
  // `pathDirectories` that is an executable regular file, or nothing. A
  // relative folder is skipped: it would name a different folder for every
  // current folder.
  std::optional<std::string> commandPath(std::string_view command) const;

  // `directory` for a folder, `file` (with whether the user may execute it)
  // for anything else that exists, `missing` otherwise. Links are followed,
  // so a dangling link is missing. Not cached.
  FileStatus fileStatus(std::string_view path) const override;

  // Whether `commandPath` finds the command.
  bool isOnPath(std::string_view command) const override;

  // The folder holding the ".git" (a folder, or a file in a linked worktree)
  // of the nearest enclosing repository, looking no higher than the home
  // folder (which is itself tested), or nothing: `repositoryFolderUpToHome`
  // from the path's folder, a dotfiles repository counting.
  std::optional<std::string> repositoryRoot(std::string_view path) const;

  // Tracked, untracked (and whether ignored) or outside any repository, read
  // in process (no git runs) and then cached. A repository that can't be read
  // answers untracked and not ignored.
  GitFileStatus gitStatus(std::string_view path) const override;

  // Works out the answers for many paths at once, before the questions come:
  // each repository is opened and its index read once for all of its paths.
  void prepareGitStatus(const std::vector<std::string>& paths, bool withIgnored) const override;

  bool answersFromAnyThread() const override { return true; }

  // Time limits of the outside commands run here.
  static constexpr double loginShellTimeLimit = 3.0;
  static constexpr double gitTimeLimit = 5.0;

 private:
  GitFileStatus computeGitStatus(const std::string& path) const;
  std::vector<std::string> toolFolders() const;

  mutable std::mutex lock_;  // guards the caches
  // One batch of git questions at a time: a second batch about the same
  // repositories waits and finds its answers, rather than reading them again.
  mutable std::mutex preparing_;
  mutable std::optional<std::vector<std::string>> cachedPathDirectories_;
  mutable std::unordered_map<std::string, std::optional<std::string>> repoRoots_;
  mutable std::unordered_map<std::string, GitFileStatus> gitAnswers_;
  std::string home_;
  GitService git_;  // every git question goes through it
};

}  // namespace lanternwick
