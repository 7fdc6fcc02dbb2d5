#include "LanternwickKit/System/SystemFacts.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/RepositoryFolder.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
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

// `path` relative to the repository folder `root` that holds it.
std::string relativeToRoot(const std::string& path, const std::string& root) {
  return path.size() > root.size() + 1 ? path.substr(root.size() + 1) : std::string();
}

}  // namespace

std::vector<std::string> SystemFacts::standardGitLocations() { return GitService::standardLocations(); }

SystemFacts::SystemFacts(std::string home, const std::vector<std::string>& gitLocations)
    : home_(std::move(home)), git_({.git = GitService::findGit(gitLocations), .timeLimit = gitTimeLimit}) {}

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
    auto output =
        ProcessRunner::run(shell, {"-l", "-c", "printf %s \"$PATH\""}, std::nullopt, std::nullopt, loginShellTimeLimit);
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
  const std::string folder = parentFolder(path);
  {
    std::lock_guard guard(lock_);
    if (auto found = repoRoots_.find(folder); found != repoRoots_.end()) return found->second;
  }
  // A dotfiles repository at the home folder holds the user's own files: git
  // answers for them.
  std::optional<std::string> root = repositoryFolderUpToHome(folder, home_, HomeRepository::counts);
  std::lock_guard guard(lock_);
  repoRoots_.emplace(folder, root);
  return root;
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

void SystemFacts::prepareGitStatus(const std::vector<std::string>& paths, bool /*withIgnored*/) const {
  std::lock_guard batch(preparing_);
  // path -> relative path, per repository
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> byRepository;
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
    byRepository[*root].emplace_back(path, relativeToRoot(path, *root));
  }
  // Each repository is read once for all of its paths, in process.
  for (const auto& [root, questions] : byRepository) {
    std::vector<std::string> relativePaths;
    for (const auto& [path, relative] : questions) relativePaths.push_back(relative);
    const std::optional<std::vector<GitFileStatus>> answers = git_.fileStatuses(root, relativePaths);
    std::lock_guard guard(lock_);
    for (std::size_t index = 0; index < questions.size(); ++index) {
      gitAnswers_.emplace(questions[index].first, answers ? (*answers)[index] : GitFileStatus::untracked(false));
    }
  }
}

GitFileStatus SystemFacts::computeGitStatus(const std::string& path) const {
  auto root = repositoryRoot(path);
  if (!root) return GitFileStatus::notInRepository();
  // A repository that can't be read (an extension libgit2 doesn't know) is no
  // answer: the path counts as untracked and not ignored, as when git failed.
  const std::optional<std::vector<GitFileStatus>> answers = git_.fileStatuses(*root, {relativeToRoot(path, *root)});
  return answers ? answers->front() : GitFileStatus::untracked(false);
}

}  // namespace lanternwick
