#include "LanternwickKit/System/ProjectResolver.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace lanternwick {

namespace {

std::string resolvedHome(const std::string& home) {
  if (auto resolved = realPath(home)) return *resolved;
  return withoutTrailingSlash(home);
}

}  // namespace

ProjectResolver::ProjectResolver(const std::string& home) : home_(resolvedHome(home)) {}

std::optional<ProjectRef> ProjectResolver::resolve(const std::string& folder) {
  {
    std::lock_guard guard(lock_);
    if (auto found = cache_.find(folder); found != cache_.end()) return found->second;
  }
  std::optional<ProjectRef> answer = find(folder);
  std::lock_guard guard(lock_);
  cache_[folder] = answer;
  return answer;
}

std::optional<ProjectRef> ProjectResolver::find(const std::string& folder) const {
  // Only folders inside the home folder belong to a project; the home folder
  // itself never does.
  if (folder.find('\0') != std::string::npos || !folder.starts_with(home_ + "/")) return std::nullopt;
  std::string current = folder;
  while (current != home_) {
    struct stat info = {};
    if (::stat((current + "/.git").c_str(), &info) != 0) {
      current = parentFolder(current);
      if (current.size() > 1) continue;
      return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) return ProjectRef{current, lastPathComponent(current), std::nullopt};
    // A ".git" file: a linked worktree, listed under its main repository's
    // name, or a submodule, under its own.
    if (auto gitDir = GitService::resolveGitDir(current)) {
      if (auto repository = repositoryOfWorktreeGitDir(*gitDir)) {
        std::string name = lastPathComponent(*repository);
        return ProjectRef{current, name, name};
      }
    }
    return ProjectRef{current, lastPathComponent(current), std::nullopt};
  }
  return std::nullopt;
}

}  // namespace lanternwick
