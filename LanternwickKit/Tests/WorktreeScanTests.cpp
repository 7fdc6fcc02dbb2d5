/*
 * Runs worktree scans against real git repositories built under the fixture's `root`, and checks
 * the ordering, other-disk and home rules on plain values. The fixture tests share one shape: make
 * repositories, worktrees and hand-edited records, scan with `root` as the home folder so that "~"
 * stays inside it, then compare with exact paths. A scan is either given its repositories and
 * agent folders or, without arguments, finds both itself from the settings and the pack. Tests
 * that run git first assert that a git binary was found.
 */
#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "LanternwickKit/Tests/Support/GitFixture.hpp"
#include "RuleEngine/Tests/Support/PackBuilding.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Parsed on first use and kept until the process ends, so the returned reference stays valid for
// every overview and scanner made from it. The single leftover rule, of kind "worktrees", is what
// lets a scan without arguments find the folders directly inside ~/.claude/worktrees.
const RulePack& testPack() {
  static const RulePack pack = packFromJSON("[]", R"([{"id":"claude-code","name":"Claude Code","hookEvents":[],
      "configFiles":[],"leftovers":[{"id":"wt","path":"~/.claude/worktrees/*","kind":"worktrees","scope":"global"}]}])");
  return pack;
}

class WorktreeScanTests : public GitFixture {
 protected:
  // Built right after the GitFixture base, so `root` has to be set by the fixture's constructor;
  // SetUp would run too late for it. The watched ~/code matters only to a scan without arguments.
  WorktreeOverview overview{testPack(), root, AppSettings{.watchedFolders = {"~/code"}}};
};

TEST_F(WorktreeScanTests, ListsAgentAndGitWorktreesOnceAndStaleRecordsApart) {
  ASSERT_TRUE(service.gitPath());
  const std::string repository = makeRepository("shop");
  const std::string agent = root + "/.claude/worktrees/fix-login";
  const std::string plain = root + "/elsewhere/plain";
  const std::string locked = root + "/elsewhere/locked";
  const std::string gone = root + "/elsewhere/gone";
  git(repository, {"worktree", "add", "-q", "-b", "fix-login", agent});
  git(repository, {"worktree", "add", "-q", "-b", "plain", plain});
  git(repository, {"worktree", "add", "-q", "-b", "locked", locked});
  // A locked worktree whose folder exists must still be listed like the others, not set apart as
  // stale.
  git(repository, {"worktree", "lock", locked});
  git(repository, {"worktree", "add", "-q", "-b", "gone", gone});
  // Deleting the folder behind git's back leaves its record in the repository, which is what makes
  // it a stale record and not a worktree.
  fs::remove_all(gone);
  // The agent's folder is reached through a link; git lists its real path.
  fs::create_symlink(root + "/.claude", root + "/agents");
  const std::string linkedAgent = root + "/agents/worktrees/fix-login";
  fs::create_directories(root + "/scratch");

  // The agent's folder is given twice, through the link and by its real path, and git lists it a
  // third time. One entry must remain, under the spelling given first. "mystery" isn't in the
  // pack, so its id also has to serve as its name.
  WorktreeScan scan = overview.scan(
      {repository}, {{linkedAgent, "claude-code"}, {agent, "claude-code"}, {root + "/scratch", "mystery"}});

  std::vector<std::tuple<std::string, std::string, std::string, bool>> listed;
  for (const WorktreeInfo& info : scan.worktrees) {
    listed.emplace_back(info.path, info.toolID, info.toolName, info.isAgentWorktree());
  }
  // Sorted by path here so that this comparison doesn't depend on the scan's order, which the end
  // of the test checks on the unsorted `scan.worktrees`.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (decltype(listed){{linkedAgent, "claude-code", "Claude Code", true},
                                      {locked, "git", "Git", false},
                                      {plain, "git", "Git", false},
                                      {root + "/scratch", "mystery", "mystery", true}}));
  ASSERT_EQ(scan.staleRecords.size(), 1u);
  EXPECT_EQ(scan.staleRecords[0].path, gone);
  EXPECT_EQ(scan.staleRecords[0].repo, repository);
  EXPECT_EQ(scan.staleRecords[0].branch, "gone");
  EXPECT_FALSE(scan.staleRecords[0].reason.empty());
  EXPECT_EQ(scan.staleRecords[0].repoName(), "shop");
  // The id joins repository and path, so the same path recorded by two repositories gives two ids.
  EXPECT_EQ(scan.staleRecords[0].id(), repository + "\n" + gone);

  // The whole scan finds the agent's folder itself, once.
  const WorktreeOverview whole(testPack(), root, AppSettings{.watchedFolders = {"~/elsewhere", "~/shop"}});
  WorktreeScan found = whole.scan();
  // The three are fix-login, plain and locked. The scratch folder drops out because no repository
  // lists it and it doesn't match the pack's rule; gone is again only a stale record.
  EXPECT_EQ(found.worktrees.size(), 3u);
  EXPECT_EQ(std::ranges::count_if(found.worktrees, [](const WorktreeInfo& w) { return w.isAgentWorktree(); }), 1);
  EXPECT_EQ(found.staleRecords, scan.staleRecords);

  // Shop's worktrees first, the folder outside any repository last.
  EXPECT_EQ(scan.worktrees.back().path, root + "/scratch");
  EXPECT_EQ(scan.worktrees.back().repoName(), "Unknown repo");
  EXPECT_FALSE(scan.worktrees.back().base);
  // Written as index + 1 < size because size() - 1 would wrap around on an empty list. The last
  // entry, scratch, was checked above; the rest were branched off main without further commits,
  // hence 0 ahead.
  for (std::size_t index = 0; index + 1 < scan.worktrees.size(); ++index) {
    EXPECT_EQ(scan.worktrees[index].repoName(), "shop");
    EXPECT_EQ(scan.worktrees[index].base, "main");
    EXPECT_EQ(scan.worktrees[index].ahead, 0);
  }
}

// A folder whose record its repository pruned names that repository, which
// is there; one whose repository is gone names none.
TEST_F(WorktreeScanTests, AFolderItsRepositoryNoLongerListsNamesThatRepository) {
  ASSERT_TRUE(service.gitPath());
  const std::string repository = makeRepository("shop");
  const std::string unlisted = root + "/.claude/worktrees/unlisted";
  const std::string broken = root + "/.claude/worktrees/broken";
  git(repository, {"worktree", "add", "-q", "--detach", unlisted, "main"});
  // Removes the repository's own record but leaves the worktree's .git file, which still points
  // into a repository that exists.
  fs::remove_all(repository + "/.git/worktrees/unlisted");
  writeFile(broken + "/.git", "gitdir: " + root + "/gone/.git/worktrees/broken\n");

  // No repositories are passed, so the name in `unlistedIn` can only come from following each
  // folder's own .git file.
  const WorktreeScan scan = overview.scan({}, {{unlisted, "claude-code"}, {broken, "claude-code"}});

  std::map<std::string, std::pair<bool, std::optional<std::string>>> read;
  // Both folders read as broken; only `unlistedIn` tells the pruned record from the vanished
  // repository. Keying by path keeps the check free of the scan's order.
  for (const WorktreeInfo& info : scan.worktrees) read[info.path] = {info.status.isBroken, info.unlistedIn};
  EXPECT_EQ(read, (decltype(read){{broken, {true, std::nullopt}}, {unlisted, {true, repository}}}));
}

// The other way round from the agent's folder reached through a link: git's
// record names the worktree through a link, the agent's record by its real
// path; it is the agent's worktree, once.
TEST_F(WorktreeScanTests, AWorktreeGitListsThroughALinkIsTheRecordOfItsRealPath) {
  ASSERT_TRUE(service.gitPath());
  const std::string repository = makeRepository("shop");
  const std::string agent = root + "/.claude/worktrees/fix-login";
  git(repository, {"worktree", "add", "-q", "-b", "fix-login", agent});
  fs::create_symlink(root + "/.claude", root + "/agents");
  const std::string linked = root + "/agents/worktrees/fix-login";
  // Where git keeps the worktree's path: as if it had been added through the link.
  writeFile(repository + "/.git/worktrees/fix-login/gitdir", linked + "/.git\n");
  // Checks the setup itself: unless git really reports the linked path, the scan below would pass
  // without meeting the link at all. Git lists the repository's main worktree first.
  std::vector<std::string> listedByGit;
  for (const GitService::ListedWorktree& worktree : service.worktreeList(repository)) {
    listedByGit.push_back(worktree.path);
  }
  ASSERT_EQ(listedByGit, (std::vector<std::string>{repository, linked}));

  const WorktreeScan scan = overview.scan({repository}, {{agent, "claude-code"}});
  ASSERT_EQ(scan.worktrees.size(), 1u);
  // The agent's spelling of the path wins over git's, and the linked path must not turn up as a
  // stale record either.
  EXPECT_EQ(scan.worktrees[0].path, agent);
  EXPECT_EQ(scan.worktrees[0].toolID, "claude-code");
  EXPECT_TRUE(scan.staleRecords.empty());
}

TEST_F(WorktreeScanTests, CountsAgainstMasterWhenThereIsNoMainAndNothingWithoutABase) {
  ASSERT_TRUE(service.gitPath());
  const std::string repository = root + "/api";
  fs::create_directories(repository);
  // The first branch is named explicitly, so the result doesn't hang on the machine's
  // init.defaultBranch setting.
  git(repository, {"init", "-q", "-b", "master"});
  commit(repository, "README", "hello\n");
  const std::string worktree = root + "/wt/api-feature";
  git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
  // Five commits on feature and three on master after the fork give 5 ahead and 3 behind. The
  // counts differ so that swapping the two directions would fail.
  for (int index = 0; index < 5; ++index) commit(worktree, "f" + std::to_string(index), "x\n");
  for (int index = 0; index < 3; ++index) commit(repository, "m" + std::to_string(index), "x\n");

  const std::string other = root + "/bare-names";
  fs::create_directories(other);
  // The only branches here are work and feature, so there is neither a main nor a master to count
  // against.
  git(other, {"init", "-q", "-b", "work"});
  commit(other, "README", "hello\n");
  const std::string otherWorktree = root + "/wt/other";
  git(other, {"worktree", "add", "-q", "-b", "feature", otherWorktree});

  // The repositories come from the watched folders, as the check finds them.
  const WorktreeOverview watching(testPack(), root + "/", AppSettings{.watchedFolders = {"~"}});
  // Linked worktrees count as project roots too. The home was given with a trailing slash, yet the
  // paths must come out with single slashes to match.
  EXPECT_EQ(watching.projectRoots(), (std::vector<std::string>{repository, other, worktree, otherWorktree}));
  WorktreeScan scan = watching.scan(watching.projectRoots(), {});
  // Four roots are scanned but only two entries may come back: a worktree and its repository lead
  // to the same git list, and the main checkouts aren't listed.
  ASSERT_EQ(scan.worktrees.size(), 2u);
  const WorktreeInfo& measured = scan.worktrees[0];
  EXPECT_EQ(measured.path, worktree);
  EXPECT_EQ(measured.base, "master");
  EXPECT_EQ(measured.behind, 3);
  EXPECT_EQ(measured.ahead, 5);
  EXPECT_EQ(scan.worktrees[1].path, otherWorktree);
  EXPECT_FALSE(scan.worktrees[1].base);
  EXPECT_FALSE(scan.worktrees[1].ahead);
  EXPECT_FALSE(scan.worktrees[1].behind);
}

// The worktrees screen sends its merged, clean worktrees to Disk: Disk lists
// every worktree the screen lists, one made by hand beside the repository
// too, and reads each as the screen does.
TEST_F(WorktreeScanTests, DiskListsEveryWorktreeTheScreenListsAndReadsItAlike) {
  ASSERT_TRUE(service.gitPath());
  const std::string repository = makeRepository("code/api-server");
  const std::string agent = root + "/.claude/worktrees/fix-login";
  const std::string hotfix = root + "/code/api-server-hotfix";
  const std::string feature = root + "/elsewhere/feature";
  git(repository, {"worktree", "add", "-q", "-b", "fix-login", agent});
  git(repository, {"worktree", "add", "-q", "-b", "hotfix", hotfix});
  git(repository, {"worktree", "add", "-q", "-b", "feature", feature});
  // A commit of its own makes feature unmerged, while fix-login and hotfix still stand at main and
  // so count as merged.
  commit(feature, "feature.txt", "new\n");

  const WorktreeScan scan = overview.scan();
  SizeCache sizes(std::nullopt);
  EmptyProcessTable table;
  // Uses the same pack, home and settings as the overview, so a difference between the two results
  // comes from the scanners and not from their input.
  const DiskScanner scanner(testPack(), sizes, table, {.home = root, .settings = overview.settings()});
  const DiskReport report = scanner.scan();

  std::map<std::string, bool> screenMerged;
  for (const WorktreeInfo& info : scan.worktrees) {
    screenMerged[info.path] = info.status.isMerged && info.status.changedFiles <= 0;
  }
  std::map<std::string, bool> diskMerged;
  for (const DiskItem& item : report.items) {
    if (item.category != DiskCategory::worktrees) continue;
    // "worktree:" is nine characters, which substr(9) below cuts off to leave the path used as key
    // on the screen's side.
    ASSERT_TRUE(item.id.starts_with("worktree:")) << item.id;
    // Disk's verdict is read from its note, so this comparison depends on the exact wording.
    diskMerged[item.id.substr(9)] = std::ranges::find(item.notes, "Clean and already merged.") != item.notes.end();
  }
  EXPECT_EQ(screenMerged, (std::map<std::string, bool>{{agent, true}, {feature, false}, {hotfix, true}}));
  EXPECT_EQ(diskMerged, screenMerged);
  // Goes over every item, not only worktrees: anything else in the report would have to be
  // unticked and belong to "git" as well.
  for (const DiskItem& item : report.items) {
    SCOPED_TRACE(item.id);
    // Only what an agent left is ticked for the user.
    EXPECT_EQ(item.selectedByDefault, item.id == "worktree:" + agent);
    EXPECT_EQ(item.toolID, item.id == "worktree:" + agent ? "claude-code" : "git");
  }
  const auto byHand = std::ranges::find(report.items, "worktree:" + hotfix, &DiskItem::id);
  // Stops the test before `byHand` is dereferenced when nothing was found.
  ASSERT_NE(byHand, report.items.end());
  EXPECT_EQ(byHand->notes.front(), "Git worktree on hotfix");
}

TEST_F(WorktreeScanTests, CarriesTheMountTableItRead) {
  // The inner braces on the next line close the stream, so the text is on disk before the scan
  // reads it.
  const std::string table = "UUID=3 /srv/backup ext4 noauto,user 0 0\n";
  { std::ofstream(root + "/fstab") << table; }
  struct Case {
    std::string name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"read", root + "/fstab", table},
      {"missing", root + "/no-fstab", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorktreeOverview scanner{testPack(), root, AppSettings()};
    scanner.fstabPath = c.path;
    // A missing table gives empty text, not a failed scan.
    EXPECT_EQ(scanner.scan({}, {}).fstab, c.expected);
  }
}

// Expects "item2" before "item10" and "api" beside "Api", so digits compare as numbers and case is
// ignored. Within /r/api the order is newest, older, then undated. Api-upper has a date yet
// follows the undated api-none, because /x/Api is another repository and the two aren't mixed.
// "lost" sorts as "Unknown repo", between item10 and web, and not simply last.
TEST(WorktreeOrderTests, RepositoryNamesAsAFileBrowserThenNewestFirst) {
  const auto at = std::chrono::system_clock::time_point{} + 1'700'000'000s;
  auto worktree = [](std::string path, std::optional<std::string> repo, std::optional<Date> lastActivity) {
    WorktreeInfo info;
    info.path = std::move(path);
    info.status.repo = std::move(repo);
    info.status.lastActivity = lastActivity;
    return info;
  };
  std::vector<WorktreeInfo> worktrees{
      worktree("web-1", "/r/web", at),          worktree("api-old", "/r/api", at),
      worktree("item10", "/r/item10", at),      worktree("api-none", "/r/api", std::nullopt),
      worktree("api-new", "/r/api", at + 1h),   worktree("item2", "/r/item2", at),
      worktree("Api-upper", "/x/Api", at - 1h), worktree("lost", std::nullopt, at),
  };
  sortWorktrees(worktrees);
  std::vector<std::string> paths;
  for (const WorktreeInfo& info : worktrees) paths.push_back(info.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"api-new", "api-old", "api-none", "Api-upper", "item2", "item10", "lost",
                                             "web-1"}));
}

// Paths under /media, /run/media and /mnt count whatever the table says; elsewhere a mount point
// counts when its options hold noauto or nofail. Matching goes by whole path components, so
// /srv/backup covers /srv/backup/wt but not /srv/backup-2/wt, and /mediax isn't /media. In fstab a
// space is written \040, so that entry has to match "/data/my disk". The swap line has nofail but
// no mount point.
TEST(WorktreeOrderTests, AnotherDiskIsWhereDisksComeAndGo) {
  const std::string fstab =
      "# /etc/fstab\n"
      "UUID=1 /               ext4 errors=remount-ro 0 1\n"
      "UUID=2 /home           ext4 defaults          0 2\n"
      "UUID=3 /srv/backup     ext4 noauto,user       0 0\n"
      "UUID=4 /data/my\\040disk ext4 rw,nofail       0 0\n"
      "UUID=5 /srv/fixed      ext4 defaults          0 0\n"
      "UUID=6 none            swap sw,nofail         0 0\n";
  struct Case {
    std::string path;
    bool other;
  };
  const Case cases[] = {
      {"/media/me/usb/repo-wt", true}, {"/run/media/me/usb/x", true}, {"/mnt/work/x", true},
      {"/home/me/Volumes/y", false},   {"/srv/backup", true},         {"/srv/backup/wt", true},
      {"/srv/backup-2/wt", false},     {"/data/my disk/wt", true},    {"/srv/fixed/wt", false},
      {"/Volumes/Work/x", false},      {"/mediax/y", false},          {"/opt/x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isOnAnotherDisk(c.path, fstab), c.other);
  }
  // With an empty table only the path itself can decide.
  EXPECT_FALSE(isOnAnotherDisk("/home/me/x", ""));
  EXPECT_TRUE((StaleWorktree{"/media/me/usb/wt", "/r", std::nullopt, "gone"}.isOnOtherDisk()));
}

// Stripping the slash from "/" would leave an empty home, so the root is kept whole.
TEST(WorktreeOrderTests, HomeLosesOneTrailingSlashButStaysRoot) {
  const std::pair<std::string, std::string> cases[] = {{"/", "/"}, {"/home/me/", "/home/me"}, {"/home/me", "/home/me"}};
  for (const auto& [given, kept] : cases) EXPECT_EQ(WorktreeOverview(testPack(), given, AppSettings()).home(), kept);
}

}  // namespace
}  // namespace lanternwick
