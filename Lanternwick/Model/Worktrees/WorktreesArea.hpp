#pragma once

// The model's git worktrees, the records git keeps of gone ones, and their pull requests.
//
// Each of the three actions has its own flag and refuses a second run while
// one runs (never queued); the three may run at once. The scan runs in the
// utility pool, the prune in the user's pool, and each pull-request lookup
// in the blocking pool (whose bound caps how many `gh` run at once).

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "LanternwickKit/Disk/PullRequest.hpp"
#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "LanternwickKit/System/AppSettings.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <QFuture>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

class WorktreesArea final : public AreaOf<WorktreesArea> {
  Q_OBJECT

 public:
  // The observed properties, each announced by `changed`.
  enum class Field {
    worktrees,
    staleWorktrees,
    isScanningWorktrees,
    isPruningWorktrees,
    pullRequests,
    isCheckingPullRequests
  };
  Q_ENUM(Field)

  explicit WorktreesArea(ModelContext& context, QObject* parent = nullptr);

  // The home folder and the clock its screens read too.
  const ModelContext& context() const { return context_; }

  // Lists the worktrees and the stale records of the watched folders'
  // repositories; `worktrees` is present (maybe empty) from its end on.
  // Does nothing without a pack or while a scan runs.
  QFuture<void> scan(const std::optional<RulePack>& pack, const AppSettings& settings);
  // Has git forget the stale records, one repository after another. A
  // repository with any record on a disk that comes and goes is left whole:
  // pruning would drop the record of a worktree that is only unplugged. The
  // future finishes once `isPruningWorktrees` is false again.
  QFuture<void> prune(const std::optional<RulePack>& pack);
  // Looks up the pull request of every worktree with a branch and a
  // repository, all at once, and replaces `pullRequests` whole with the
  // answers, keyed by worktree folder. Does nothing before the first scan.
  QFuture<void> checkPullRequests();

  // The repositories a prune asks git about: those none of whose records
  // lies on another disk (as `isOnAnotherDisk` reads `fstab`), in the order
  // they first appear.
  static std::vector<std::string> prunableRepositories(const std::vector<StaleWorktree>& records,
                                                       std::string_view fstab);

  const std::optional<std::vector<WorktreeInfo>>& worktrees() const { return worktrees_; }
  void setWorktrees(std::optional<std::vector<WorktreeInfo>> value) {
    assign(worktrees_, std::move(value), Field::worktrees);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeWorktrees(Change change) {
    change(worktrees_);
    touch(Field::worktrees);
  }

  const std::vector<StaleWorktree>& staleWorktrees() const { return staleWorktrees_; }
  void setStaleWorktrees(std::vector<StaleWorktree> value) {
    assign(staleWorktrees_, std::move(value), Field::staleWorktrees);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeStaleWorktrees(Change change) {
    change(staleWorktrees_);
    touch(Field::staleWorktrees);
  }

  // The mount table the last scan read, which tells the stale records on a
  // disk that comes and goes; a change of it is announced as
  // `Field::staleWorktrees`.
  const std::string& fstab() const { return fstab_; }

  bool isScanningWorktrees() const { return isScanningWorktrees_; }
  void setIsScanningWorktrees(bool value) { assign(isScanningWorktrees_, value, Field::isScanningWorktrees); }

  bool isPruningWorktrees() const { return isPruningWorktrees_; }
  void setIsPruningWorktrees(bool value) { assign(isPruningWorktrees_, value, Field::isPruningWorktrees); }

  const std::map<std::string, PullRequestLookup>& pullRequests() const { return pullRequests_; }
  void setPullRequests(std::map<std::string, PullRequestLookup> value) {
    assign(pullRequests_, std::move(value), Field::pullRequests);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changePullRequests(Change change) {
    change(pullRequests_);
    touch(Field::pullRequests);
  }

  bool isCheckingPullRequests() const { return isCheckingPullRequests_; }
  void setIsCheckingPullRequests(bool value) { assign(isCheckingPullRequests_, value, Field::isCheckingPullRequests); }

 signals:
  void changed(lanternwick::WorktreesArea::Field field);

 private:
  ModelContext& context_;
  std::optional<std::vector<WorktreeInfo>> worktrees_;
  std::vector<StaleWorktree> staleWorktrees_;
  std::string fstab_;
  bool isScanningWorktrees_ = false;
  bool isPruningWorktrees_ = false;
  std::map<std::string, PullRequestLookup> pullRequests_;
  bool isCheckingPullRequests_ = false;
};

}  // namespace lanternwick
