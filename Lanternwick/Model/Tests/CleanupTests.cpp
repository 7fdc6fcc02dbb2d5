/*
 * Runs cleanups through AppModel, from ticking items in a scanned report to the results, the logs,
 * the rescan and putting things back. On the usual path the fake services return a chosen report,
 * scanned() delivers it, a cleanup runs on a pool, and settle() brings its outcomes to the model
 * on this thread. Gates hold a pool or a fake call where a test has to act in the middle of a job.
 * One test uses the machine's own services in a temporary home instead.
 */
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Model/Tests/Support/ToolCacheHome.hpp"
#include "LanternwickKit/Disk/CleanupService.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace lanternwick {
namespace {

using Safety = DiskItem::Safety;
using Outcome = CleanupResult::Outcome;

// Safe and ticked by default unless told otherwise, with a removal that moves one path to the
// Trash. The path needn't exist for the fakes.
DiskItem item(std::string id, std::int64_t bytes, Safety safety = Safety::safe, bool byDefault = true,
              std::optional<Removal> removal = std::nullopt) {
  return DiskItem::make(id, DiskCategory::packageCaches, "Item " + id, "~/" + id, bytes, std::nullopt, safety,
                        byDefault, {}, removal.value_or(Removal::trash({"/nowhere/" + id})), std::nullopt,
                        std::nullopt);
}

// Each scan gives a report of these items; counted by the log's "diskScan done".
void reporting(ModelHarness& harness, std::vector<DiskItem> items) {
  // The items are copied into the function, since scans call it after this helper has returned.
  harness.services().settings.diskScan = [items] {
    return DiskReport{items};
  };
}

// Ids missing from the map end as done, so a test names just the items that go otherwise.
void cleaningAs(ModelHarness& harness, std::map<std::string, Outcome> outcomes) {
  harness.services().settings.cleanItem = [outcomes](const DiskItem& cleaned) {
    auto found = outcomes.find(cleaned.id);
    return CleanupResult{cleaned, found == outcomes.end() ? Outcome::done() : found->second, {}};
  };
}

std::vector<std::string> ids(const std::vector<DiskItem>& items) {
  std::vector<std::string> found;
  for (const auto& listed : items) found.push_back(listed.id);
  return found;
}

// Narrows a pool to one thread and occupies it until the gate opens.
std::shared_ptr<Gate> holdPool(ModelHarness& harness, Priority priority) {
  auto& pool = harness.tasks().pool(priority);
  auto gate = std::make_shared<Gate>();
  // Closed before the job starts, or the job would run straight through. With one thread, whatever
  // the pool is given next queues behind it, so callers must open the gate before they wait for
  // that work.
  gate->close();
  pool.setMaxThreadCount(1);
  pool.start([gate] { gate->wait(); });
  return gate;
}

// Returns nothing because gtest's ASSERT macros need a void function. settle() also runs what the
// report sets off, such as a weekly cleanup that is due.
void scanned(ModelHarness& harness) {
  harness.model().scanDisk();
  ASSERT_TRUE(harness.settle());
  ASSERT_TRUE(harness.model().disk().diskReport());
}

TEST(CleanupTests, AnUnconfirmedRiskyItemIsLeftOutEntirely) {
  struct Case {
    std::string name;
    std::set<std::string> confirmed;
    std::vector<std::string> cleaned;
  };
  for (const Case& c : {Case{"unconfirmed", {}, {"a", "c"}}, Case{"confirmed", {"b"}, {"a", "b", "c"}}}) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    reporting(harness, {item("a", 1), item("b", 2, Safety::risky), item("c", 4, Safety::review)});
    scanned(harness);
    // Ticked by hand along with "c", so both cases select the same items and differ in the
    // confirmation alone.
    model.disk().setDiskItemSelected(model.disk().diskReport()->items[1], true);
    model.disk().setDiskItemSelected(model.disk().diskReport()->items[2], true);
    model.cleanSelected(c.confirmed);
    ASSERT_TRUE(harness.settle());
    // The items, results and outcomes must agree in number: an unconfirmed item isn't even
    // reported as skipped.
    EXPECT_EQ(ids(model.disk().cleanupItems()), c.cleaned);
    ASSERT_TRUE(model.disk().cleanupResults());
    EXPECT_EQ(model.disk().cleanupResults()->size(), c.cleaned.size());
    EXPECT_EQ(model.disk().cleanupOutcomes().size(), c.cleaned.size());
  }
}

TEST(CleanupTests, ProgressAndOutcomesArriveBeforeTheResultsAndPartlyCountsWholeBytes) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  reporting(harness, {item("a", 100), item("b", 20), item("c", 3), item("d", 1000)});
  // Item "d" isn't named, so it ends as done: 100 from "a" and 1000 from "d" make the 1100 freed
  // bytes below.
  cleaningAs(
      harness,
      {{"a", Outcome::partly("Left 2 files.")}, {"b", Outcome::failed("No.")}, {"c", Outcome::skipped("In use.")}});
  scanned(harness);
  std::vector<std::string> progress;
  std::size_t outcomesWhenResults = 0;
  // Reads the model's state at the moment of each signal, since the order no longer shows after
  // settle(). The check for results passes over an announcement made while there are none.
  QObject::connect(&model.disk(), &DiskArea::changed, &model, [&](DiskArea::Field field) {
    if (field == DiskArea::Field::cleanupProgress) progress.push_back(model.disk().cleanupProgress());
    if (field == DiskArea::Field::cleanupResults && model.disk().cleanupResults())
      outcomesWhenResults = model.disk().cleanupOutcomes().size();
  });
  const int scansBefore = harness.log().count("diskScan done");
  model.cleanSelected({});
  EXPECT_TRUE(model.disk().isCleaning());
  ASSERT_TRUE(harness.settle());

  EXPECT_EQ(progress,
            (std::vector<std::string>{"1 of 4: Item a", "2 of 4: Item b", "3 of 4: Item c", "4 of 4: Item d"}));
  EXPECT_EQ(outcomesWhenResults, 4u);
  EXPECT_EQ(model.disk().cleanupCurrent(), std::nullopt);
  EXPECT_EQ(model.disk().cleanupFreedBytes(), 1100) << "partly and done count whole, failed and skipped nothing";
  ASSERT_EQ(model.disk().freedHistory().entries.size(), 1u);
  EXPECT_EQ(model.disk().freedHistory().entries.back().bytes, 1100);
  // A cleanup the user starts doesn't move the date the weekly one goes by.
  EXPECT_EQ(model.disk().freedHistory().lastAutomaticCleanup, std::nullopt);
  EXPECT_FALSE(model.disk().isCleaning());
  EXPECT_EQ(harness.log().count("diskScan done"), scansBefore + 1) << "the cleanup rescans";
  EXPECT_TRUE(model.disk().diskSelection().empty())
      << "items the user saw keep their ticks, which the cleanup cleared: what stayed isn't ticked again";
}

TEST(CleanupTests, AStopBeforeTheFirstItemSkipsEveryItemAndFreesNothing) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  reporting(harness, {item("a", 100), item("b", 20)});
  scanned(harness);
  // Without this the job could begin its first item before stopCleanup() is called.
  auto pool = holdPool(harness, Priority::userInitiated);
  model.cleanSelected({});
  model.disk().stopCleanup();
  EXPECT_TRUE(model.disk().cleanupStopRequested());
  pool->open();
  ASSERT_TRUE(harness.settle());
  // The trailing space matches the calls that clean an item, so 0 shows that no item reached the
  // fake.
  EXPECT_EQ(harness.log().count("clean "), 0);
  ASSERT_TRUE(model.disk().cleanupResults());
  for (const auto& result : *model.disk().cleanupResults()) {
    SCOPED_TRACE(result.item.id);
    EXPECT_EQ(result.outcome, Outcome::skipped("Stopped before it started"));
  }
  EXPECT_EQ(model.disk().cleanupOutcomes().size(), 2u);
  EXPECT_EQ(model.disk().cleanupFreedBytes(), 0);
  EXPECT_TRUE(model.disk().freedHistory().entries.empty());
  EXPECT_TRUE(model.disk().cleanupStopRequested()) << "until the next cleanup starts";
}

TEST(CleanupTests, AnEmptyCleanupStillWritesBothLogsDropsTheReportAndRescans) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // Not ticked by default, so the report has an item but the selection is empty.
  reporting(harness, {item("a", 100, Safety::safe, false)});
  scanned(harness);
  const std::string state = model.context().stateFolder;
  const int scansBefore = harness.log().count("diskScan done");
  std::vector<bool> reportPresent;
  // Connected after the first scan, so the list holds what the cleanup does: false as the report
  // is dropped, true as the rescan brings a new one.
  QObject::connect(&model.disk(), &DiskArea::changed, &model, [&](DiskArea::Field field) {
    if (field == DiskArea::Field::diskReport) reportPresent.push_back(model.disk().diskReport().has_value());
  });
  model.cleanSelected({});
  ASSERT_TRUE(harness.settle());
  ASSERT_TRUE(model.disk().cleanupResults());
  EXPECT_TRUE(model.disk().cleanupResults()->empty());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(state + "/freed-space.json")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(state + "/recently-cleaned.json")));
  EXPECT_TRUE(model.disk().freedHistory().entries.empty());
  EXPECT_EQ(reportPresent, (std::vector<bool>{false, true}));
  EXPECT_EQ(harness.log().count("diskScan done"), scansBefore + 1);
}

TEST(CleanupTests, TheWeeklyCleanupRunsAWeekAfterTheLastAndLeavesGitWorktreesToTheUser) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  AppSettings settings = model.storedSettings();
  settings.autoCleanWeekly = true;
  model.saveSettings(settings);
  // Two of the five qualify: safe, ticked by default and not removed with git. The review item,
  // the unticked one and the git worktree each miss one of these, while a worktree that goes to
  // the Trash is taken. 700'000'000 and 5 bytes read as the "700 MB" of the notice.
  reporting(harness,
            {item("safe", 700'000'000), item("review", 5, Safety::review), item("unticked", 5, Safety::safe, false),
             item("worktree", 5, Safety::safe, true, Removal::gitWorktree("/w/a", "/r")),
             item("trashed worktree", 5, Safety::safe, true, Removal::trashWorktree("/w/b", "/r"))});
  // No call starts the cleanup here: it follows the report's arrival, as it is switched on and has
  // not run before.
  scanned(harness);
  EXPECT_EQ(harness.log().count("clean "), 4) << "two cleans and their ends";
  EXPECT_EQ(harness.log().count("clean safe done"), 1);
  EXPECT_EQ(harness.log().count("clean trashed worktree done"), 1);
  EXPECT_EQ(harness.log().count("diskScan done"), 2) << "it freed something, so it rescans";
  ASSERT_EQ(harness.notifier().posted.size(), 1u);
  const auto& posted = harness.notifier().posted.front();
  EXPECT_EQ(posted.kind, PendingNotification::Kind::autoCleaned);
  EXPECT_TRUE(posted.id.starts_with("auto-clean:"));
  EXPECT_EQ(posted.title, "Weekly cleanup freed 700 MB");
  // Virtual time hasn't moved since the run, so the stamp equals now exactly.
  EXPECT_EQ(model.disk().freedHistory().lastAutomaticCleanup, harness.clock().now());
  EXPECT_TRUE(model.disk().cleanupItems().empty()) << "the user's cleanup fields stay as they were";

  // Nothing freed: stamped all the same, no notice, no scan.
  cleaningAs(harness, {{"safe", Outcome::skipped("In use.")}, {"trashed worktree", Outcome::failed("No.")}});
  struct Step {
    double after;
    int cleans;
  };
  // A week is 604'800 s. One second short of it nothing runs, at the full week both items are
  // tried, and the last two steps repeat this from the new stamp. If a run that freed nothing
  // weren't stamped, the third step would clean again.
  for (const Step& step : {Step{604'799, 0}, Step{1, 2}, Step{604'799, 0}, Step{1, 2}}) {
    harness.log().clear();
    harness.advance(step.after);
    model.scanDisk();
    ASSERT_TRUE(harness.settle());
    // Each clean is logged at its start and at its end, hence half the count.
    EXPECT_EQ(harness.log().count("clean ") / 2, step.cleans) << step.after;
    EXPECT_EQ(harness.log().count("diskScan done"), 1) << "no scan after a weekly run that freed nothing";
  }
  EXPECT_EQ(harness.notifier().posted.size(), 1u);
  EXPECT_EQ(model.disk().freedHistory().lastAutomaticCleanup, harness.clock().now());
}

// A report that arrives after the disk changed under it is dropped, and one
// fresh scan takes its place.
TEST(CleanupTests, AScanHeldAcrossACleanupIsDiscardedAndOneRescanRuns) {
  struct Case {
    std::string name;
    bool weekly;
  };
  for (const Case& c : {Case{"the user's cleanup", false}, Case{"the weekly cleanup", true}}) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    // Shared and atomic: the fake scan runs on a pool thread, and its copy of the pointer must
    // count for the test too.
    auto scans = std::make_shared<std::atomic<int>>(0);
    harness.services().settings.diskScan = [scans] {
      const int number = ++*scans;
      // Scan 2 still sees the item the cleanup removes.
      if (number <= 2) return DiskReport{{item("old", 100)}};
      return DiskReport{{item("fresh", 5)}};
    };
    scanned(harness);
    // Put in place after the first scan, so it holds the second, whose list dates from before the
    // cleanup.
    auto scanGate = harness.services().hold("diskScan");
    model.scanDisk();
    ASSERT_TRUE(scanGate->waitForWaiting(1));
    if (c.weekly) {
      AppSettings settings = model.storedSettings();
      settings.autoCleanWeekly = true;
      model.saveSettings(settings);
      // Called directly, since the weekly run otherwise follows a report, and the scan that would
      // bring one is held.
      model.runWeeklyCleanup();
    } else {
      model.cleanSelected({});
    }
    // The held scan can't finish yet, so the test waits for the cleanup alone.
    ASSERT_TRUE(harness.deliverUntil([&] { return !model.disk().isCleaning(); }));
    EXPECT_EQ(model.disk().diskReport(), std::nullopt);
    scanGate->open();
    ASSERT_TRUE(harness.settle());
    // The first, the held one and a single fresh one, though a cleanup ended and a report was
    // thrown away as well.
    EXPECT_EQ(scans->load(), 3);
    ASSERT_TRUE(model.disk().diskReport());
    EXPECT_EQ(ids(model.disk().diskReport()->items), (std::vector<std::string>{"fresh"}));
    // An item not seen before gets its default tick when its report arrives.
    EXPECT_EQ(model.disk().diskSelection(), (std::set<std::string>{"fresh"}));
  }
}

RecentlyCleaned::Entry onlyEntry(AppModel& model) {
  auto entries = model.disk().recentlyCleaned().entries();
  // EXPECT rather than ASSERT, as the function has to return a value; an empty log gives a blank
  // entry instead of calling front() on nothing. With several entries this is the newest, which
  // comes first.
  EXPECT_FALSE(entries.empty());
  return entries.empty() ? RecentlyCleaned::Entry{} : entries.front();
}

TEST(CleanupTests, ACleanupRecordedDuringAPutBackStaysInTheLogAndASecondPutBackIsRefused) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // Neither path exists, so putting such an entry back has to fail.
  auto cleaned = [](std::string id) {
    return CleanupResult{item(id, 10), Outcome::done(), {{"/nowhere/" + id, "/trash/" + id}}};
  };
  model.disk().recordCleanup({cleaned("first")}, false);
  const RecentlyCleaned::Entry entry = onlyEntry(model);
  reporting(harness, {item("x", 1)});
  scanned(harness);
  const int scansBefore = harness.log().count("diskScan done");

  // Keeps the first put back queued, so the second request and the new cleanup both fall while it
  // is under way.
  auto pool = holdPool(harness, Priority::userInitiated);
  auto first = model.disk().putBack(entry);
  // Marked as soon as it is asked for, before the job has run; the second request below comes back
  // already finished and failed.
  EXPECT_TRUE(model.disk().puttingBack().contains(entry.id));
  auto second = model.disk().putBack(entry);
  ASSERT_TRUE(second.isFinished());
  EXPECT_EQ(second.result().kind, RecentlyCleaned::PutBackOutcome::Kind::failed);
  // Changes the log while the put back waits. Saving a copy of the log taken when it was asked for
  // would lose this entry.
  model.disk().recordCleanup({cleaned("meanwhile")}, false);
  pool->open();
  ASSERT_TRUE(harness.settle());

  ASSERT_TRUE(first.isFinished());
  EXPECT_EQ(first.result().kind, RecentlyCleaned::PutBackOutcome::Kind::failed) << "nothing is in any Trash";
  EXPECT_TRUE(model.disk().puttingBack().empty());
  std::vector<std::string> titles;
  for (const auto& kept : model.disk().recentlyCleaned().entries()) titles.push_back(kept.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Item meanwhile", "Item first"}));
  // The saved file has to agree with the list in memory.
  EXPECT_EQ(RecentlyCleaned::load(model.context().stateFolder + "/recently-cleaned.json").size(), 2u);
  // A failed put back keeps the report and starts no scan.
  EXPECT_TRUE(model.disk().diskReport());
  EXPECT_EQ(harness.log().count("diskScan done"), scansBefore);
}

// What lies in the Trash is read on the utility pool, never on the GUI
// thread: after a change of the log, and every 2 s while the list shows.
TEST(CleanupTests, RecentlyCleanedStatesAreReadOnTheUtilityPoolWhileTheListShows) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  DiskArea& disk = model.disk();
  using State = RecentlyCleaned::State;
  const std::string trash = harness.home() + "/.local/share/Trash/files";
  auto putInTrash = [&](const std::string& name) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(trash)));
    QFile file(QString::fromStdString(trash + "/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  auto emptyTrash = [&] {
    ASSERT_TRUE(QDir(QString::fromStdString(trash)).removeRecursively());
  };
  // The file is put in the Trash first, so the recorded move points to something that exists.
  auto cleaned = [&](const std::string& id) {
    putInTrash(id);
    return CleanupResult{item(id, 10), Outcome::done(), {{harness.home() + "/" + id, trash + "/" + id}}};
  };
  // Keyed by title, as the entry ids aren't known to the test. Entries whose state hasn't been
  // read are left out.
  auto statesNow = [&] {
    std::map<std::string, State> byTitle;
    for (const auto& entry : model.disk().recentlyCleaned().entries())
      if (auto found = disk.recentlyCleanedStates().find(entry.id); found != disk.recentlyCleanedStates().end())
        byTitle[entry.title] = found->second;
    return byTitle;
  };

  auto pool = holdPool(harness, Priority::utility);
  model.disk().recordCleanup({cleaned("first")}, false);
  // Delivers without waiting for the held pool; a state read on this thread while recording would
  // already be there.
  harness.deliver();
  EXPECT_TRUE(disk.recentlyCleanedStates().empty()) << "read on the utility pool, not while recording";
  pool->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(statesNow(), (std::map<std::string, State>{{"Item first", State::inTrash}}));

  // Not shown: an emptied Trash is not noticed, however long it waits.
  emptyTrash();
  // Five times the 2 s between readings, so a timer that ran while the list is hidden would
  // notice.
  harness.advance(10);
  EXPECT_EQ(statesNow(), (std::map<std::string, State>{{"Item first", State::inTrash}}));

  disk.setRecentlyCleanedShown(true);
  // No virtual time passes here, so the reading comes from showing the list and not from the 2 s
  // timer.
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(statesNow(), (std::map<std::string, State>{{"Item first", State::gone}})) << "read when it shows";
  putInTrash("first");
  harness.advance(2);
  EXPECT_EQ(statesNow(), (std::map<std::string, State>{{"Item first", State::inTrash}})) << "and every 2 s";

  model.disk().recordCleanup({cleaned("second")}, false);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(statesNow(),
            (std::map<std::string, State>{{"Item first", State::inTrash}, {"Item second", State::inTrash}}));

  disk.setRecentlyCleanedShown(false);
  emptyTrash();
  harness.advance(10);
  EXPECT_EQ(statesNow(),
            (std::map<std::string, State>{{"Item first", State::inTrash}, {"Item second", State::inTrash}}))
      << "no reading once hidden";
  // An explicit refresh reads the states even though the list is hidden.
  disk.refreshRecentlyCleanedStates();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(statesNow(), (std::map<std::string, State>{{"Item first", State::gone}, {"Item second", State::gone}}));
}

TEST(CleanupTests, QuittingStopsTheCleanupAfterTheItemInProgress) {
  ModelHarness harness(RulePack{});
  reporting(harness, {item("a", 1), item("b", 2), item("c", 3)});
  scanned(harness);
  // Item "a" stops at this gate, so the model quits with one item begun and two to go.
  auto gate = harness.services().hold("clean");
  harness.model().cleanSelected({});
  ASSERT_TRUE(gate->waitForWaiting(1));
  // quit() blocks this thread until the item has ended, so another thread has to open the gate.
  // The 100 ms give the quit time to ask for the stop first; opened sooner, "b" might start.
  std::thread opener([gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate->open();
  });
  harness.quit();
  // The model waited: the item in progress had ended before it was gone.
  EXPECT_EQ(harness.log().count("clean a done"), 1);
  opener.join();
  // The pools outlive the model, so they are run dry before the log is read; a late item could
  // otherwise start after the checks.
  ASSERT_TRUE(harness.tasks().waitForIdle(5000));
  EXPECT_EQ(harness.log().count("clean b"), 0);
  EXPECT_EQ(harness.log().count("clean c"), 0);
}

// The machine's cleanup and Trash in a temporary home: what the model cleans
// is in the Trash as the desktop lists it, and put back brings it home.
TEST(CleanupTests, ARealCleanupGoesToTheTrashAndPutBackBringsItBack) {
  ModelHarness harness(oldToolCacheHome());
  AppModel& model = harness.model();
  model.scanDisk();
  // A real scan may need longer than the 5 s that settle() allows.
  ASSERT_TRUE(harness.deliverEventually([&] { return model.disk().diskReport().has_value(); }));
  ASSERT_EQ(ids(model.disk().diskReport()->items), (std::vector<std::string>{"cache:tools"}));
  const DiskItem cacheItem = model.disk().diskReport()->items.front();
  // Ticked here and confirmed in the next call, so the item is cleaned whatever safety the scan
  // gave it.
  model.disk().setDiskItemSelected(cacheItem, true);
  model.cleanSelected({cacheItem.id});
  ASSERT_TRUE(harness.deliverEventually(
      [&] { return model.disk().cleanupResults().has_value() && !model.disk().isCleaning(); }));
  ASSERT_EQ(model.disk().cleanupResults()->size(), 1u);
  EXPECT_EQ(model.disk().cleanupResults()->front().outcome, Outcome::done());
  const std::string folder = harness.home() + "/.cache/tools";
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder)));
  const RecentlyCleaned::Entry entry = onlyEntry(model);
  ASSERT_EQ(entry.moved.size(), 1u);
  EXPECT_EQ(entry.moved.front().original, folder);

  // gio lists the Trash through gvfs and needs a session bus, so all three programs are looked
  // for. Without them the model's own part is still tested.
  const bool haveGio = ::access("/usr/bin/gio", X_OK) == 0 && ::access("/usr/bin/dbus-run-session", X_OK) == 0 &&
                       ::access("/usr/libexec/gvfsd", X_OK) == 0;
  // XDG_RUNTIME_DIR must be open to its owner alone, hence the mode 0700 below. It lies beside the
  // home folder, not in it.
  const std::string runtime = harness.home() + "/../runtime";
  ::mkdir(runtime.c_str(), 0700);
  auto trashList = [&] {
    // dbus-run-session starts a bus for this one command, so the listing doesn't depend on the
    // desktop session of whoever runs the test.
    auto listed = ProcessRunner::run("/usr/bin/dbus-run-session", {"--", "gio", "trash", "--list"}, std::nullopt,
                                     ProcessRunner::Environment{{"HOME", ::getenv("HOME")},
                                                                {"XDG_DATA_HOME", ::getenv("XDG_DATA_HOME")},
                                                                {"XDG_RUNTIME_DIR", runtime},
                                                                {"PATH", "/usr/bin:/bin"}},
                                     60);
    return listed ? listed->standardOutput : std::string("(gio didn't run)");
  };
  if (haveGio) {
    // A listed line ends with a tab and the original path. Tab and line end are part of the
    // search, so a longer path that merely contains this one doesn't match.
    EXPECT_NE(trashList().find("\t" + folder + "\n"), std::string::npos) << trashList();
  }

  auto outcome = model.disk().putBack(entry);
  ASSERT_TRUE(harness.deliverEventually([&] { return outcome.isFinished(); }));
  EXPECT_EQ(outcome.result(), (RecentlyCleaned::PutBackOutcome{}));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/blob")));
  // The entry stays in the log with a stamp instead of being removed.
  EXPECT_TRUE(onlyEntry(model).putBackAt.has_value());
  ASSERT_TRUE(harness.deliverEventually([&] { return model.disk().diskReport().has_value(); })) << "put back rescans";
  if (haveGio) {
    // Empty output means the desktop lists nothing any more; if gio didn't run, trashList() gives
    // a text of its own and this fails.
    EXPECT_EQ(trashList(), "");
  }
  // The skip comes at the end, so the checks that don't need gio have already run.
  if (!haveGio) GTEST_SKIP() << "gio or gvfs is not installed (scripts/install-deps test)";
}

}  // namespace
}  // namespace lanternwick

namespace lanternwick {
namespace {

// A cleanup that moved worktrees reads the worktree list again, so the
// sidebar's count follows; one that moved none leaves the list alone.
TEST(CleanupTests, ACleanupOfWorktreesReadsTheWorktreeListAgain) {
  for (const bool worktree : {false, true}) {
    SCOPED_TRACE(worktree ? "worktrees cleaned" : "a cache cleaned");
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    harness.services().settings.worktreeScan = [] {
      WorktreeScan scan;
      scan.worktrees = {{.path = "/r/a", .toolID = "claude-code"}, {.path = "/r/b", .toolID = "claude-code"}};
      return scan;
    };
    model.scanWorktrees();
    ASSERT_TRUE(harness.settle());
    ASSERT_EQ(model.worktrees().worktrees()->size(), 2u);
    DiskItem cleaned = item("a", 100);
    // The category alone differs between the two rounds, while the removal stays a plain move to
    // the Trash, so the category is what brings on the second reading.
    if (worktree) cleaned.category = DiskCategory::worktrees;
    reporting(harness, {cleaned});
    scanned(harness);
    // Replaced after the first reading, so the size tells the two apart: 2 means the list was left
    // alone, 0 that it was read again.
    harness.services().settings.worktreeScan = [] {
      return WorktreeScan{};
    };
    model.cleanSelected({});
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(model.worktrees().worktrees()->size(), worktree ? 0u : 2u);
  }
}

}  // namespace
}  // namespace lanternwick
