#include "LanternwickKit/System/SystemFacts.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <thread>
#include <unordered_set>

namespace lanternwick {

namespace {

// A text holding NUL would be cut short by any system call: it names nothing
// that can exist, and is never passed on.
bool isFolder(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  return info && S_ISDIR(info->st_mode);
}

bool isExecutableFile(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  return info && S_ISREG(info->st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void appendPathPieces(std::vector<std::string>& list, std::string_view text) {
  while (!text.empty()) {
    std::size_t colon = text.find(':');
    std::string_view piece = text.substr(0, colon);
    if (!piece.empty()) list.emplace_back(piece);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
}

std::string absoluteVariable(const char* name) {
  const char* value = ::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// The user's login shell: $SHELL, else the password database's entry.
std::string loginShell() {
  const char* shell = ::getenv("SHELL");
  if (shell != nullptr && shell[0] != '\0') return shell;
  std::string fromDatabase = currentPasswordEntry().shell;
  return fromDatabase.empty() ? "/bin/sh" : fromDatabase;
}

std::string trimmedLine(std::string_view text) {
  return std::string(trimmedWhiteSpace(text.substr(0, text.find('\n'))));
}

// "v20.11.1" as (20, 11, 1); nothing for a name that isn't a version.
std::optional<std::array<long, 3>> nodeVersion(std::string_view name) {
  if (name.starts_with('v')) name.remove_prefix(1);
  std::array<long, 3> parts = {0, 0, 0};
  std::string text(name);
  char* cursor = text.data();
  for (int index = 0; index < 3; ++index) {
    if (*cursor < '0' || *cursor > '9') return std::nullopt;
    parts[index] = std::strtol(cursor, &cursor, 10);
    if (index < 2 && *cursor++ != '.') return std::nullopt;
  }
  if (*cursor != '\0') return std::nullopt;
  return parts;
}

// The bin folder of nvm's default Node: the alias "default" followed through
// other aliases ("lts/*", "lts/iron") to a version or a version prefix ("20",
// "v20.11"), then the newest installed version that matches it.
std::optional<std::string> nvmDefaultBin(const std::string& home) {
  std::string nvm = absoluteVariable("NVM_DIR");
  if (nvm.empty()) nvm = home + "/.nvm";
  if (!isFolder(nvm)) return std::nullopt;

  std::string alias = "default";
  for (int hop = 0; hop < 8; ++hop) {
    if (alias.empty() || alias.find("..") != std::string::npos || holdsNul(alias)) return std::nullopt;
    auto contents = readFile(nvm + "/alias/" + alias);
    if (!contents) break;
    alias = trimmedLine(*contents);
  }
  if (alias.empty() || alias == "system") return std::nullopt;

  std::string wanted = alias == "node" || alias == "stable" ? "" : alias;
  if (wanted.starts_with('v')) wanted.erase(0, 1);
  std::string versions = nvm + "/versions/node";
  Handle<DIR, ::closedir> folder(::opendir(versions.c_str()));
  if (!folder) return std::nullopt;
  std::optional<std::array<long, 3>> best;
  std::string bestName;
  while (struct dirent* entry = ::readdir(folder.get())) {
    std::string name = entry->d_name;
    auto version = nodeVersion(name);
    if (!version) continue;
    std::string bare = name.starts_with('v') ? name.substr(1) : name;
    bool matches = wanted.empty() || bare == wanted || bare.starts_with(wanted + ".");
    if (matches && (!best || *version > *best)) {
      best = version;
      bestName = name;
    }
  }
  if (!best) return std::nullopt;
  std::string bin = versions + "/" + bestName + "/bin";
  return isFolder(bin) ? std::optional(bin) : std::nullopt;
}

// fnm keeps its default Node behind the link "aliases/default".
std::optional<std::string> fnmDefaultBin(const std::string& home) {
  std::vector<std::string> candidates;
  if (std::string fnm = absoluteVariable("FNM_DIR"); !fnm.empty()) candidates.push_back(fnm);
  std::string data = absoluteVariable("XDG_DATA_HOME");
  candidates.push_back((data.empty() ? home + "/.local/share" : data) + "/fnm");
  candidates.push_back(home + "/.fnm");
  for (const std::string& fnm : candidates) {
    std::string bin = fnm + "/aliases/default/bin";
    if (isFolder(bin)) return bin;
  }
  return std::nullopt;
}

// git quotes such paths in its line output, and the runner's output is
// repaired UTF-8: they are asked about one by one.
bool askableInBatch(std::string_view relativePath) {
  if (relativePath.empty() || !isValidUTF8(relativePath)) return false;
  return std::none_of(relativePath.begin(), relativePath.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f || c == '"' || c == '\\';
  });
}

// Runs of paths that keep one command line far below the system's limit.
std::vector<std::vector<std::string>> inRuns(const std::vector<std::string>& paths) {
  constexpr std::size_t mostBytes = 64 * 1024;
  constexpr std::size_t mostPaths = 1000;
  std::vector<std::vector<std::string>> runs;
  std::size_t bytes = 0;
  for (const std::string& path : paths) {
    if (runs.empty() || runs.back().size() == mostPaths || bytes + path.size() > mostBytes) {
      runs.emplace_back();
      bytes = 0;
    }
    runs.back().push_back(path);
    bytes += path.size() + 1;
  }
  return runs;
}

// The NUL- or line-separated pieces of git's output, sorted.
std::vector<std::string> sortedPieces(std::string_view output, char separator) {
  std::vector<std::string> pieces;
  while (!output.empty()) {
    std::size_t end = output.find(separator);
    if (end != 0) pieces.emplace_back(output.substr(0, end));
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  std::sort(pieces.begin(), pieces.end());
  return pieces;
}

// Whether git listed the path, or a file inside it (as "--error-unmatch" counts).
bool listed(const std::vector<std::string>& sortedListing, const std::string& path) {
  auto found = std::lower_bound(sortedListing.begin(), sortedListing.end(), path);
  if (found == sortedListing.end()) return false;
  return *found == path || (found->size() > path.size() && found->starts_with(path) && (*found)[path.size()] == '/');
}

// How many repositories are asked at once: git runs are short, and most of
// their time is starting up.
constexpr std::size_t parallelGitRuns = 4;

}  // namespace

std::vector<std::string> SystemFacts::standardGitLocations() { return GitService::standardLocations(); }

SystemFacts::SystemFacts(std::string home, const std::vector<std::string>& gitLocations)
    : home_(std::move(home)), git_(GitService::findGit(gitLocations), gitTimeLimit) {}

std::vector<std::string> SystemFacts::toolFolders() const {
  std::vector<std::string> folders = {"/usr/local/bin", "/usr/bin", "/bin", "/snap/bin"};
  for (const char* inHome :
       {"/.local/bin", "/.cargo/bin", "/go/bin", "/.bun/bin", "/.deno/bin", "/.volta/bin", "/.npm-global/bin"}) {
    folders.push_back(home_ + inHome);
  }
  if (auto nvm = nvmDefaultBin(home_)) folders.push_back(*nvm);
  if (auto fnm = fnmDefaultBin(home_)) folders.push_back(*fnm);
  return folders;
}

std::vector<std::string> SystemFacts::pathDirectories() const {
  // Held throughout: callers that arrive while the login shell runs wait for
  // its answer instead of starting shells of their own.
  std::lock_guard guard(lock_);
  if (cachedPathDirectories_) return *cachedPathDirectories_;

  std::vector<std::string> list;
  std::string shell = loginShell();
  // Only an absolute path names the same shell whatever the app's current
  // folder is.
  if (shell.starts_with('/') && !holdsNul(shell) && isExecutableFile(shell)) {
    auto output = ProcessRunner::run(shell, {"-l", "-c", "printf %s \"$PATH\""}, std::nullopt, std::nullopt,
                                     loginShellTimeLimit);
    // A shell that had to be told to stop gave no trustworthy answer, even
    // when it then ended with status 0.
    if (output && output->status == 0 && !output->timedOut) appendPathPieces(list, output->standardOutput);
  }
  if (const char* path = ::getenv("PATH")) appendPathPieces(list, path);
  for (std::string& folder : toolFolders()) list.push_back(std::move(folder));

  std::vector<std::string> unique;
  std::unordered_set<std::string> seen;
  for (std::string& folder : list) {
    if (!folder.empty() && seen.insert(folder).second) unique.push_back(std::move(folder));
  }
  cachedPathDirectories_ = unique;
  return unique;
}

std::string SystemFacts::pathVariable() const {
  std::string joined;
  for (const std::string& folder : pathDirectories()) {
    // A relative entry ("node_modules/.bin", ".") is looked up from the
    // child's working folder, often a project's: the project's programs would
    // run in place of the user's. One holding ":" would split in two.
    if (!folder.starts_with('/') || folder.find(':') != std::string::npos) continue;
    if (!joined.empty()) joined += ':';
    joined += folder;
  }
  return joined;
}

bool SystemFacts::isExecutableFile(std::string_view path) {
  return !holdsNul(path) && lanternwick::isExecutableFile(std::string(path));
}

ProcessRunner::Environment SystemFacts::environmentWithPath() const {
  ProcessRunner::Environment environment = ProcessRunner::currentEnvironment();
  environment["PATH"] = pathVariable();
  return environment;
}

std::optional<std::string> SystemFacts::commandPath(std::string_view command) const {
  if (holdsNul(command)) return std::nullopt;
  for (const std::string& folder : pathDirectories()) {
    // A relative entry ("." or "node_modules/.bin") would make the answer
    // depend on the current folder, which may be a project's: never a command.
    if (!folder.starts_with('/')) continue;
    std::string candidate = folder + "/" + std::string(command);
    // A folder with the command's name is not the command.
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

bool SystemFacts::isOnPath(std::string_view command) const { return commandPath(command).has_value(); }

FileStatus SystemFacts::fileStatus(std::string_view path) const {
  if (holdsNul(path)) return FileStatus::missing();
  std::string text(path);
  auto info = statAt(AT_FDCWD, text);
  if (!info) return FileStatus::missing();
  if (S_ISDIR(info->st_mode)) return FileStatus::directory();
  return FileStatus::file(::access(text.c_str(), X_OK) == 0);
}

std::optional<std::string> SystemFacts::repositoryRoot(std::string_view path) const {
  if (holdsNul(path)) return std::nullopt;
  std::string folder = parentFolder(path);
  if (folder.size() < 2) return std::nullopt;

  std::vector<std::string> visited;
  auto remember = [this, &visited](const std::optional<std::string>& root) {
    std::lock_guard guard(lock_);
    for (const std::string& each : visited) repoRoots_[each] = root;
  };
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (auto found = repoRoots_.find(folder); found != repoRoots_.end()) {
        std::optional<std::string> root = found->second;
        for (const std::string& each : visited) repoRoots_[each] = root;
        return root;
      }
    }
    visited.push_back(folder);
    if (pathExists(folder + "/.git")) {
      remember(folder);
      return folder;
    }
    // The home folder is tested but never looked above.
    if (folder == home_) break;
    folder = parentFolder(folder);
    if (folder.size() < 2) break;
  }
  remember(std::nullopt);
  return std::nullopt;
}

GitFileStatus SystemFacts::gitStatus(std::string_view path) const {
  if (holdsNul(path)) return GitFileStatus::notInRepository();
  std::string key(path);
  {
    std::lock_guard guard(lock_);
    if (auto found = gitAnswers_.find(key); found != gitAnswers_.end()) return found->second;
  }
  GitFileStatus answer = computeGitStatus(key);
  std::lock_guard guard(lock_);
  gitAnswers_[key] = answer;
  return answer;
}

void SystemFacts::prepareGitStatus(const std::vector<std::string>& paths, bool withIgnored) const {
  if (!git_.gitPath) return;
  std::lock_guard batch(preparing_);
  std::map<std::string, std::vector<std::string>> byRepository;
  for (const std::string& path : paths) {
    if (holdsNul(path)) continue;
    {
      std::lock_guard guard(lock_);
      if (gitAnswers_.contains(path)) continue;
    }
    auto root = repositoryRoot(path);
    if (!root) {
      std::lock_guard guard(lock_);
      gitAnswers_.emplace(path, GitFileStatus::notInRepository());
      continue;
    }
    std::string relative = path.size() > root->size() + 1 ? path.substr(root->size() + 1) : std::string();
    if (askableInBatch(relative)) byRepository[*root].push_back(std::move(relative));
  }

  std::vector<std::pair<const std::string*, std::vector<std::string>*>> work;
  for (auto& [root, relativePaths] : byRepository) {
    std::sort(relativePaths.begin(), relativePaths.end());
    relativePaths.erase(std::unique(relativePaths.begin(), relativePaths.end()), relativePaths.end());
    work.emplace_back(&root, &relativePaths);
  }
  std::atomic<std::size_t> next = 0;
  auto askInTurn = [&] {
    for (std::size_t index = next++; index < work.size(); index = next++) {
      askWhichAreTracked(*work[index].first, *work[index].second, withIgnored);
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t count = 1; count < std::min(parallelGitRuns, work.size()); ++count) helpers.emplace_back(askInTurn);
    askInTurn();
  }
}

void SystemFacts::askWhichAreTracked(const std::string& root, const std::vector<std::string>& relativePaths,
                                     bool withIgnored) const {
  std::vector<std::pair<std::string, GitFileStatus>> answers;
  std::vector<std::string> untracked;
  for (const std::vector<std::string>& run : inRuns(relativePaths)) {
    std::vector<std::string> arguments = {"--literal-pathspecs", "ls-files", "-z", "--"};
    arguments.insert(arguments.end(), run.begin(), run.end());
    auto output = git_.run(arguments, root);
    // Left unanswered: each is asked about on its own when the question comes.
    if (!output || output->status != 0 || output->timedOut) break;
    std::vector<std::string> listing = sortedPieces(output->standardOutput, '\0');
    for (const std::string& relative : run) {
      if (listed(listing, relative)) {
        answers.emplace_back(root + "/" + relative, GitFileStatus::tracked());
      } else {
        untracked.push_back(relative);
      }
    }
  }
  {
    std::lock_guard guard(lock_);
    for (auto& [path, answer] : answers) gitAnswers_.emplace(std::move(path), answer);
    if (!withIgnored) {
      std::vector<std::string>& pending = pendingIgnoreQuestions_[root];
      pending.insert(pending.end(), untracked.begin(), untracked.end());
      return;
    }
  }
  if (!untracked.empty()) askWhichAreIgnored(root, untracked);
}

bool SystemFacts::askPendingIgnoreQuestions(const std::string& root, const std::string& relativePath) const {
  std::vector<std::string> questions;
  {
    std::lock_guard guard(lock_);
    auto found = pendingIgnoreQuestions_.find(root);
    if (found == pendingIgnoreQuestions_.end() ||
        std::find(found->second.begin(), found->second.end(), relativePath) == found->second.end()) {
      return false;
    }
    questions = std::move(found->second);
    pendingIgnoreQuestions_.erase(found);
  }
  return askWhichAreIgnored(root, questions);
}

// Untracked paths only: git doesn't count a tracked path as ignored.
bool SystemFacts::askWhichAreIgnored(const std::string& root, const std::vector<std::string>& questions) const {
  std::vector<std::string> ignored;
  for (const std::vector<std::string>& run : inRuns(questions)) {
    std::vector<std::string> arguments = {"-c", "core.quotePath=false", "check-ignore", "--"};
    arguments.insert(arguments.end(), run.begin(), run.end());
    auto output = git_.run(arguments, root);
    // Status 1: none of them is ignored; anything else is no answer.
    if (!output || output->timedOut || (output->status != 0 && output->status != 1)) return false;
    std::vector<std::string> listing = sortedPieces(output->standardOutput, '\n');
    ignored.insert(ignored.end(), listing.begin(), listing.end());
  }
  std::sort(ignored.begin(), ignored.end());
  std::lock_guard guard(lock_);
  for (const std::string& relative : questions) {
    bool isIgnored = std::binary_search(ignored.begin(), ignored.end(), relative);
    gitAnswers_.emplace(root + "/" + relative, GitFileStatus::untracked(isIgnored));
  }
  return true;
}

GitFileStatus SystemFacts::computeGitStatus(const std::string& path) const {
  if (!git_.gitPath) return GitFileStatus::notInRepository();
  auto root = repositoryRoot(path);
  if (!root) return GitFileStatus::notInRepository();
  std::string relative = path.size() > root->size() ? path.substr(root->size() + 1) : std::string();

  if (askPendingIgnoreQuestions(*root, relative)) {
    std::lock_guard guard(lock_);
    if (auto found = gitAnswers_.find(path); found != gitAnswers_.end()) return found->second;
  }

  // Literal pathspecs: a file named "a*.json" must not count as tracked
  // because "ab.json" is.
  auto tracked = git_.run({"--literal-pathspecs", "ls-files", "--error-unmatch", "--", relative}, *root);
  // A git that had to be told to stop answered nothing, whatever its status.
  if (tracked && tracked->status == 0 && !tracked->timedOut) return GitFileStatus::tracked();

  // check-ignore takes paths, not patterns, and refuses the literal option.
  auto ignored = git_.run({"check-ignore", "-q", "--", relative}, *root);
  if (!ignored) return GitFileStatus::notInRepository();
  return GitFileStatus::untracked(ignored->status == 0 && !ignored->timedOut);
}

}  // namespace lanternwick
