#pragma once

// Carries out a cleanup of reviewed leftovers, one item after another: checks
// each again right before acting (refusals, never-touch rules, processes
// working in it, programs that must not run, changes since the scan, new
// worktree changes), removes it the way its `Removal` says (to the Trash,
// with git, or with the tool's own clean command), and reports every item's
// outcome, with what went to the Trash so that it can be put back.
//
// A plain value made for one cleanup and run on a background thread; it
// never touches the size cache or the cleanup logs (the app records the
// results). A clean command that has started runs to its end or its time
// limit: stopping the cleanup only keeps the next items from starting.

#include "LanternwickKit/Disk/CleanupResult.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/Disk/Protection.hpp"
#include "LanternwickKit/System/ActionLog.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/System/ProcessTable.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "LanternwickKit/System/Trasher.hpp"
#include "RuleEngine/Text/Clock.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

class CleanupService {
 public:
  // What of one item went to the Trash, move by move.
  class Moves {
   public:
    explicit Moves(const Trasher& trasher) : trasher_(&trasher) {}

    // Moves `name` of an open folder (whose path without links is
    // `folderPath`) to the Trash and notes where it went.
    [[nodiscard]] std::expected<void, TrashError> trashAt(int folder, const std::string& folderPath,
                                                          const std::string& name);

    // Notes on the last move, a worktree's folder, what it was a worktree of.
    void noteWorktree(const std::string& repository, std::optional<std::string> branch);

    const std::vector<TrashedPath>& list() const { return list_; }
    std::vector<TrashedPath> take() { return std::move(list_); }

   private:
    const Trasher* trasher_;
    std::vector<TrashedPath> list_;
  };

  // The texts of the outcomes the screens compare against.
  static constexpr std::string_view notStartedMessage = "Stopped before it started";

  // The contents of "package.json" in the command folder: 50 bytes, no line end.
  static constexpr std::string_view packageJSON = R"({ "name": "lanternwick-cleanup", "private": true })";

  struct Options {
    Protection protection;
    std::shared_ptr<ActionLog> log;                      // none: nothing is logged
    std::optional<std::string> commandDirectory;         // none: "<cache folder>/run"
    GitService::Options git;                             // found in its usual places, 20 s per command
    std::shared_ptr<const Clock> clock = systemClock();  // the recent-change check and log dates
    double commandTimeLimit = 600;                       // seconds for a tool's clean command
    double devicesTimeLimit = 30;                        // seconds for the simulator device listing
  };

  // `trasher`, `table` and `facts` must outlive the service. Nothing is made
  // on disk here.
  CleanupService(const Trasher& trasher, const ProcessTable& table, const SystemFacts& facts, Options options);

  const Options& options() const { return options_; }
  const std::string& commandDirectory() const { return commandDirectory_; }

  // One result per item, in item order. `confirmed` holds the ids of risky
  // items the user confirmed; `shouldStop` is asked once before each item.
  std::vector<CleanupResult> clean(const std::vector<DiskItem>& items, const std::set<std::string>& confirmed,
                                   const std::function<void(std::size_t, const DiskItem&)>& onStart,
                                   const std::function<void(std::size_t, const CleanupResult&)>& onResult,
                                   const std::function<bool()>& shouldStop) const;

  CleanupResult::Outcome cleanItem(const DiskItem& item, bool confirmed, Moves& moves) const;

  // The refusal when one of the item's blocking programs runs.
  std::optional<std::string> blockingProcessReason(const DiskItem& item) const;

  struct RecentChanges {
    std::set<std::string> leftAlone;  // changed files and their companion folders
    std::size_t changedFiles = 0;
  };
  // Regular files changed after the earlier of the scan and an hour ago,
  // with the paths beside them that share their name without extension.
  static RecentChanges recentlyChanged(const std::vector<std::string>& paths, Date scannedAt, Date now);

  // The refusal of the item's in-use check (a booted simulator).
  std::optional<std::string> inUseReason(const DiskItem& item) const;

  // Runs a tool's clean command in the command folder and words its result.
  CleanupResult::Outcome runCommand(const std::vector<std::string>& command) const;

  // The program's full path in the absolute PATH folders; a name holding
  // "/" is never looked up.
  std::optional<std::string> findExecutable(const std::string& name) const;

  // Makes the command folder (0700) and its "package.json"; the folder's path.
  [[nodiscard]] std::expected<std::string, std::string> prepareCommandDirectory() const;

 private:
  CleanupResult::Outcome trashPaths(const DiskItem& item, const std::vector<std::string>& paths,
                                    const std::set<std::string>& workingFolders, Moves& moves) const;
  CleanupResult::Outcome cleanWorktree(const std::string& path, const std::string& repo, bool withGit,
                                       const std::set<std::string>& workingFolders, Moves& moves) const;
  CleanupResult::Outcome moveWorktreeToTrash(const std::string& path, const std::string& repo, Moves& moves) const;
  CleanupResult::Outcome trashEnvironments(const std::vector<CachedEnvironment>& environments, Moves& moves) const;
  CleanupResult::Outcome cleanWithCommand(const DiskItem& item, const std::vector<std::string>& command) const;

  // Moves one path to the Trash through its parent opened without following
  // links, after the never-touch rules passed on that parent. Nothing when
  // the path is gone; otherwise the error's description on failure.
  enum class MoveResult { moved, absent };
  std::expected<MoveResult, std::string> moveSafely(const std::string& path, Moves& moves) const;

  const Trasher* trasher_;
  const ProcessTable* table_;
  const SystemFacts* facts_;
  const Options options_;
  const std::string commandDirectory_;
  const GitService git_;
};

}  // namespace lanternwick
