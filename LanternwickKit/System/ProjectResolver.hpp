#pragma once

// The git project of a working folder: the nearest enclosing folder with a
// ".git" entry inside the home folder. A linked worktree is listed under the
// name of its main repository. Every answer is remembered for the life of the
// resolver, so each distinct folder touches the file system once.
//
// Safe to call from any thread.

#include "LanternwickKit/System/DevServer.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace lanternwick {

class ProjectResolver {
 public:
  // `home` is resolved through links; when it can't be, a trailing "/" is
  // dropped.
  explicit ProjectResolver(const std::string& home);

  ProjectResolver(const ProjectResolver&) = delete;
  ProjectResolver& operator=(const ProjectResolver&) = delete;

  std::optional<ProjectRef> resolve(const std::string& folder);

  const std::string& home() const { return home_; }

 private:
  std::optional<ProjectRef> find(const std::string& folder) const;

  std::mutex lock_;  // guards cache_; never held while the file system is read
  std::unordered_map<std::string, std::optional<ProjectRef>> cache_;
  std::string home_;
};

}  // namespace lanternwick
