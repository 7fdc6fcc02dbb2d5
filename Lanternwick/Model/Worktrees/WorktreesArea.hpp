#pragma once

// The model's git worktrees, the records git keeps of gone ones, and their pull requests.

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "LanternwickKit/Disk/PullRequest.hpp"
#include "LanternwickKit/Disk/WorktreeScan.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

class WorktreesArea final : public Area {
  Q_OBJECT

 public:
  explicit WorktreesArea(ModelContext& context, QObject* parent = nullptr);

  const std::optional<std::vector<WorktreeInfo>>& worktrees() const { return worktrees_; }
  void setWorktrees(std::optional<std::vector<WorktreeInfo>> value) { assign(worktrees_, std::move(value), Field::worktrees); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeWorktrees(Change change) {
    change(worktrees_);
    touch(Field::worktrees);
  }

  const std::vector<StaleWorktree>& staleWorktrees() const { return staleWorktrees_; }
  void setStaleWorktrees(std::vector<StaleWorktree> value) { assign(staleWorktrees_, std::move(value), Field::staleWorktrees); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeStaleWorktrees(Change change) {
    change(staleWorktrees_);
    touch(Field::staleWorktrees);
  }

  bool isScanningWorktrees() const { return isScanningWorktrees_; }
  void setIsScanningWorktrees(bool value) { assign(isScanningWorktrees_, value, Field::isScanningWorktrees); }

  bool isPruningWorktrees() const { return isPruningWorktrees_; }
  void setIsPruningWorktrees(bool value) { assign(isPruningWorktrees_, value, Field::isPruningWorktrees); }

  const std::map<std::string, PullRequestLookup>& pullRequests() const { return pullRequests_; }
  void setPullRequests(std::map<std::string, PullRequestLookup> value) { assign(pullRequests_, std::move(value), Field::pullRequests); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changePullRequests(Change change) {
    change(pullRequests_);
    touch(Field::pullRequests);
  }

  bool isCheckingPullRequests() const { return isCheckingPullRequests_; }
  void setIsCheckingPullRequests(bool value) { assign(isCheckingPullRequests_, value, Field::isCheckingPullRequests); }

 private:
  ModelContext& context_;
  std::optional<std::vector<WorktreeInfo>> worktrees_;
  std::vector<StaleWorktree> staleWorktrees_;
  bool isScanningWorktrees_ = false;
  bool isPruningWorktrees_ = false;
  std::map<std::string, PullRequestLookup> pullRequests_;
  bool isCheckingPullRequests_ = false;
};

}  // namespace lanternwick
