/*
 * Drives the app model through disk scans, cleanups, container listings and free-space checks, and
 * looks at the selection, the notifications and the log of service calls. Most tests script what a
 * service returns through the harness settings, trigger the work on the model, and call settle()
 * before reading any result, because the work finishes later than the call. Where two operations
 * must overlap, a gate holds a scan at a known point until the test opens it. The harness clock is
 * moved by hand, so waits of days cost no time. The last test runs the machine's own scanner on a
 * temporary home instead.
 */
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace lanternwick {
namespace {

using Safety = DiskItem::Safety;

// The item is marked safe and goes to the Trash, so size, default tick and block are what set one
// apart from another. With both flags set, the item keeps its default tick and is blocked as well,
// a combination the byte totals below rely on.
DiskItem item(std::string id, std::int64_t bytes, bool byDefault, bool blocked = false) {
  DiskItem made =
      DiskItem::make(id, DiskCategory::packageCaches, "Item " + id, "~/" + id, bytes, std::nullopt, Safety::safe,
                     byDefault, {}, Removal::trash({"/nowhere/" + id}), std::nullopt, std::nullopt);
  // Blocked after the scan decided its default, as a protected path is.
  if (blocked) made.blockedReason = "It's in use.";
  return made;
}

// Each scan gives the next report of the list, the last one again after it.
void reporting(ModelHarness& harness, std::vector<DiskReport> reports) {
  // The counter and the list are shared because the scan function outlives this call, and any copy
  // of it must advance the same counter. Two reports are served as index 0, 1, 1, 1. The list
  // mustn't be empty, as size() - 1 would then wrap round.
  auto next = std::make_shared<std::size_t>(0);
  auto list = std::make_shared<std::vector<DiskReport>>(std::move(reports));
  harness.services().settings.diskScan = [next, list] {
    return (*list)[std::min((*next)++, list->size() - 1)];
  };
}

// Edits a copy of the stored settings and returns it. Nothing takes effect until the caller passes
// the result to saveSettings, and settings that aren't touched keep their stored values.
AppSettings changed(AppModel& model, const std::function<void(AppSettings&)>& change) {
  AppSettings settings = model.storedSettings();
  change(settings);
  return settings;
}

TEST(DiskTests, TicksCarryOverByIdNewItemsFollowTheirDefaultAndBlockedOnesAreNeverTicked) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // The first four sizes are different powers of ten, so a total shows which items went into it:
  // 1011 is a, b and d, and 111 is a, b and c.
  reporting(harness,
            {DiskReport{{item("a", 1, true), item("b", 10, true), item("c", 100, false), item("d", 1000, true, true)}},
             DiskReport{{item("a", 1, true), item("b", 10, true, true), item("c", 100, false), item("e", 1, true),
                         item("f", 1, false), item("d", 1000, true, true)}}});
  model.scanDisk();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.disk().diskSelection(), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(model.disk().safeToRemoveBytes(), 1011) << "a blocked item ticked by default counts";
  EXPECT_EQ(model.disk().reclaimableBytes(), 111) << "every unblocked item counts, ticked or not";

  const auto& first = model.disk().diskReport()->items;
  // Makes each choice differ from its default: a is unticked, c is ticked, and b is left alone.
  // Ticking the blocked d must have no effect, as the next check shows.
  model.disk().setDiskItemSelected(first[0], false);
  model.disk().setDiskItemSelected(first[2], true);
  model.disk().setDiskItemSelected(first[3], true);
  EXPECT_EQ(model.disk().diskSelection(), (std::set<std::string>{"b", "c"}));
  model.scanDisk();
  ASSERT_TRUE(harness.settle());

  struct Case {
    std::string id;
    bool ticked;
    std::string why;
  };
  // The second report keeps a and c as they were, blocks b, and adds e and f. An id listed before
  // follows the user's last choice, an id not seen before follows its default, and a block
  // overrides both.
  const std::vector<Case> cases = {
      {"a", false, "unticked by the user, though ticked by default"},
      {"b", false, "became blocked"},
      {"c", true, "ticked by the user, though not by default"},
      {"d", false, "blocked from the start"},
      {"e", true, "new, ticked by default"},
      {"f", false, "new, not ticked by default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + ": " + c.why);
    EXPECT_EQ(model.disk().diskSelection().contains(c.id), c.ticked);
  }
  std::vector<std::string> selected;
  for (const auto& found : model.disk().selectedDiskItems()) selected.push_back(found.id);
  // The items come in report order, c before e.
  EXPECT_EQ(selected, (std::vector<std::string>{"c", "e"}));
}

// The ids the user has seen outlive a report dropped by a cleanup, so the
// rescan after it ticks only items it never listed.
TEST(DiskTests, TheRescanAfterACleanupKeepsTheUsersUntickedItemsAndTicksOnlyNewOnes) {
  struct Case {
    std::string name;
    bool scanOverlapsTheCleanup;
  };
  for (const Case& c : {Case{"a plain cleanup", false}, Case{"a scan held across the cleanup", true}}) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    const DiskReport before{{item("a", 1, true), item("b", 10, true), item("c", 100, true), item("d", 5, false)}};
    const DiskReport after{{item("a", 1, true), item("b", 10, true), item("d", 5, false), item("e", 7, true)}};
    // Scans 1 and 2 list the state before the cleanup, and later ones the state after it. The
    // count is atomic because a scan runs apart from the test's own thread, which goes on while a
    // scan is held.
    auto scans = std::make_shared<std::atomic<int>>(0);
    harness.services().settings.diskScan = [scans, before, after] {
      return ++*scans <= 2 ? before : after;
    };
    model.scanDisk();
    ASSERT_TRUE(harness.settle());
    ASSERT_TRUE(model.disk().diskReport());
    for (const auto& listed : model.disk().diskReport()->items) model.disk().setDiskItemSelected(listed, false);
    // Index 2 is c, which leaves it as the single ticked item. The others are now unticked by
    // hand, although a and b are ticked by default.
    model.disk().setDiskItemSelected(model.disk().diskReport()->items[2], true);
    ASSERT_EQ(model.disk().diskSelection(), (std::set<std::string>{"c"}));
    std::shared_ptr<Gate> scanGate;
    if (c.scanOverlapsTheCleanup) {
      scanGate = harness.services().hold("diskScan");
      model.scanDisk();
      // Makes sure the second scan has really begun before the cleanup starts; otherwise the two
      // might not overlap.
      ASSERT_TRUE(scanGate->waitForWaiting(1));
    } else {
      // Stands in for the second scan, which this case doesn't run. The rescan after the cleanup
      // is then number 3 in both cases and returns the later report.
      ++*scans;
    }
    model.cleanSelected({});
    ASSERT_TRUE(harness.deliverUntil([&] { return !model.disk().isCleaning(); }));
    // Opened after the cleaning has ended, so the held scan finishes with a listing made out of
    // date by the cleanup. That listing must give way to a fresh one.
    if (scanGate) scanGate->open();
    ASSERT_TRUE(harness.settle());
    ASSERT_TRUE(model.disk().diskReport());
    // Only the later report ends in e, so this proves the rescan's result was taken over and not
    // that of the held scan.
    EXPECT_EQ(model.disk().diskReport()->items.back().id, "e");
    // Had the model forgotten the ids it listed before, a and b would be ticked again by their
    // defaults. Only e is new and ticked by default.
    EXPECT_EQ(model.disk().diskSelection(), (std::set<std::string>{"e"}));
  }
}

// A stored size can't see a change deep inside its folder: the scan the user
// asks for takes none, the automatic ones keep one for one of their periods,
// and a scan dropped for a cleanup is replaced by one of its own kind.
TEST(DiskTests, AScanTheUserAsksForMeasuresEveryFolderAfresh) {
  using namespace std::chrono_literals;
  using Reason = DiskArea::ScanReason;
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  reporting(harness, {DiskReport{{item("a", 1, true)}}});
  model.scanDisk();
  ASSERT_TRUE(harness.settle());
  model.scanDisk(Reason::asked);
  ASSERT_TRUE(harness.settle());

  // Holds the third scan, one the user asked for, so that the cleanup below overlaps it and forces
  // a replacement.
  auto scanGate = harness.services().hold("diskScan");
  model.scanDisk(Reason::asked);
  ASSERT_TRUE(scanGate->waitForWaiting(1));
  model.cleanSelected({});
  ASSERT_TRUE(harness.deliverUntil([&] { return !model.disk().isCleaning(); }));
  scanGate->open();
  ASSERT_TRUE(harness.settle());
  // With no scan in progress this cleanup leads to an ordinary automatic rescan, the fifth and
  // last one.
  model.cleanSelected({});
  ASSERT_TRUE(harness.settle());

  // One value per scan, in order: the first automatic scan, the asked one, the held one, its
  // replacement after the cleanup, and the rescan after the second cleanup. The fourth must be 0
  // too, or a scan the user asked for would quietly come back with stored sizes.
  EXPECT_EQ(harness.services().diskScanSizesKeptFor(), (std::vector<std::chrono::seconds>{30min, 0s, 0s, 0s, 30min}));
}

TEST(DiskTests, TheWeeklySummaryNeedsHalfAGigabyteAndAWeekAndNothingWhenSwitchedOff) {
  struct Step {
    double after;  // seconds since the previous step
    std::int64_t bytes;
    // The running total of notifications since the case began, not the number this step adds.
    std::size_t posted;
  };
  struct Case {
    std::string name;
    bool notify;
    std::vector<Step> steps;
  };
  // One byte under 500 MB posts nothing and exactly 500 MB posts. Six days later the week isn't
  // over, so the total stays at 1; one more day makes seven and the second summary goes out.
  const std::vector<Case> cases = {
      {"on", true, {{0, 499'999'999, 0}, {0, 500'000'000, 1}, {6 * 86400.0, 900'000'000, 1}, {86400, 900'000'000, 2}}},
      {"off", false, {{0, 900'000'000, 0}, {8 * 86400.0, 900'000'000, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    model.saveSettings(changed(model, [&](AppSettings& settings) { settings.notifyWeeklyDisk = c.notify; }));
    const auto stateBefore = model.notificationState();
    for (const Step& step : c.steps) {
      harness.advance(step.after);
      // Replaces the scripted scan at each step, so the next scan reports this step's size under
      // the same id.
      reporting(harness, {DiskReport{{item("big", step.bytes, true)}}});
      model.scanDisk();
      ASSERT_TRUE(harness.settle());
      EXPECT_EQ(harness.notifier().posted.size(), step.posted) << step.bytes << " bytes";
    }
    if (c.notify) {
      const auto& last = harness.notifier().posted.back();
      EXPECT_EQ(last.kind, PendingNotification::Kind::weeklyDisk);
      EXPECT_EQ(last.title, "900 MB of agent leftovers");
    } else {
      // With the summary switched off, neither the state in memory nor the stored one may change.
      // A recorded but unposted summary would otherwise hold back the first one after switching it
      // on.
      EXPECT_EQ(model.notificationState(), stateBefore);
      EXPECT_FALSE(harness.defaults().value(NotificationPolicy::stateKey)) << "nothing was saved";
    }
  }
}

TEST(DiskTests, AScanRequestWhileScanningOrWithoutAPackDoesNothing) {
  {
    // Without a rule pack the request must not even reach the scan service, so the log is checked
    // as well as the absent report.
    ModelHarness harness(std::nullopt);
    harness.model().scanDisk();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.log().count("diskScan"), 0);
    EXPECT_FALSE(harness.model().disk().diskReport());
    EXPECT_EQ(harness.model().disk().safeToRemoveBytes(), 0);
  }
  ModelHarness harness(RulePack{});
  // Keeps the first scan running so that the second request arrives in the middle of it. Without
  // the gate the first might be over by then, and the second would rightly start a scan.
  auto gate = harness.services().hold("diskScan");
  harness.model().scanDisk();
  EXPECT_TRUE(harness.model().disk().isScanningDisk());
  // The first phase is set by the request itself, before the scan has reported anything.
  EXPECT_EQ(harness.model().disk().diskProgress(), "Starting");
  harness.model().scanDisk();
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("diskScan done"), 1);
  EXPECT_FALSE(harness.model().disk().isScanningDisk());
}

Container container(std::string id, std::string name) {
  Container made;
  made.id = std::move(id);
  made.name = std::move(name);
  return made;
}

TEST(DiskTests, ContainersAreListedAtMostEveryTenSecondsUnlessForced) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  auto& settings = harness.services().settings;
  // Must be set before the refresh: with it left alone the model has no container scanner at all,
  // as the next test shows.
  settings.hasContainers = true;
  settings.containers = std::vector<Container>{container("aa11", "db")};

  // Only while a live screen shows does the server refresh list them.
  model.servers().refreshServers();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.servers().containers(), std::nullopt);
  model.servers().viewerAppeared();
  ASSERT_TRUE(harness.settle());
  ASSERT_TRUE(model.servers().containers());
  EXPECT_EQ(model.servers().containers()->size(), 1u);
  // The clock hasn't been moved, so the listing's time equals the current one exactly.
  EXPECT_EQ(model.servers().lastContainerScan(), harness.clock().now());

  // Changes what the next listing would return. The size then tells whether a listing took place:
  // 1 means the old one still stands, 2 means a new one was made.
  settings.containers = std::vector<Container>{container("aa11", "db"), container("bb22", "cache")};
  harness.advance(5);
  model.servers().refreshContainers(false);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.servers().containers()->size(), 1u) << "5 s after the last listing";
  model.servers().refreshContainers(true);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.servers().containers()->size(), 2u);

  // A stop refreshes at once, and its failure is the caller's to show.
  settings.containerStop = [](const Container& stopped) {
    return std::optional<std::string>(stopped.name + " won't stop.");
  };
  // No time passes between the forced listing and this stop. Seeing one container afterwards
  // therefore proves that the stop's refresh ignores the ten-second limit, and that it happens
  // even when the stop fails.
  settings.containers = std::vector<Container>{container("bb22", "cache")};
  auto stopped = model.servers().stopContainer(container("aa11", "db"));
  ASSERT_TRUE(harness.settle());
  ASSERT_TRUE(stopped.isFinished());
  EXPECT_EQ(stopped.result(), std::optional<std::string>("db won't stop."));
  EXPECT_EQ(harness.log().count("containerStop aa11 done"), 1);
  EXPECT_EQ(model.servers().containers()->size(), 1u);

  // A listing that fails leaves the list absent.
  settings.containers = std::nullopt;
  // Exactly ten seconds after the last listing is already enough for an unforced one. The failure
  // clears the old list instead of leaving stale containers on show.
  harness.advance(10);
  model.servers().refreshContainers(false);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.servers().containers(), std::nullopt);
}

TEST(DiskTests, APackWithoutContainerCommandsListsNothingAndStopsNothing) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  EXPECT_EQ(model.servers().containerScanner(), nullptr);
  // Even a forced refresh does nothing without a scanner. It leaves the time of the last listing
  // unset, so it doesn't pass for a listing that failed.
  model.servers().refreshContainers(true);
  auto stopped = model.servers().stopContainer(container("aa11", "db"));
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.servers().containers(), std::nullopt);
  EXPECT_EQ(model.servers().lastContainerScan(), std::nullopt);
  // The stop must still finish, with no message, or a caller waiting for it would hang.
  ASSERT_TRUE(stopped.isFinished());
  EXPECT_EQ(stopped.result(), std::nullopt);
  EXPECT_EQ(harness.log().count("container"), 0);
}

TEST(DiskTests, LowSpaceWarnsOncePerEpisodeAndRecordsWithoutPostingWhenSwitchedOff) {
  struct Case {
    std::string name;
    bool notify;
    std::int64_t warningGB;
    std::vector<std::int64_t> freeMB;
    std::size_t posted;
    bool marked;
  };
  // With a warning at 20 GB, 19.9 posts and 19.0 belongs to the same episode. A climb to 24 isn't
  // enough to end it, so the next 19.0 is silent; 25 ends it, and the last 19.0 posts again, two
  // in all. Switched off, the episode is still marked, and a threshold of 0 never warns, even with
  // 0 bytes free.
  const std::vector<Case> cases = {
      {"an episode, a climb to 24 GB, one to 25 GB, another episode",
       true,
       20,
       {19'900, 19'000, 24'000, 19'000, 25'000, 19'000},
       2,
       true},
      {"switched off", false, 20, {19'000}, 0, true},
      {"threshold 0", true, 0, {1, 0}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    model.saveSettings(changed(model, [&](AppSettings& settings) {
      settings.notifyLowSpace = c.notify;
      settings.lowSpaceWarningGB = c.warningGB;
    }));
    for (std::int64_t megabytes : c.freeMB) {
      // Set before the check, which reads the free space at that moment. The figures are in
      // megabytes, so 19'900 becomes 19.9 GB.
      harness.services().settings.freeBytes = megabytes * 1'000'000;
      model.checkLowSpace();
      ASSERT_TRUE(harness.settle());
      EXPECT_EQ(model.disk().freeSpace(), megabytes * 1'000'000);
    }
    EXPECT_EQ(harness.notifier().posted.size(), c.posted);
    if (c.posted > 0) {
      // The first notification carries the figure that opened the episode. Its id contains the
      // threshold in GB, not the free space.
      EXPECT_EQ(harness.notifier().posted.front().title, "Only 19.9 GB free");
      EXPECT_EQ(harness.notifier().posted.front().id, "low-space:20");
    }
    // An absent mark counts as not marked, which is what the case with threshold 0 expects.
    EXPECT_EQ(NotificationPolicy::loadState(harness.defaults()).lowSpaceNotified.value_or(false), c.marked)
        << "the mark is saved with the warning";
  }
}

// The machine's scanner over a temporary home: the phases reach the model
// in order, and the ticks follow the real report.
TEST(DiskTests, ARealScanReportsItsPhasesAndTicksWhatItFindsSafeByDefault) {
  RulePack pack;
  PackageCacheSpec cache;
  cache.id = "tools";
  cache.name = "Tool cache";
  cache.paths = {"~/.cache/tools"};
  cache.trash = true;
  // Makes the scanner look for environments inside the cache folder, which gives a second item of
  // its own beside the cache as a whole.
  cache.environments = CachedEnvironmentSpec{"links/*", "lib/*", "tools", std::nullopt};
  pack.defaults.packageCaches = {cache};
  ModelHarness harness(ModelHarness::Options{
      .pack = pack,
      .realServices = std::make_shared<SystemServiceFactory>(),
      .prepareHome =
          [](const std::string& home) {
            // Builds two environments whose metadata name the same package, each with a link
            // pointing at it and 1.5 MB of content.
            for (int copy = 1; copy <= 2; ++copy) {
              const std::string folder = home + "/.cache/tools/envs/black" + std::to_string(copy);
              QDir().mkpath(QString::fromStdString(folder + "/lib/site/black.dist-info"));
              std::ofstream(folder + "/lib/site/black.dist-info/METADATA") << "Name: black\n\n";
              std::ofstream(folder + "/payload") << std::string(1'500'000, 'x');
              QDir().mkpath(QString::fromStdString(home + "/.cache/tools/links"));
              const std::string link = home + "/.cache/tools/links/black" + std::to_string(copy);
              ::symlink(folder.c_str(), link.c_str());
              // Gives the two links modification times one second apart, so which is newer doesn't
              // depend on how fast they were made. The access time is left alone, and
              // AT_SYMLINK_NOFOLLOW stamps the link itself instead of the folder it points to.
              const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000 + copy, 0}};
              ::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW);
            }
          },
  });
  AppModel& model = harness.model();
  std::vector<std::string> phases;
  // Connected before the scan starts, or "Starting" would be missed. Changes to other fields come
  // through the same signal and are filtered out.
  QObject::connect(&model.disk(), &DiskArea::changed, &model, [&](DiskArea::Field field) {
    if (field == DiskArea::Field::diskProgress) phases.push_back(model.disk().diskProgress());
  });
  model.scanDisk();
  // The real scanner works in its own time, so this waits for the report to arrive rather than
  // settling scripted services.
  ASSERT_TRUE(harness.deliverEventually([&] { return model.disk().diskReport().has_value(); }));
  EXPECT_EQ(phases, (std::vector<std::string>{"Starting", "Finding projects", "Checking worktrees",
                                              "Measuring node_modules and build output", "Looking for old transcripts",
                                              "Measuring caches", "Checking simulators"}));
  std::vector<std::string> ids;
  std::set<std::string> byDefault;
  for (const auto& found : model.disk().diskReport()->items) {
    ids.push_back(found.id);
    // Repeats the rule for a first scan, ticked by default and not blocked, on the real items.
    // Comparing with it checks the model, and the fixed set after it checks the scanner.
    if (found.selectedByDefault && !found.blockedReason) byDefault.insert(found.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"cache:tools:environments", "cache:tools"}));
  EXPECT_EQ(model.disk().diskSelection(), byDefault);
  EXPECT_EQ(model.disk().diskSelection(), (std::set<std::string>{"cache:tools:environments"}));
  EXPECT_GT(model.disk().reclaimableBytes(), 1'500'000);
  EXPECT_FALSE(model.disk().isScanningDisk());
}

}  // namespace
}  // namespace lanternwick
