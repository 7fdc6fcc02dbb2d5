// The worktree actions of the model: the scan, pruning git's stale records
// (never those of a disk that is only unplugged) and the pull-request pass,
// on fakes and then over real repositories in a temporary folder.

#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

// Builds a scan record by hand, with the folder in both `path` and `status.path` and the other
// members at their defaults. Without a branch it acts as a detached head, and without a repository
// it has nowhere to ask; the pull-request pass skips either one.
WorktreeInfo worktree(std::string path, std::optional<std::string> branch, std::optional<std::string> repo) {
  WorktreeInfo info;
  info.path = std::move(path);
  info.toolID = "git";
  info.status.path = info.path;
  info.status.branch = std::move(branch);
  info.status.repo = std::move(repo);
  return info;
}

// The folder comes first and the repository second. Both are plain strings, so a swapped pair
// would still compile and put the wrong path to the other-disk test.
StaleWorktree stale(std::string path, std::string repo) {
  return {std::move(path), std::move(repo), {}, "folder is gone"};
}

// Makes the fake scan answer with this one result. The lambda owns a copy and returns a copy of
// it, so repeated scans get the same answer until another call replaces it.
void scanning(ModelHarness& harness, WorktreeScan scan) {
  harness.services().settings.worktreeScan = [scan] {
    return scan;
  };
}

TEST(WorktreesTests, AScanStoresAPresentListAndRefusesASecondWhileItRuns) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // Holding the fake scan open keeps the busy flag set while the second request is made and while
  // the flag is read below.
  auto gate = harness.services().hold("worktreeScan");
  model.scanWorktrees();
  // This one returns at once, because the first call set the flag before its job was even started.
  model.scanWorktrees();
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_TRUE(model.worktrees().isScanningWorktrees());
  gate->open();
  ASSERT_TRUE(harness.settle());
  // Each scan logs one entry when it begins and one when it is done, so a second scan would make
  // the count 4.
  EXPECT_EQ(harness.log().count("worktreeScan"), 2) << "one scan (begun, done): a request while one runs is dropped";
  ASSERT_TRUE(model.worktrees().worktrees().has_value()) << "an empty scan is a present, empty list";
  EXPECT_TRUE(model.worktrees().worktrees()->empty());
  EXPECT_FALSE(model.worktrees().isScanningWorktrees());
}

TEST(WorktreesTests, AScanKeepsTheMountTableItReadAndAnnouncesAChangeOfIt) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // The same single record is used in each case, so in the last two cases only the mount table can
  // be the reason for a signal. In the first case the record is new as well.
  const std::vector<StaleWorktree> records{stale("/srv/backup/wt", "/r/shop")};
  struct Case {
    std::string name;
    std::string fstab;
    bool announced;
  };
  // The cases share one harness and depend on their order: each is compared with the table the
  // case before it left in the model.
  const Case cases[] = {
      {"first table", "UUID=3 /srv/backup ext4 noauto 0 0\n", true},
      {"same table, same records", "UUID=3 /srv/backup ext4 noauto 0 0\n", false},
      {"new table, same records", "UUID=3 /srv/backup ext4 defaults 0 0\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scanning(harness, WorktreeScan{{}, records, c.fstab});
    // The spy is made anew for each case, so it holds this scan's signals alone. The loop below
    // picks out the one field that matters from whatever else the scan announces.
    QSignalSpy spy(&model.worktrees(), &WorktreesArea::changed);
    model.scanWorktrees();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(model.worktrees().fstab(), c.fstab);
    bool staleAnnounced = false;
    for (const auto& arguments : spy)
      staleAnnounced |= arguments.at(0).value<WorktreesArea::Field>() == WorktreesArea::Field::staleWorktrees;
    EXPECT_EQ(staleAnnounced, c.announced);
  }
}

// The scan stops at the missing pack before it asks for a service, and the pull-request pass stops
// because no list was ever stored. The empty log shows that neither reached a service.
TEST(WorktreesTests, WithoutAPackNothingIsScannedOrLookedUp) {
  ModelHarness harness(std::nullopt);
  harness.model().scanWorktrees();
  harness.model().worktrees().checkPullRequests();
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(harness.model().worktrees().worktrees().has_value());
  EXPECT_TRUE(harness.model().worktrees().pullRequests().empty());
  EXPECT_TRUE(harness.log().calls().empty());
}

TEST(WorktreesTests, PruneLeavesWholeEveryRepositoryWithARecordOnAnotherDisk) {
  struct Case {
    const char* name;
    std::vector<StaleWorktree> records;
    std::vector<std::string> pruned;
  };
  // In the first case /home/a/one has an ordinary record and one under /media, so the whole
  // repository is left out and only /home/a/two is pruned. In the second, the records name two,
  // one and two again, which gives two and then one.
  const Case cases[] = {
      {"a record under /media keeps its repository",
       {stale("/home/a/gone", "/home/a/one"), stale("/media/usb/wt", "/home/a/one"), stale("/home/a/x", "/home/a/two")},
       {"prune /home/a/two"}},
      {"each other repository once, in the order met",
       {stale("/home/a/w1", "/home/a/two"), stale("/home/a/w2", "/home/a/one"), stale("/home/a/w3", "/home/a/two")},
       {"prune /home/a/two", "prune /home/a/one"}},
      {"/run/media and /mnt too", {stale("/run/media/u/disk/w", "/r1"), stale("/mnt/backup/w", "/r2")}, {}},
      {"no records: nothing to prune", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    scanning(harness, {{}, c.records});
    model.scanWorktrees();
    ASSERT_TRUE(harness.settle());
    // Drops the entries of the scan that set up the records, since the log is later compared as a
    // whole.
    harness.log().clear();
    // From here a scan finds nothing. Otherwise the rescan would bring the same records back and
    // the last check, for an empty list, would fail.
    scanning(harness, {});

    // With the rescan held at the gate, the test can look at the moment between the two steps,
    // when the prune is over and its flag is already clear.
    auto gate = harness.services().hold("worktreeScan");
    model.pruneStaleWorktrees();
    model.pruneStaleWorktrees();  // refused: no second prune and no second scan
    EXPECT_TRUE(model.worktrees().isPruningWorktrees());
    ASSERT_TRUE(harness.deliverUntil([&] { return gate->waiting() == 1; }))
        << "the prune ends with a scan, also with nothing pruned";
    EXPECT_FALSE(model.worktrees().isPruningWorktrees());
    gate->open();
    ASSERT_TRUE(harness.settle());
    std::vector<std::string> expected;
    // One pruned repository gives four entries: "prune /home/a/two", "prune /home/a/two done",
    // "worktreeScan" and "worktreeScan done". Comparing the full list also proves the order: the
    // prunes run one after another, and the scan follows the last of them.
    for (const auto& call : c.pruned) expected.insert(expected.end(), {call, call + " done"});
    expected.insert(expected.end(), {"worktreeScan", "worktreeScan done"});
    EXPECT_EQ(harness.log().calls(), expected);
    EXPECT_TRUE(model.worktrees().staleWorktrees().empty());
  }
}

TEST(WorktreesTests, PullRequestsAreLookedUpPerWorktreeAndReplacedWhole) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.worktrees().checkPullRequests();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("pullRequest"), 0) << "nothing before the first scan";

  // Two worktrees of one branch name in two repositories, and one detached.
  scanning(harness,
           {{worktree("/home/a/one-wt", "fix", "/home/a/one"), worktree("/home/a/two-wt", "fix", "/home/a/two"),
             worktree("/home/a/three-wt", "feature", "/home/a/three")},
            {}});
  // The answer depends on the repository's folder and not on the branch. Two worktrees share the
  // name "fix", so answers matched up by branch would show as a wrong entry below.
  harness.services().settings.pullRequest = [](const PullRequest::Request& request) {
    if (request.folder == "/home/a/one") return PullRequestLookup::found({1, "One", "OPEN", "https://x/1", false});
    if (request.folder == "/home/a/two") return PullRequestLookup::unavailable("gh isn't signed in.");
    return PullRequestLookup::notFound();
  };
  model.scanWorktrees();
  ASSERT_TRUE(harness.settle());
  // Held open, every lookup of the pass is in flight at once.
  auto gate = harness.services().hold("pullRequest");
  model.worktrees().checkPullRequests();
  // Refused while the first pass runs. A second pass would raise the count below from 6 to 12.
  model.worktrees().checkPullRequests();
  ASSERT_TRUE(gate->waitForWaiting(3));
  EXPECT_TRUE(model.worktrees().isCheckingPullRequests());
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("pullRequest"), 6) << "three lookups, each begun and done";
  ASSERT_EQ(model.worktrees().pullRequests().size(), 3u);
  // The key is the worktree's folder, although the question was asked of its repository:
  // "/home/a/one-wt" holds what "/home/a/one" answered.
  EXPECT_EQ(model.worktrees().pullRequests().at("/home/a/one-wt").pullRequest->number, 1);
  EXPECT_EQ(model.worktrees().pullRequests().at("/home/a/two-wt").message, "gh isn't signed in.");
  EXPECT_EQ(model.worktrees().pullRequests().at("/home/a/three-wt").kind, PullRequestLookup::Kind::notFound);
  EXPECT_FALSE(model.worktrees().isCheckingPullRequests());

  // The third worktree's head is detached now and the second has no repository.
  scanning(harness, {{worktree("/home/a/one-wt", "fix", "/home/a/one"), worktree("/home/a/two-wt", "fix", std::nullopt),
                      worktree("/home/a/three-wt", std::nullopt, "/home/a/three")},
                     {}});
  model.scanWorktrees();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.worktrees().pullRequests().size(), 3u) << "a scan leaves the lookups as they were";
  model.worktrees().checkPullRequests();
  ASSERT_TRUE(harness.settle());
  // The second worktree lacks a repository and the third a branch, so one lookup is left. The new
  // map replaces the old one whole, which is what removes the other two entries.
  EXPECT_EQ(model.worktrees().pullRequests().size(), 1u);
  EXPECT_TRUE(model.worktrees().pullRequests().contains("/home/a/one-wt"));

  // None left to look up: the map empties.
  scanning(harness, {{worktree("/home/a/three-wt", std::nullopt, "/home/a/three")}, {}});
  model.scanWorktrees();
  ASSERT_TRUE(harness.settle());
  // With nothing to look up, the empty map is stored during the call itself, and the busy flag is
  // cleared along with it.
  model.worktrees().checkPullRequests();
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(model.worktrees().pullRequests().empty());
  EXPECT_FALSE(model.worktrees().isCheckingPullRequests());
}

// Real repositories: git runs as it would for the user.

void git(const std::string& folder, std::vector<std::string> arguments) {
  // The identity and the first branch's name are passed with each command, so the commits work on
  // a machine without any git configuration and don't vary with it.
  std::vector<std::string> all = {"-c", "user.name=Test",         "-c", "user.email=test@example.com",
                                  "-c", "init.defaultBranch=main"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  auto ran = ProcessRunner::run("/usr/bin/git", all, folder, std::nullopt, 30);
  // A fatal check returns from the function it stands in, which must therefore return void. The
  // calling test records the failure but runs on.
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  ASSERT_EQ(ran->status, 0) << ran->standardError;
}

// Makes the repository `code/name` and, on a new branch, a linked worktree beside it, then returns
// the repository's folder. The commit has to come before the worktree, which needs one to start
// from. Git names its record after the worktree's folder, so for "kept" it lies in
// .git/worktrees/kept-wt.
std::string repositoryWithWorktree(const std::string& code, const std::string& name) {
  const std::string repository = code + "/" + name;
  QDir().mkpath(QString::fromStdString(repository));
  git(repository, {"init", "-q"});
  git(repository, {"commit", "-q", "--allow-empty", "-m", "first"});
  git(repository, {"worktree", "add", "-q", "-b", name + "-work", code + "/" + name + "-wt"});
  return repository;
}

TEST(WorktreesTests, RealPruneForgetsGoneWorktreesButNotOnesOnAnUnpluggedDisk) {
  if (!std::filesystem::exists("/usr/bin/git")) GTEST_SKIP() << "git is not installed";
  AppSettings settings;
  std::string kept;
  std::string pruned;
  // `kept` and `pruned` are filled through references by the prepareHome callback, so they have to
  // be declared ahead of the harness.
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{},
                                             .storedSettings = std::nullopt,
                                             .realServices = std::make_shared<SystemServiceFactory>(),
                                             .prepareHome = [&](const std::string& home) {
                                               const std::string code = home + "/code";
                                               kept = repositoryWithWorktree(code, "kept");
                                               pruned = repositoryWithWorktree(code, "pruned");
                                               // The kept repository's worktree now lies on a disk that isn't there.
                                               std::ofstream(kept + "/.git/worktrees/kept-wt/gitdir")
                                                   << "/media/lanternwick-test-disk/kept-wt/.git\n";
                                               // Deleting the folders by hand leaves git's records
                                               // behind, which is what makes them stale. The record
                                               // in `pruned` still names its real folder under the
                                               // home, while the one in `kept` now names a path
                                               // under /media.
                                               std::filesystem::remove_all(code + "/kept-wt");
                                               std::filesystem::remove_all(code + "/pruned-wt");
                                             }});
  // The scan gets these settings, so the folder that holds both repositories has to be saved
  // before it starts.
  settings.watchedFolders = {harness.home() + "/code"};
  harness.model().saveSettings(settings);
  ASSERT_TRUE(harness.settle());

  harness.model().scanWorktrees();
  // One callback stores both the list and the stale records, so once the list is present the
  // records can be counted.
  ASSERT_TRUE(harness.deliverUntil([&] { return harness.model().worktrees().worktrees().has_value(); }));
  ASSERT_EQ(harness.model().worktrees().staleWorktrees().size(), 2u);

  // The prune's answer comes after its rescan; between the two neither flag
  // is set, so the flags can't tell when it has ended.
  QFuture<void> pruning = harness.model().pruneStaleWorktrees();
  ASSERT_TRUE(harness.deliverEventually([&] { return pruning.isFinished(); }));
  ASSERT_EQ(harness.model().worktrees().staleWorktrees().size(), 1u);
  EXPECT_EQ(harness.model().worktrees().staleWorktrees().front().path, "/media/lanternwick-test-disk/kept-wt");
  // Looks at git's own files as well as the model: the record on the absent disk must still exist,
  // and the other must be gone from its repository.
  EXPECT_TRUE(std::filesystem::exists(kept + "/.git/worktrees/kept-wt"));
  EXPECT_FALSE(std::filesystem::exists(pruned + "/.git/worktrees/pruned-wt"));
}

TEST(WorktreesTests, RealLookupsAreKeyedByWorktreeFolderAndForgetADetachedHead) {
  if (!std::filesystem::exists("/usr/bin/git")) GTEST_SKIP() << "git is not installed";
  std::string worktreeFolder;
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{},
                                             .realServices = std::make_shared<SystemServiceFactory>(),
                                             .prepareHome = [&](const std::string& home) {
                                               repositoryWithWorktree(home + "/code", "live");
                                               worktreeFolder = home + "/code/live-wt";
                                             }});
  AppSettings settings;
  settings.watchedFolders = {harness.home() + "/code"};
  harness.model().saveSettings(settings);
  ASSERT_TRUE(harness.settle());
  // Both actions set their flag before they return, so waiting for it to clear can't end too
  // early. The scan has to finish first, because the lookups go through the list it stored.
  auto scanAndLookUp = [&] {
    harness.model().scanWorktrees();
    ASSERT_TRUE(harness.deliverUntil([&] { return !harness.model().worktrees().isScanningWorktrees(); }));
    harness.model().worktrees().checkPullRequests();
    // gh may be missing, signed out or find no remote: each is an answer.
    ASSERT_TRUE(harness.deliverUntil([&] { return !harness.model().worktrees().isCheckingPullRequests(); }));
  };
  scanAndLookUp();
  ASSERT_TRUE(harness.model().worktrees().worktrees().has_value());
  // Every kind of answer is stored as an entry, so the count is 1 whether or not gh could help.
  ASSERT_EQ(harness.model().worktrees().pullRequests().size(), 1u);
  EXPECT_EQ(harness.model().worktrees().pullRequests().begin()->first, worktreeFolder);

  // After this the next scan reports no branch for the folder, so the pass skips it and stores an
  // empty map.
  git(worktreeFolder, {"checkout", "-q", "--detach"});
  scanAndLookUp();
  EXPECT_TRUE(harness.model().worktrees().pullRequests().empty())
      << "a detached head is not looked up, and its old entry goes";
}

}  // namespace
}  // namespace lanternwick
