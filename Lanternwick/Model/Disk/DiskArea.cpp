/*
 * Runs the disk model's long jobs (scan, cleanup, put back, reading where cleaned entries are now)
 * on the task pools and brings their results back into the area's observed properties. A job works
 * on copies or shared objects and reports progress through queued calls, while Tasks::apply takes
 * its final result. Two flags keep jobs apart: a scan is refused while a scan or a cleanup runs, a
 * cleanup while another cleanup runs. A scan may still be under way when a weekly cleanup or a put
 * back ends, and the generation counter catches that case. A stored report feeds the selection,
 * the selection feeds a cleanup, and a cleanup that changed the disk asks for a new scan through
 * the hooks.
 */
#include "Lanternwick/Model/Disk/DiskArea.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace lanternwick {

namespace {

// Runs `step` on the GUI thread while the area lives; a job's handlers reach
// the area only this way.
template <typename Step>
void onGUIThread(QPointer<DiskArea> area, Step step) {
  // The call is queued on the application object, not on the area, so posting it from a pool
  // thread doesn't touch an area that may be gone.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [area, step = std::move(step)]() mutable {
        // The pointer is tested when the call runs, on the thread that owns the area, so the area
        // can't be destroyed between the test and the step.
        if (area) step(*area);
      },
      Qt::QueuedConnection);
}

constexpr double recentlyCleanedTickSeconds = 2;

// Items whose outcome freed nothing count as 0: results of 500 (freed) and 200 (not freed) give
// 500.
std::int64_t freedBytes(const std::vector<CleanupResult>& results) {
  std::int64_t total = 0;
  for (const auto& result : results) total += result.outcome.freesSpace() ? result.item.bytes : 0;
  return total;
}

}  // namespace

// The history is assigned directly in the body, so loading it announces no change.
DiskArea::DiskArea(ModelContext& context, std::shared_ptr<SizeCache> sizeCache, Hooks hooks, QObject* parent)
    : AreaOf(parent),
      context_(context),
      hooks_(std::move(hooks)),
      sizeCache_(std::move(sizeCache)),
      recentlyCleaned_(std::make_shared<RecentlyCleaned>(context.stateFolder + "/recently-cleaned.json")) {
  freedHistory_ = FreedSpaceHistory::load(context.stateFolder + "/freed-space.json");
}

DiskArea::~DiskArea() {
  // runningCleanup_ is reset when a cleanup's results are applied, so with none pending the
  // destructor returns at once. The stop has to be asked before the wait, or the wait would last
  // for the whole list instead of the item in progress.
  if (!runningCleanup_) return;
  quitting_.stop();
  runningCleanup_->waitForFinished();
}

QFuture<void> DiskArea::scan(const RulePack& pack, const AppSettings& settings, ScanReason reason) {
  if (isScanningDisk_ || isCleaning_) return Tasks::finished();
  setIsScanningDisk(true);
  setDiskProgress("Starting");
  // The generation is remembered at the start and compared on arrival. If it is 4 here and a put
  // back raises it to 5 meanwhile, the report is dropped.
  const std::uint64_t generation = diskGeneration_;
  auto scanner = context_.services.diskScanner(pack, context_.home, sizeCache_);
  QPointer<DiskArea> area(this);
  // Zero makes a scan the user asked for accept no kept size; an automatic one accepts sizes up to
  // 1800 s old.
  const std::chrono::seconds keptFor = reason == ScanReason::asked ? std::chrono::seconds::zero() : sizesKeptFor;
  auto job = context_.tasks.run(Priority::utility, [scanner, settings, keptFor, area] {
    return scanner->scan(settings, keptFor, [area](const std::string& phase) {
      onGUIThread(area, [phase](DiskArea& self) { self.setDiskProgress(phase); });
    });
  });
  return Tasks::apply(job, this, [this, generation, reason](DiskReport report) {
    // The flag is cleared before the generation check, because a replacement scan started from the
    // hook would be refused while it is still set.
    setIsScanningDisk(false);
    if (generation != diskGeneration_) return hooks_.rescan(reason);
    // Ticks carry over by id; an item the user never saw follows its
    // default; blocked never. The seen ids outlive a report a cleanup
    // dropped, so what the user left unticked stays unticked.
    std::set<std::string> ticked;
    std::set<std::string> seen;
    for (const auto& item : report.items) {
      // With "a" seen and unticked and "b" new, both ticked by default, the new selection is just
      // "b". A blocked item also enters the seen ids, so if a later report unblocks it, it stays
      // unticked until the user ticks it.
      const bool tick = seenDiskIDs_.contains(item.id) ? diskSelection_.contains(item.id) : item.selectedByDefault;
      if (tick && !item.blockedReason) ticked.insert(item.id);
      seen.insert(item.id);
    }
    // The seen ids are replaced, not merged: an id missing from one stored report counts as new
    // when it comes back.
    seenDiskIDs_ = std::move(seen);
    setDiskSelection(std::move(ticked));
    setDiskReport(std::move(report));
    // Called after the report is stored, since a weekly cleanup attempted from this hook returns
    // early without one.
    hooks_.scanStored();
    return Tasks::finished();
  });
}

std::int64_t DiskArea::safeToRemoveBytes() const {
  std::int64_t total = 0;
  if (diskReport_)
    for (const auto& item : diskReport_->items) total += item.selectedByDefault ? item.bytes : 0;
  return total;
}

std::int64_t DiskArea::reclaimableBytes() const {
  std::int64_t total = 0;
  if (diskReport_)
    for (const auto& item : diskReport_->items) total += item.blockedReason ? 0 : item.bytes;
  return total;
}

// Blocked items are filtered here as well, although the setters' callers leave them out, so a
// selection set directly can't bring one into a cleanup.
std::vector<DiskItem> DiskArea::selectedDiskItems() const {
  std::vector<DiskItem> items;
  if (diskReport_)
    for (const auto& item : diskReport_->items)
      if (!item.blockedReason && diskSelection_.contains(item.id)) items.push_back(item);
  return items;
}

void DiskArea::setDiskItemSelected(const DiskItem& item, bool ticked) {
  if (item.blockedReason) return;
  changeDiskSelection([&](auto& selection) {
    if (ticked) {
      selection.insert(item.id);
    } else {
      selection.erase(item.id);
    }
  });
}

// Shared by the user's cleanup and the weekly one. The caller must have set isCleaning_, and for a
// run with progress a new cleanupStop_, because the stop question is taken from the flag here.
// Without progress both callbacks stay empty and only quitting stops the run.
QFuture<std::vector<CleanupResult>> DiskArea::startCleanup(const RulePack& pack, std::vector<DiskItem> items,
                                                           std::set<std::string> confirmed, Priority priority,
                                                           bool reportsProgress) {
  auto cleaner = context_.services.cleanup(pack, context_.home);
  QPointer<DiskArea> area(this);
  const std::size_t count = items.size();
  std::function<void(std::size_t, const DiskItem&)> started;
  std::function<void(std::size_t, const CleanupResult&)> finished;
  std::function<bool()> shouldStop = quitting_.question();
  if (reportsProgress) {
    started = [area, count](std::size_t position, const DiskItem& item) {
      onGUIThread(area, [position, count, title = item.title](DiskArea& self) {
        self.setCleanupCurrent(static_cast<std::int64_t>(position));
        // Positions count from 0 and the text from 1: position 0 of 3 items reads "1 of 3: " and
        // the title.
        self.setCleanupProgress(std::to_string(position + 1) + " of " + std::to_string(count) + ": " +
                                displaySafeText(title));
      });
    };
    finished = [area](std::size_t position, const CleanupResult& result) {
      onGUIThread(area, [position, outcome = result.outcome](DiskArea& self) {
        self.changeCleanupOutcomes([&](auto& outcomes) { outcomes[static_cast<std::int64_t>(position)] = outcome; });
      });
    };
    // Replaces the question set above, so it has to ask about quitting too, or the destructor
    // could no longer cut a user's cleanup short.
    shouldStop = [user = cleanupStop_.question(), quit = quitting_.question()] {
      return user() || quit();
    };
  }
  auto job = context_.tasks.run(
      priority, [cleaner, items = std::move(items), confirmed = std::move(confirmed), started, finished, shouldStop] {
        return cleaner->clean(items, confirmed, started, finished, shouldStop);
      });
  // Kept so that the destructor can wait for the job; both callers reset it once the results
  // arrive.
  runningCleanup_ = job;
  return job;
}

QFuture<void> DiskArea::cleanSelected(const RulePack& pack, const std::set<std::string>& confirmed) {
  if (isCleaning_) return Tasks::finished();
  std::vector<DiskItem> items = selectedDiskItems();
  // Risky items without a confirmation are dropped before cleanupItems_ is set, so the positions
  // the job reports index the same list the screen shows.
  std::erase_if(items, [&](const DiskItem& item) {
    return item.safety == DiskItem::Safety::risky && !confirmed.contains(item.id);
  });
  setIsCleaning(true);
  setCleanupResults(std::nullopt);
  setCleanupItems(items);
  setCleanupCurrent(std::nullopt);
  setCleanupOutcomes({});
  setCleanupStopRequested(false);
  // A new flag for this run, since the one before may have been stopped. It must be in place
  // before startCleanup takes its question.
  setCleanupStop(StopFlag());
  auto job = startCleanup(pack, items, confirmed, Priority::userInitiated, true);
  // The handlers' calls were queued before the results, so they land first.
  return Tasks::apply(job, this, [this, items](std::vector<CleanupResult> results) {
    runningCleanup_.reset();
    setCleanupCurrent(std::nullopt);
    setCleanupResults(results);
    recordCleanup(results, false);
    forgetSizes(items);
    // Cleared before the rescan below, because scan() returns at once while a cleanup runs.
    setIsCleaning(false);
    diskChanged();
    // The seen ids stay while the ticks go, so an item that was not removed comes back unticked in
    // the next report, whatever its default.
    setDiskSelection({});
    if (movedWorktree(results)) hooks_.worktreesMoved();
    return hooks_.rescan(ScanReason::automatic);
  });
}

void DiskArea::stopCleanup() {
  setCleanupStopRequested(true);
  cleanupStop_.stop();
}

// Outcomes are keyed by position in cleanupItems_, and a position outside that list is skipped.
// With items of 100, 200 and 300 bytes where 0 and 2 freed space, the sum is 400.
std::int64_t DiskArea::cleanupFreedBytes() const {
  std::int64_t total = 0;
  for (const auto& [position, outcome] : cleanupOutcomes_) {
    if (!outcome.freesSpace() || position < 0 || position >= static_cast<std::int64_t>(cleanupItems_.size())) continue;
    total += cleanupItems_[static_cast<std::size_t>(position)].bytes;
  }
  return total;
}

QFuture<void> DiskArea::runWeeklyCleanup(const RulePack& pack, bool enabled) {
  if (!enabled) return Tasks::finished();
  const Date now = context_.clock.now();
  const auto& last = freedHistory_.lastAutomaticCleanup;
  // 604'800 s is seven days: a run six days ago (518'400 s) is too recent, and with no earlier run
  // the check passes.
  if (last && now - *last < std::chrono::seconds(604'800)) return Tasks::finished();
  if (isCleaning_ || !diskReport_) return Tasks::finished();
  std::vector<DiskItem> items;
  for (const auto& item : diskReport_->items) {
    if (item.safety != DiskItem::Safety::safe || !item.selectedByDefault || item.blockedReason) continue;
    if (std::holds_alternative<Removal::GitWorktree>(item.removal.kind)) continue;
    items.push_back(item);
  }
  setIsCleaning(true);
  auto job = startCleanup(pack, items, {}, Priority::utility, false);
  return Tasks::apply(job, this, [this, items](std::vector<CleanupResult> results) {
    runningCleanup_.reset();
    setIsCleaning(false);
    // Stores the time of this run even when nothing was freed. The rescan below ends in another
    // weekly attempt, which this time turns away.
    recordCleanup(results, true);
    // Raised before the early return, so a scan that overlapped the run is dropped even when
    // nothing was freed; the stored report is then kept.
    ++diskGeneration_;
    if (movedWorktree(results)) hooks_.worktreesMoved();
    const std::int64_t total = freedBytes(results);
    if (total < 1) return Tasks::finished();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(context_.clock.now().time_since_epoch()).count();
    context_.notifier.post({PendingNotification::Kind::autoCleaned, "auto-clean:" + std::to_string(seconds),
                            "Weekly cleanup freed " + formatBytes(total),
                            "Moved safe leftovers to the Trash. Empty the Trash to get the space back."});
    forgetSizes(items);
    setDiskReport(std::nullopt);
    return hooks_.rescan(ScanReason::automatic);
  });
}

void DiskArea::recordCleanup(const std::vector<CleanupResult>& results, bool automatic) {
  const Date now = context_.clock.now();
  changeFreedHistory([&](FreedSpaceHistory& history) {
    history.record(freedBytes(results), automatic, now);
    // A cleanup by the user leaves this date alone, so it doesn't put off the weekly one.
    if (automatic) history.lastAutomaticCleanup = now;
  });
  freedHistory_.save(context_.stateFolder + "/freed-space.json");
  recentlyCleaned_->record(results, automatic, now);
  recentlyCleanedChanged();
}

QFuture<RecentlyCleaned::PutBackOutcome> DiskArea::putBack(const RecentlyCleaned::Entry& entry) {
  using Outcome = RecentlyCleaned::PutBackOutcome;
  if (puttingBack_.contains(entry.id))
    return QtFuture::makeReadyFuture(Outcome{Outcome::Kind::failed, "It's being put back already."});
  // Marked before the job starts, so a second request for the same entry is refused from this
  // moment until the result is applied.
  puttingBack_.insert(entry.id);
  touch(Field::puttingBack);
  // The log changes by entry id under its own lock, so a cleanup recorded
  // while this runs keeps its entries.
  auto job = context_.tasks.run(
      Priority::userInitiated,
      [log = recentlyCleaned_, id = entry.id, now = context_.clock.now()] { return log->putBack(id, now); });
  // The caller needs the outcome itself, so it gets a future of its own, finished after the area's
  // state is up to date.
  auto promise = std::make_shared<QPromise<Outcome>>();
  QFuture<Outcome> result = promise->future();
  promise->start();
  Tasks::apply(job, this, [this, entry, promise](Outcome outcome) {
    puttingBack_.erase(entry.id);
    touch(Field::puttingBack);
    recentlyCleanedChanged();
    if (outcome.kind != Outcome::Kind::failed) {
      // The original paths hold their content again, so sizes measured while they were gone must
      // not be reused. A failed put back skips this and leaves the report in place.
      for (const auto& moved : entry.moved) sizeCache_->invalidate(moved.original);
      diskChanged();
      if (entry.category == DiskCategory::worktrees) hooks_.worktreesMoved();
      // Queued, so the caller's future is finished before the new scan begins.
      QMetaObject::invokeMethod(
          this, [this] { hooks_.rescan(ScanReason::automatic); }, Qt::QueuedConnection);
    }
    promise->addResult(outcome);
    promise->finish();
  });
  return result;
}

void DiskArea::recentlyCleanedChanged() {
  touch(Field::recentlyCleaned);
  refreshRecentlyCleanedStates();
}

void DiskArea::setRecentlyCleanedShown(bool shown) {
  // A repeated value returns early, so showing the list twice doesn't start a second chain of
  // ticks.
  if (recentlyCleanedShown_ == shown) return;
  recentlyCleanedShown_ = shown;
  if (!shown) {
    if (statesTick_) statesTick_->cancel();
    statesTick_.reset();
    return;
  }
  refreshRecentlyCleanedStates();
  scheduleStatesTick();
}

// Each tick books the next one from its own callback, and the chain ends when hiding the list
// cancels the pending call.
void DiskArea::scheduleStatesTick() {
  statesTick_ = context_.scheduler.schedule(recentlyCleanedTickSeconds, this, [this] {
    refreshRecentlyCleanedStates();
    scheduleStatesTick();
  });
}

void DiskArea::refreshRecentlyCleanedStates() {
  // One reading at a time: a request meanwhile reads once more after it,
  // so the last reading always saw the latest list.
  if (readingStates_) {
    statesAgain_ = true;
    return;
  }
  readingStates_ = true;
  auto job = context_.tasks.run(Priority::utility, [log = recentlyCleaned_] {
    std::map<std::string, RecentlyCleaned::State> states;
    for (const RecentlyCleaned::Entry& entry : log->entries()) states[entry.id] = RecentlyCleaned::state(entry);
    return states;
  });
  Tasks::apply(job, this, [this](std::map<std::string, RecentlyCleaned::State> states) {
    // Must be cleared before the repeat below, which would otherwise only set statesAgain_ and
    // return. However many requests came during a reading, they lead to one more.
    readingStates_ = false;
    assign(recentlyCleanedStates_, std::move(states), Field::recentlyCleanedStates);
    if (std::exchange(statesAgain_, false)) refreshRecentlyCleanedStates();
  });
}

// Covers items removed by way of the Trash; for other kinds of removal no path is dropped from the
// cache here.
void DiskArea::forgetSizes(const std::vector<DiskItem>& items) {
  for (const auto& item : items)
    if (const auto* trash = std::get_if<Removal::Trash>(&item.removal.kind))
      for (const auto& path : trash->paths) sizeCache_->invalidate(path);
}

bool DiskArea::movedWorktree(const std::vector<CleanupResult>& results) {
  return std::ranges::any_of(results, [](const CleanupResult& result) {
    return result.item.category == DiskCategory::worktrees && result.outcome.freesSpace();
  });
}

// The generation drops a report still on its way, and clearing drops the one already stored; both
// describe the disk before the change.
void DiskArea::diskChanged() {
  ++diskGeneration_;
  setDiskReport(std::nullopt);
}

}  // namespace lanternwick
