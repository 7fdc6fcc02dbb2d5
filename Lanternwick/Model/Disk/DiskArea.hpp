#pragma once

// The model's disk scan and its ticks, cleanup with put back, freed space
// and free space.
//
// Every cleanup and put back that ends raises the disk generation: a scan
// that started under an older one saw the disk as it was, so its report is
// dropped on arrival and one fresh scan runs in its place.

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "Lanternwick/Model/StopFlag.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "LanternwickKit/Disk/CleanupResult.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/Disk/FreedSpaceHistory.hpp"
#include "LanternwickKit/Disk/RecentlyCleaned.hpp"
#include "LanternwickKit/Disk/SizeCache.hpp"
#include "LanternwickKit/System/AppSettings.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <QFuture>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

class DiskArea final : public AreaOf<DiskArea> {
  Q_OBJECT

 public:
  // The observed properties, each announced by `changed`.
  enum class Field {
    diskReport,
    isScanningDisk,
    diskProgress,
    diskSelection,
    isCleaning,
    cleanupProgress,
    cleanupResults,
    cleanupItems,
    cleanupCurrent,
    cleanupOutcomes,
    cleanupStopRequested,
    freedHistory,
    recentlyCleaned,
    recentlyCleanedStates,
    freeSpace,
    puttingBack
  };
  Q_ENUM(Field)

  // Who started a scan. One the user asks for measures every folder afresh;
  // an automatic one takes a folder's size from the size cache while that
  // size is younger than `sizesKeptFor` and the folder's signature holds, so
  // a size never outlives what it measured by more than one automatic period.
  enum class ScanReason { automatic, asked };
  // The period of the automatic scans (the model's half-hourly pass).
  static constexpr std::chrono::seconds sizesKeptFor{30 * 60};

  // What the root lends; each does nothing until given.
  struct Hooks {
    // A scan for the reason given, with the current pack and settings.
    std::function<QFuture<void>(ScanReason)> rescan = [](ScanReason) {
      return Tasks::finished();
    };
    // What follows a stored report there (the weekly summary, the widget,
    // the weekly-cleanup attempt).
    std::function<void()> scanStored = [] {
    };
    // What follows a cleanup or a put back that moved a worktree: the
    // worktree list (and the counts drawn from it) is read again.
    std::function<void()> worktreesMoved = [] {
    };
  };

  DiskArea(ModelContext& context, std::shared_ptr<SizeCache> sizeCache, Hooks hooks, QObject* parent = nullptr);
  // Asks a running cleanup to stop and waits for the item in progress, so
  // quitting never cuts a move to the Trash in half.
  ~DiskArea() override;

  // The home folder and the clock its screens read too.
  const ModelContext& context() const { return context_; }

  // Refused while a scan or a cleanup runs. A scan dropped on arrival is
  // replaced by one of the same reason.
  QFuture<void> scan(const RulePack& pack, const AppSettings& settings, ScanReason reason);
  std::uint64_t diskGeneration() const { return diskGeneration_; }

  // Bytes of the items ticked by default, blocked ones included.
  std::int64_t safeToRemoveBytes() const;
  // Bytes of every item that isn't blocked.
  std::int64_t reclaimableBytes() const;
  // The ticked items that aren't blocked, in report order.
  std::vector<DiskItem> selectedDiskItems() const;
  // A blocked item is never ticked.
  void setDiskItemSelected(const DiskItem& item, bool ticked);

  // Cleans the ticked items, risky ones only when confirmed; then records,
  // drops the report and the ticks and rescans. Refused while cleaning.
  QFuture<void> cleanSelected(const RulePack& pack, const std::set<std::string>& confirmed);
  // The item in progress finishes; the rest end "Stopped before it started".
  void stopCleanup();
  // Whole bytes of the items of this run that freed space so far.
  std::int64_t cleanupFreedBytes() const;
  // The safe, default-ticked, unblocked items, a week after the last
  // automatic run. Worktrees removed with git are left to the user: git
  // deletes their ignored files for good, and this run says everything went
  // to the Trash.
  QFuture<void> runWeeklyCleanup(const RulePack& pack, bool enabled);
  // Writes both logs: the freed bytes and what went to the Trash.
  void recordCleanup(const std::vector<CleanupResult>& results, bool automatic);
  // Moves an entry's paths back from the Trash. A second put back of an
  // entry while one runs is refused.
  QFuture<RecentlyCleaned::PutBackOutcome> putBack(const RecentlyCleaned::Entry& entry);
  const std::set<std::string>& puttingBack() const { return puttingBack_; }

  // Folder sizes between scans; plain, made with the area.
  const std::shared_ptr<SizeCache>& sizeCache() const { return sizeCache_; }
  // The recently-cleaned list; a class with its own lock, so every change is
  // announced with `recentlyCleanedChanged`.
  RecentlyCleaned& recentlyCleaned() const { return *recentlyCleaned_; }
  // Announces a change of the list and reads where its entries are now.
  void recentlyCleanedChanged();

  // Where each entry of the list is now, by id, read from the disk on the
  // utility pool: after every change of the list, at once when asked and,
  // while the list shows, every 2 s (the user may empty the Trash meanwhile).
  // An entry not read yet has none.
  const std::map<std::string, RecentlyCleaned::State>& recentlyCleanedStates() const { return recentlyCleanedStates_; }
  // The list shows (reads now, then every 2 s) or no longer shows (stops).
  void setRecentlyCleanedShown(bool shown);
  void refreshRecentlyCleanedStates();

  const std::optional<DiskReport>& diskReport() const { return diskReport_; }
  void setDiskReport(std::optional<DiskReport> value) {
    assignAlways(diskReport_, std::move(value), Field::diskReport);
  }

  bool isScanningDisk() const { return isScanningDisk_; }
  void setIsScanningDisk(bool value) { assign(isScanningDisk_, value, Field::isScanningDisk); }

  const std::string& diskProgress() const { return diskProgress_; }
  void setDiskProgress(std::string value) { assign(diskProgress_, std::move(value), Field::diskProgress); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeDiskProgress(Change change) {
    change(diskProgress_);
    touch(Field::diskProgress);
  }

  const std::set<std::string>& diskSelection() const { return diskSelection_; }
  void setDiskSelection(std::set<std::string> value) { assign(diskSelection_, std::move(value), Field::diskSelection); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeDiskSelection(Change change) {
    change(diskSelection_);
    touch(Field::diskSelection);
  }

  bool isCleaning() const { return isCleaning_; }
  void setIsCleaning(bool value) { assign(isCleaning_, value, Field::isCleaning); }

  const std::string& cleanupProgress() const { return cleanupProgress_; }
  void setCleanupProgress(std::string value) { assign(cleanupProgress_, std::move(value), Field::cleanupProgress); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeCleanupProgress(Change change) {
    change(cleanupProgress_);
    touch(Field::cleanupProgress);
  }

  const std::optional<std::vector<CleanupResult>>& cleanupResults() const { return cleanupResults_; }
  void setCleanupResults(std::optional<std::vector<CleanupResult>> value) {
    assignAlways(cleanupResults_, std::move(value), Field::cleanupResults);
  }

  const std::vector<DiskItem>& cleanupItems() const { return cleanupItems_; }
  void setCleanupItems(std::vector<DiskItem> value) { assign(cleanupItems_, std::move(value), Field::cleanupItems); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeCleanupItems(Change change) {
    change(cleanupItems_);
    touch(Field::cleanupItems);
  }

  const std::optional<std::int64_t>& cleanupCurrent() const { return cleanupCurrent_; }
  void setCleanupCurrent(std::optional<std::int64_t> value) {
    assign(cleanupCurrent_, std::move(value), Field::cleanupCurrent);
  }

  const std::map<std::int64_t, CleanupResult::Outcome>& cleanupOutcomes() const { return cleanupOutcomes_; }
  void setCleanupOutcomes(std::map<std::int64_t, CleanupResult::Outcome> value) {
    assign(cleanupOutcomes_, std::move(value), Field::cleanupOutcomes);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeCleanupOutcomes(Change change) {
    change(cleanupOutcomes_);
    touch(Field::cleanupOutcomes);
  }

  bool cleanupStopRequested() const { return cleanupStopRequested_; }
  void setCleanupStopRequested(bool value) { assign(cleanupStopRequested_, value, Field::cleanupStopRequested); }

  const StopFlag& cleanupStop() const { return cleanupStop_; }
  void setCleanupStop(StopFlag value) { keep(cleanupStop_, std::move(value)); }

  const FreedSpaceHistory& freedHistory() const { return freedHistory_; }
  void setFreedHistory(FreedSpaceHistory value) { assign(freedHistory_, std::move(value), Field::freedHistory); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeFreedHistory(Change change) {
    change(freedHistory_);
    touch(Field::freedHistory);
  }

  const std::optional<std::int64_t>& freeSpace() const { return freeSpace_; }
  void setFreeSpace(std::optional<std::int64_t> value) { assign(freeSpace_, std::move(value), Field::freeSpace); }

 signals:
  void changed(lanternwick::DiskArea::Field field);

 private:
  QFuture<std::vector<CleanupResult>> startCleanup(const RulePack& pack, std::vector<DiskItem> items,
                                                   std::set<std::string> confirmed, Priority priority,
                                                   bool reportsProgress);
  void forgetSizes(const std::vector<DiskItem>& items);
  void diskChanged();
  static bool movedWorktree(const std::vector<CleanupResult>& results);
  void scheduleStatesTick();

  ModelContext& context_;
  Hooks hooks_;
  std::shared_ptr<SizeCache> sizeCache_;
  std::shared_ptr<RecentlyCleaned> recentlyCleaned_;
  std::uint64_t diskGeneration_ = 0;
  std::set<std::string> puttingBack_;
  std::map<std::string, RecentlyCleaned::State> recentlyCleanedStates_;
  // A reading runs; `statesAgain_`: the list changed since it started.
  bool readingStates_ = false;
  bool statesAgain_ = false;
  bool recentlyCleanedShown_ = false;
  std::shared_ptr<ScheduledCall> statesTick_;
  // The cleanup running now, and the flag that stops it when the app quits.
  std::optional<QFuture<std::vector<CleanupResult>>> runningCleanup_;
  StopFlag quitting_;
  std::optional<DiskReport> diskReport_;
  bool isScanningDisk_ = false;
  std::string diskProgress_;
  std::set<std::string> diskSelection_;
  // The ids of the last report stored, kept when a cleanup drops it.
  std::set<std::string> seenDiskIDs_;
  bool isCleaning_ = false;
  std::string cleanupProgress_;
  std::optional<std::vector<CleanupResult>> cleanupResults_;
  std::vector<DiskItem> cleanupItems_;
  std::optional<std::int64_t> cleanupCurrent_;
  std::map<std::int64_t, CleanupResult::Outcome> cleanupOutcomes_;
  bool cleanupStopRequested_ = false;
  StopFlag cleanupStop_;
  FreedSpaceHistory freedHistory_;
  std::optional<std::int64_t> freeSpace_;
};

}  // namespace lanternwick
