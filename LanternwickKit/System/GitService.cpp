#include "LanternwickKit/System/GitService.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace lanternwick {

namespace {

std::optional<FileDate> modificationDate(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  if (!info) return std::nullopt;
  auto sinceEpoch = std::chrono::seconds(info->st_mtim.tv_sec) + std::chrono::nanoseconds(info->st_mtim.tv_nsec);
  return FileDate(std::chrono::duration_cast<FileDate::duration>(sinceEpoch));
}

std::optional<FileDate> newest(std::initializer_list<std::optional<FileDate>> dates) {
  std::optional<FileDate> result;
  for (const auto& date : dates) {
    if (date && (!result || *date > *result)) result = date;
  }
  return result;
}

// Git's text trimmed of white space and newlines at both ends.
std::string trimmed(std::string_view text) { return std::string(trimmedWhiteSpace(text)); }

std::vector<std::string_view> pieces(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// An optional sign, then decimal digits.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// Seconds since 1970 as git prints them with "%ct".
std::optional<FileDate> secondsDate(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  double seconds = std::strtod(text->c_str(), &end);
  if (end != text->c_str() + text->size() || !(seconds > -1e11 && seconds < 1e11)) return std::nullopt;
  return FileDate(std::chrono::duration_cast<FileDate::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace

std::optional<std::string> repositoryOfWorktreeGitDir(std::string_view gitDir) {
  std::size_t marker = gitDir.find("/.git/worktrees/");
  if (marker == std::string_view::npos) return std::nullopt;
  return std::string(gitDir.substr(0, marker));
}

std::vector<std::string> GitService::standardLocations() {
  return {"/usr/bin/git", "/home/linuxbrew/.linuxbrew/bin/git", "/usr/local/bin/git"};
}

std::optional<std::string> GitService::findGit(const std::vector<std::string>& locations) {
  for (const std::string& location : locations) {
    if (SystemFacts::isExecutableFile(location)) return location;
  }
  return std::nullopt;
}

GitService::GitService() : gitPath(findGit()) {}

GitService::GitService(std::optional<std::string> git, double timeLimit)
    : gitPath(std::move(git)), timeout(timeLimit) {}

std::vector<std::string> GitService::argumentsFor(const std::string& folder, const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& filterDrivers) {
  // Command-line settings outrank the repository's own: a ".git/config" that
  // names an fsmonitor command or a hooks folder runs nothing of ours.
  std::vector<std::string> all = {"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null"};
  // An empty command is no command: git then passes the file through as it
  // is. Not required, so a "required" driver doesn't make status fail.
  for (const std::string& driver : filterDrivers) {
    for (const char* key : {"clean", "smudge", "process"}) {
      all.insert(all.end(), {"-c", "filter." + driver + "." + key + "="});
    }
    all.insert(all.end(), {"-c", "filter." + driver + ".required=false"});
  }
  all.insert(all.end(), {"--no-optional-locks", "-C", folder});
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

std::optional<std::vector<std::string>> GitService::filterDrivers(const std::string& folder) const {
  FilterLookup lookup = lookUpFilterDrivers(folder);
  if (!lookup) return std::nullopt;
  return std::move(*lookup);
}

GitService::FilterLookup GitService::lookUpFilterDrivers(const std::string& folder) const {
  {
    std::lock_guard guard(filterCache_->lock);
    if (auto found = filterCache_->drivers.find(folder); found != filterCache_->drivers.end()) return found->second;
  }
  if (!gitPath) return std::unexpected(std::nullopt);
  // Reading the configuration runs no filter, so this run needs no override.
  auto result = ProcessRunner::run(
      *gitPath, argumentsFor(folder, {"config", "--null", "--name-only", "--get-regexp", "^filter\\."}), std::nullopt,
      environment(), timeout);
  // Not started: not remembered, as no other run is.
  if (!result) return std::unexpected(std::nullopt);
  FilterLookup lookup = std::unexpected(std::optional<ProcessRunner::Output>(*result));
  // Status 1 means no such key: no drivers.
  if (!result->timedOut && (result->status == 0 || result->status == 1)) {
    std::set<std::string> names;
    for (std::string_view name : pieces(result->standardOutput, std::string_view("\0", 1))) {
      // "filter.<driver>.<key>": the driver may itself hold dots.
      const std::size_t last = name.rfind('.');
      if (last == std::string_view::npos || last <= 7) continue;
      names.emplace(name.substr(7, last - 7));
    }
    lookup = std::vector<std::string>(names.begin(), names.end());
  }
  std::lock_guard guard(filterCache_->lock);
  return filterCache_->drivers.emplace(folder, std::move(lookup)).first->second;
}

ProcessRunner::Environment GitService::environment() {
  ProcessRunner::Environment variables = ProcessRunner::currentEnvironment();
  variables["GIT_OPTIONAL_LOCKS"] = "0";
  variables["GIT_TERMINAL_PROMPT"] = "0";
  variables["LC_ALL"] = "C";
  return variables;
}

std::optional<ProcessRunner::Output> GitService::run(const std::vector<std::string>& arguments,
                                                     const std::string& folder) const {
  if (!gitPath) return std::nullopt;
  // A repository whose filters can't be listed, or whose driver name would
  // not survive "-c name=value" (it holds "="), is not asked at all, since a
  // filter of its own could run: the failed reading stands for the answer.
  const FilterLookup drivers = lookUpFilterDrivers(folder);
  if (!drivers) return drivers.error();
  for (const std::string& driver : *drivers) {
    if (driver.find('=') != std::string::npos) {
      ProcessRunner::Output refused;
      refused.status = -1;
      refused.standardError = "A filter driver's name holds \"=\", so git was not run.";
      return refused;
    }
  }
  auto result =
      ProcessRunner::run(*gitPath, argumentsFor(folder, arguments, *drivers), std::nullopt, environment(), timeout);
  if (!result) return std::nullopt;
  return std::move(*result);
}

std::optional<std::string> GitService::output(const std::vector<std::string>& arguments,
                                              const std::string& folder) const {
  auto result = run(arguments, folder);
  if (!result || result->status != 0 || result->timedOut) return std::nullopt;
  return trimmed(result->standardOutput);
}

bool GitService::succeeds(const std::vector<std::string>& arguments, const std::string& folder) const {
  auto result = run(arguments, folder);
  return result && result->status == 0 && !result->timedOut;
}

std::optional<FileDate> GitService::commitDate(const std::vector<std::string>& arguments,
                                               const std::string& folder) const {
  return secondsDate(output(arguments, folder));
}

WorktreeStatus GitService::status(const std::string& worktree) const {
  WorktreeStatus status;
  status.path = worktree;
  const std::optional<FileDate> folderDate = modificationDate(worktree);
  status.lastActivity = folderDate;

  const std::optional<std::string> gitDir = resolveGitDir(worktree);
  if (!gitDir || !pathExists(*gitDir)) return status;
  const std::optional<std::string> repository = repositoryOfWorktreeGitDir(*gitDir);
  if (!repository || !pathExists(*repository + "/.git")) return status;
  status.repo = repository;
  status.isBroken = false;

  if (auto changes = output({"status", "--porcelain=v1", "--untracked-files=normal"}, worktree)) {
    status.changedFiles = static_cast<std::int64_t>(pieces(*changes, "\n").size());
  } else {
    // Unknown counts as changed, so nothing treats the worktree as clean.
    status.changedFiles = 1;
  }
  status.head = output({"rev-parse", "HEAD"}, worktree);
  status.branch = output({"rev-parse", "--abbrev-ref", "HEAD"}, worktree);
  if (status.branch == "HEAD") status.branch.reset();
  if (status.head) {
    for (const std::string& base : baseCandidates(*repository)) {
      if (succeeds({"merge-base", "--is-ancestor", *status.head, base}, *repository)) {
        status.isMerged = true;
        break;
      }
    }
  }
  status.lastActivity =
      newest({folderDate, commitDate({"log", "-1", "--format=%ct", "HEAD"}, worktree),
              modificationDate(*gitDir + "/index"), modificationDate(*gitDir + "/HEAD"),
              modificationDate(*gitDir + "/logs/HEAD")});
  return status;
}

std::optional<std::vector<std::string>> GitService::ignoredPaths(const std::string& repository) const {
  auto result = run({"ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "-z"}, repository);
  if (!result || result->status != 0 || result->timedOut) return std::nullopt;
  std::vector<std::string> entries;
  for (std::string_view piece : pieces(result->standardOutput, std::string_view("\0", 1))) entries.emplace_back(piece);
  return entries;
}

bool GitService::isIgnored(const std::string& path, const std::string& repository) const {
  // Only a path inside the repository can be asked about: a wrong slice would
  // ask about another path, and a false "ignored" lets a cleanup remove it.
  std::string prefix = repository.ends_with('/') ? repository : repository + "/";
  if (repository.empty() || !path.starts_with(prefix) || path.size() == prefix.size()) return false;
  const std::string relative = path.substr(prefix.size());
  if (!succeeds({"check-ignore", "-q", "--", relative}, repository)) return false;
  // Literal, so a name holding "*" or "[" is not taken for a pattern.
  auto tracked = output({"--literal-pathspecs", "ls-files", "--", relative}, repository);
  return tracked && tracked->empty();
}

std::optional<std::set<std::string>> GitService::ignoredUntracked(const std::vector<std::string>& paths,
                                                                  const std::string& repository) const {
  const std::string prefix = repository.ends_with('/') ? repository : repository + "/";
  std::map<std::string, std::string> byRelative;  // relative path -> the path as given
  for (const std::string& path : paths) {
    if (repository.empty() || !path.starts_with(prefix) || path.size() == prefix.size()) continue;
    std::string relative = path.substr(prefix.size());
    // check-ignore writes one path a line (-z needs standard input), quoting
    // a name with a quote, a backslash or a control character: such a name
    // is not asked about, so it never counts as ignored.
    if (std::any_of(relative.begin(), relative.end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"' || c == '\\';
        })) {
      continue;
    }
    byRelative.emplace(std::move(relative), path);
  }
  std::set<std::string> ignored;
  if (byRelative.empty()) return ignored;
  std::vector<std::string> relatives;
  for (const auto& [relative, path] : byRelative) relatives.push_back(relative);

  // check-ignore takes paths, not patterns; ls-files below is made literal.
  std::vector<std::string> arguments = {"-c", "core.quotePath=false", "check-ignore", "--"};
  arguments.insert(arguments.end(), relatives.begin(), relatives.end());
  auto checked = run(arguments, repository);
  // Status 1: none of them is ignored.
  if (!checked || checked->timedOut || (checked->status != 0 && checked->status != 1)) return std::nullopt;
  std::set<std::string> ignoredRelatives;
  for (std::string_view piece : pieces(checked->standardOutput, "\n")) {
    if (byRelative.contains(std::string(piece))) ignoredRelatives.emplace(piece);
  }
  if (ignoredRelatives.empty()) return ignored;

  arguments = {"--literal-pathspecs", "ls-files", "-z", "--"};
  arguments.insert(arguments.end(), ignoredRelatives.begin(), ignoredRelatives.end());
  auto tracked = run(arguments, repository);
  if (!tracked || tracked->timedOut || tracked->status != 0) return std::nullopt;
  std::set<std::string> trackedFiles;
  for (std::string_view piece : pieces(tracked->standardOutput, std::string_view("\0", 1))) trackedFiles.emplace(piece);
  for (const std::string& relative : ignoredRelatives) {
    const std::string below = relative + "/";
    const bool isTracked = std::any_of(trackedFiles.begin(), trackedFiles.end(), [&](const std::string& file) {
      return file == relative || file.starts_with(below);
    });
    if (!isTracked) ignored.insert(byRelative.at(relative));
  }
  return ignored;
}

std::optional<FileDate> GitService::lastActivity(const std::string& repository) const {
  return newest({commitDate({"log", "-1", "--format=%ct"}, repository),
                 modificationDate(repository + "/.git/index"), modificationDate(repository + "/.git/HEAD"),
                 modificationDate(repository + "/.git/logs/HEAD")});
}

std::expected<void, GitError> GitService::removeWorktree(const std::string& worktree,
                                                         const std::string& repository) const {
  auto result = run({"worktree", "remove", worktree}, repository);
  if (!result) return std::unexpected(GitError{"git isn't available"});
  if (result->status != 0 || result->timedOut) return std::unexpected(GitError{trimmed(result->standardError)});
  pruneWorktrees(repository);
  return {};
}

void GitService::pruneWorktrees(const std::string& repository) const { (void)run({"worktree", "prune"}, repository); }

std::vector<std::string> GitService::baseCandidates(const std::string& repository) const {
  std::vector<std::string> candidates;
  auto remoteDefault = output({"symbolic-ref", "-q", "--short", "refs/remotes/origin/HEAD"}, repository);
  if (remoteDefault && !remoteDefault->empty()) candidates.push_back(*remoteDefault);
  for (const char* name : {"main", "master", "trunk", "develop"}) {
    if (succeeds({"rev-parse", "--verify", "-q", std::string("refs/heads/") + name}, repository)) {
      candidates.emplace_back(name);
    }
  }
  return candidates;
}

std::optional<std::string> GitService::defaultBase(const std::string& repository) const {
  std::vector<std::string> candidates = baseCandidates(repository);
  if (candidates.empty()) return std::nullopt;
  return candidates.front();
}

std::optional<std::pair<std::int64_t, std::int64_t>> GitService::aheadBehind(const std::string& worktree,
                                                                             const std::string& base) const {
  auto counts = output({"rev-list", "--left-right", "--count", base + "...HEAD"}, worktree);
  if (!counts) return std::nullopt;
  std::vector<std::int64_t> numbers;
  for (std::string_view piece : pieces(*counts, "\t ")) {
    if (auto number = decimalInteger(piece)) numbers.push_back(*number);
  }
  if (numbers.size() != 2) return std::nullopt;
  return std::pair{numbers[1], numbers[0]};
}

std::vector<GitService::ListedWorktree> GitService::worktreeList(const std::string& repository) const {
  auto text = output({"worktree", "list", "--porcelain"}, repository);
  if (!text) return {};
  return parseWorktreeList(*text);
}

std::vector<GitService::ListedWorktree> GitService::parseWorktreeList(std::string_view text) {
  std::vector<ListedWorktree> result;
  std::optional<ListedWorktree> current;
  auto close = [&] {
    if (!current) return;
    current->isMain = result.empty();
    result.push_back(std::move(*current));
    current.reset();
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      close();
      continue;
    }
    std::size_t space = line.find(' ');
    std::string_view key = line.substr(0, space);
    std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "worktree") {
      close();
      current = ListedWorktree{std::string(value), std::nullopt, false, false, std::nullopt};
    } else if (!current) {
      continue;
    } else if (key == "branch") {
      if (value.starts_with("refs/heads/")) value.remove_prefix(std::string_view("refs/heads/").size());
      current->branch = std::string(value);
    } else if (key == "locked") {
      current->isLocked = true;
    } else if (key == "prunable") {
      current->prunableReason = value.empty() ? std::string("folder is gone") : std::string(value);
    }
  }
  close();
  return result;
}

std::optional<std::string> GitService::resolveGitDir(const std::string& worktree) {
  const std::string dotGit = worktree + "/.git";
  auto info = statAt(AT_FDCWD, dotGit);
  if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
  auto contents = readFile(dotGit);
  if (!contents || !isValidUTF8(*contents)) return std::nullopt;
  std::size_t marker = contents->find("gitdir: ");
  if (marker == std::string::npos) return std::nullopt;
  std::string target = trimmed(std::string_view(*contents).substr(marker + 8));
  if (!target.starts_with('/')) target = worktree + "/" + target;

  std::vector<std::string_view> kept;
  for (std::string_view piece : pieces(target, "/")) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(piece);
  }
  std::string folded;
  for (std::string_view piece : kept) {
    folded += '/';
    folded += piece;
  }
  return folded.empty() ? std::string("/") : folded;
}

std::optional<std::string> GitService::mainRepository(const std::string& path) {
  const std::string dotGit = path + "/.git";
  auto info = statAt(AT_FDCWD, dotGit);
  if (!info) return std::nullopt;
  if (S_ISDIR(info->st_mode)) return path;
  auto gitDir = resolveGitDir(path);
  if (!gitDir) return std::nullopt;
  auto repository = repositoryOfWorktreeGitDir(*gitDir);
  if (!repository || !pathExists(*repository + "/.git")) return std::nullopt;
  return repository;
}

}  // namespace lanternwick
