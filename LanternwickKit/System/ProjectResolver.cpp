#include "LanternwickKit/System/ProjectResolver.hpp"

#include "LanternwickKit/Platform/RepositoryFolder.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <limits.h>
#include <stdlib.h>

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
  if (!folder.starts_with(home_ + "/")) return std::nullopt;
  const std::optional<std::string> root = repositoryFolderUpToHome(folder, home_, HomeRepository::ignored);
  if (!root) return std::nullopt;
  // A ".git" file (a folder names no git directory): a linked worktree,
  // listed under its main repository's name, or a submodule, under its own.
  if (auto gitDir = GitService::resolveGitDir(*root)) {
    if (auto repository = repositoryOfWorktreeGitDir(*gitDir)) {
      std::string name = lastPathComponent(*repository);
      return ProjectRef{*root, name, name};
    }
  }
  return ProjectRef{*root, lastPathComponent(*root), std::nullopt};
}

}  // namespace lanternwick
