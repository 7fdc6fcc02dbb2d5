#include "LanternwickKit/Disk/CleanupService.hpp"
#include "LanternwickKit/Disk/RecentlyCleaned.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"
#include "LanternwickKit/Tests/Support/CurrentFolder.hpp"
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

namespace lanternwick {
namespace {

using namespace std::chrono_literals;
using Outcome = CleanupResult::Outcome;
using Clock = std::chrono::system_clock;

bool exists(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Sets a file's modification time `age` into the past.
void makeOld(const std::string& path, std::chrono::seconds age) {
  const auto seconds = Clock::to_time_t(Clock::now() - age);
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void writeScript(const std::string& path, const std::string& body) {
  writeTestFile(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

DiskItem item(const std::string& id, Removal removal, DiskItem::Safety safety = DiskItem::Safety::safe) {
  DiskItem made = DiskItem::make(id, DiskCategory::buildOutput, "Title " + id, "Subtitle " + id, 1000, std::nullopt,
                                 safety, true, {}, std::move(removal), std::nullopt, std::nullopt);
  made.scannedAt = Clock::now();
  return made;
}

ProcessRecord process(int pid, std::string name, std::optional<std::string> cwd = std::nullopt,
                      std::vector<std::string> arguments = {}) {
  ProcessRecord record;
  record.pid = pid;
  record.uid = ::geteuid();
  record.name = std::move(name);
  record.cwd = std::move(cwd);
  record.arguments = std::move(arguments);
  return record;
}

// What the cleanup records of a path it moved to `trashed`, where it lies now.
TrashedPath movedTo(std::string original, const std::string& trashed,
                    std::optional<std::string> repository = std::nullopt,
                    std::optional<std::string> branch = std::nullopt) {
  return {std::move(original), trashed, std::move(repository), std::move(branch), TrashedIdentity::of(trashed)};
}

// Fails every move, as a Trash that refuses would.
class RefusingTrash final : public Trasher {
 public:
  bool noTrash = false;
  std::expected<std::optional<std::string>, TrashError> trash(const std::string& path) const override {
    if (noTrash) return std::unexpected(TrashError{"no trash", true});
    return std::unexpected(TrashError{"Couldn't move " + path + " to the Trash: Permission denied.", false});
  }
};

// A temporary home with the real Trash in it, stub programs in "<home>/bin"
// and a process table the test fills.
struct Fixture {
  TemporaryHome home;
  ScopedVariable dataHome{"XDG_DATA_HOME", home / "data"};
  ScopedVariable shell{"SHELL", home / "no-shell"};
  ScopedVariable path{"PATH", "relbin:" + (home / "bin") + ":/usr/bin:/bin"};
  std::string work = home / "work";
  std::string trash = home / "data/Trash";
  SystemFacts facts{home.path()};
  FakeProcessTable table{{}, ::geteuid()};
  SystemTrash systemTrash;
  std::shared_ptr<ActionLog> log = std::make_shared<ActionLog>(home / "state/actions.jsonl");
  CleanupService service{systemTrash, table, facts, options()};

  Fixture() { std::filesystem::create_directories(work); }

  CleanupService::Options options() {
    return {.protection = Protection(std::nullopt, std::vector<std::string>{".env", "*.pem"}, home.path()),
            .log = log,
            .commandDirectory = home / "cache/run"};
  }

  std::string folder(const std::string& relative) {
    std::filesystem::create_directories(work + "/" + relative);
    return work + "/" + relative;
  }
  std::string oldFile(const std::string& relative) {
    writeTestFile(work + "/" + relative, relative);
    makeOld(work + "/" + relative, 2h);
    return work + "/" + relative;
  }

  CleanupResult cleanOne(const DiskItem& item, const std::set<std::string>& confirmed = {}) {
    return service.clean({item}, confirmed, nullptr, nullptr, [] { return false; }).at(0);
  }
};

TEST(CleanupServiceTests, AStopBeforeTheFirstItemTouchesNothing) {
  Fixture f;
  EXPECT_TRUE(f.service
                  .clean(
                      {}, {}, [](auto, auto&) { FAIL(); }, [](auto, auto&) { FAIL(); }, [] { return true; })
                  .empty());
  const std::vector<DiskItem> items = {item("a", Removal::trash({f.folder("a")})),
                                       item("b", Removal::trash({f.folder("b")}))};
  int starts = 0;
  std::vector<std::size_t> reported;
  auto results = f.service.clean(
      items, {}, [&](std::size_t, const DiskItem&) { ++starts; },
      [&](std::size_t index, const CleanupResult&) { reported.push_back(index); }, [] { return true; });
  ASSERT_EQ(results.size(), 2u);
  for (const auto& result : results) {
    EXPECT_EQ(result.outcome, Outcome::skipped(std::string(CleanupService::notStartedMessage)));
    EXPECT_TRUE(result.moved.empty());
  }
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(exists(f.work + "/a") && exists(f.work + "/b"));
  EXPECT_FALSE(exists(f.log->path()));
}

TEST(CleanupServiceTests, ChecksRefuseInOrderRightBeforeTheMove) {
  struct Case {
    std::string name;
    std::function<DiskItem(Fixture&)> make;
    std::vector<ProcessRecord> processes;
    std::set<std::string> confirmed;
    std::function<Outcome(Fixture&)> expected;
  };
  auto appItem = [](Fixture& f) {
    return item("app", Removal::trash({f.folder("p/app")}));
  };
  const std::vector<Case> cases = {
      {"blocked before risky",
       [](Fixture& f) {
         DiskItem made = item("x", Removal::trash({f.folder("x")}), DiskItem::Safety::risky);
         made.blockedReason = "It is in use.";
         return made;
       },
       {},
       {},
       [](Fixture&) {
         return Outcome::skipped("It is in use.");
       }},
      {"risky and unconfirmed",
       [](Fixture& f) { return item("x", Removal::trash({f.folder("x")}), DiskItem::Safety::risky); },
       {},
       {},
       [](Fixture&) {
         return Outcome::skipped("Needs your explicit confirmation");
       }},
      {"risky and confirmed",
       [](Fixture& f) { return item("x", Removal::trash({f.folder("x")}), DiskItem::Safety::risky); },
       {},
       {"x"},
       [](Fixture&) {
         return Outcome::done();
       }},
      {"the home folder",
       [](Fixture& f) {
         return item("home", Removal::trash({f.work, f.home.path()}));
       },
       {},
       {},
       [](Fixture& f) {
         return Outcome::skipped(*f.service.options().protection.reason(f.home.path()));
       }},
      {"a process works inside",
       appItem,
       {process(10, "vite", "WORK/p/app/src")},
       {},
       [](Fixture& f) {
         return Outcome::skipped("A running process started working in " + f.work + "/p/app");
       }},
      {"a process works beside",
       appItem,
       {process(10, "vite", "WORK/p/app-old")},
       {},
       [](Fixture&) {
         return Outcome::done();
       }},
      {"a blocking program",
       [appItem](Fixture& f) {
         DiskItem made = appItem(f);
         made.blockingProcesses = {"npm", "Visual Studio Code Helper"};
         return made;
       },
       // Linux keeps 15 bytes of a name: the first argument tells the rest.
       {process(11, "Visual Studio C", std::nullopt, {"/opt/code/Visual Studio Code Helper", "--type"})},
       {},
       [](Fixture&) {
         return Outcome::skipped("Visual Studio Code Helper is running. Quit it first, then clean up again.");
       }},
      {"a blocking program with a note",
       [appItem](Fixture& f) {
         DiskItem made = appItem(f);
         made.blockingProcesses = {"npm"};
         made.busyNote = "npm is installing.";
         return made;
       },
       {process(12, "npm")},
       {},
       [](Fixture&) {
         return Outcome::skipped("npm is installing.");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    for (ProcessRecord record : c.processes) {
      if (record.cwd) record.cwd->replace(0, 4, f.work);
      f.table.records.push_back(record);
    }
    const DiskItem made = c.make(f);
    auto result = f.cleanOne(made, c.confirmed);
    EXPECT_EQ(result.outcome, c.expected(f));
    const bool moved = c.expected(f) == Outcome::done();
    EXPECT_EQ(result.moved.size(), moved ? 1u : 0u);
    const std::string path = std::get<Removal::Trash>(made.removal.kind).paths.front();
    EXPECT_EQ(exists(path), !moved);
  }
}

TEST(CleanupServiceTests, FilesChangedSinceTheScanStayWithTheirCompanionFolders) {
  Fixture f;
  const std::string transcript = f.oldFile("t/abc.jsonl");
  makeOld(transcript, 10min);
  const std::string companion = f.folder("t/abc");
  const std::string third = f.oldFile("t/other.jsonl");
  DiskItem made = item("t", Removal::trash({transcript, companion}));
  made.scannedAt = Clock::now() - 5min;  // the file changed after the scan
  EXPECT_EQ(f.cleanOne(made).outcome, Outcome::skipped("It changed since the scan, so it was left alone."));

  made.removal = Removal::trash({transcript, companion, third});
  auto result = f.cleanOne(made);
  EXPECT_EQ(result.outcome, Outcome::partly("1 file changed since the scan, so it was left alone."));
  ASSERT_EQ(result.moved.size(), 1u);
  EXPECT_EQ(result.moved[0].original, third);
  EXPECT_TRUE(exists(transcript) && exists(companion));

  // The threshold is the earlier of the scan and an hour ago.
  const auto scan = Clock::now() - 10min;
  struct Case {
    std::chrono::seconds age;
    std::size_t changed;
  };
  for (const Case& c : {Case{30min, 1}, Case{70min, 0}, Case{90min, 0}, Case{59min, 1}}) {
    SCOPED_TRACE(c.age.count());
    const std::string file = f.oldFile("age.json");
    makeOld(file, c.age);
    EXPECT_EQ(
        CleanupService::recentlyChanged({file, f.work + "/age", f.work + "/missing"}, scan, Clock::now()).changedFiles,
        c.changed);
  }
  // Changed after a scan three hours ago, though more than an hour ago.
  makeOld(f.oldFile("late.json"), 2h);
  EXPECT_EQ(CleanupService::recentlyChanged({f.work + "/late.json"}, Clock::now() - 3h, Clock::now()).changedFiles, 1u);
}

TEST(CleanupServiceTests, FailedMovesAreJoinedAndVanishedPathsFreeNothing) {
  Fixture f;
  RefusingTrash refusing;
  CleanupService service(refusing, f.table, f.facts, {.protection = f.service.options().protection});
  const DiskItem two = item("two", Removal::trash({f.folder("a"), f.oldFile("b.log"), f.work + "/gone"}));
  auto result = service.clean({two}, {}, nullptr, nullptr, nullptr).at(0);
  EXPECT_EQ(result.outcome,
            Outcome::failed("a: Couldn't move " + f.work + "/a to the Trash: Permission denied.; " +
                            "b.log: Couldn't move " + f.work + "/b.log to the Trash: Permission denied."));
  refusing.noTrash = true;
  EXPECT_EQ(service.clean({item("one", Removal::trash({f.work + "/a"}))}, {}, nullptr, nullptr, nullptr)[0].outcome,
            Outcome::failed("a: there's no Trash on that drive, so it was left alone."));

  // Everything gone since the scan: done, but nothing to credit.
  ::symlink((f.work + "/nowhere").c_str(), (f.work + "/dangling").c_str());
  auto vanished = f.cleanOne(item("v", Removal::trash({f.work + "/gone", f.work + "/dangling"})));
  EXPECT_EQ(vanished.outcome, Outcome::done());
  EXPECT_TRUE(vanished.moved.empty());
  EXPECT_FALSE(vanished.freedSpace());
  EXPECT_TRUE(exists(f.work + "/dangling"));
}

TEST(CleanupServiceTests, AParentSwappedForALinkMovesNothing) {
  Fixture f;
  const std::string modules = f.folder("proj/node_modules");
  DiskItem made = item("proj", Removal::trash({modules}));
  std::filesystem::rename(f.work + "/proj", f.work + "/elsewhere");
  std::filesystem::create_directory_symlink(f.work + "/elsewhere", f.work + "/proj");
  auto result = f.cleanOne(made);
  EXPECT_EQ(result.outcome, Outcome::failed("node_modules: a folder above it is a link now, so it was left alone."));
  EXPECT_TRUE(result.moved.empty());
  EXPECT_TRUE(exists(f.work + "/elsewhere/node_modules"));
  EXPECT_TRUE(SystemTrash::entries(f.trash).empty());
}

TEST(CleanupServiceTests, TheLogLineQuotesTheOutcomeAsJSON) {
  Fixture f;
  DiskItem blocked = item("q", Removal::trash({f.folder("q")}));
  blocked.blockedReason = "Say \"no\" \\ twice\nplease";
  f.service.clean({blocked, item("d", Removal::trash({f.folder("d")}))}, {}, nullptr, nullptr, nullptr);
  auto lines = f.log->read();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].action, "cleanup-buildOutput");
  EXPECT_EQ(lines[0].target, "Title q");
  EXPECT_EQ(lines[0].detail, "Subtitle q");
  EXPECT_EQ(lines[0].outcome, R"(skipped("Say \"no\" \\ twice\u000aplease"))");
  EXPECT_EQ(lines[1].outcome, "done");
}

// Runs git with a fixed identity; a failing expectation when it fails.
void git(const std::string& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-c", "user.name=Test", "-c", "user.email=t@example.com", "-C", folder});
  auto output = ProcessRunner::run("/usr/bin/git", arguments, std::nullopt, std::nullopt, 30);
  ASSERT_TRUE(output && output->status == 0) << (output ? output->standardError : "git did not run");
}

TEST(CleanupServiceTests, WorktreesGoWithGitOrToTheTrash) {
  if (::access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is not installed";
  Fixture f;
  const std::string repo = f.folder("repo");
  git(repo, {"init", "-q", "-b", "main"});
  writeTestFile(repo + "/.gitignore", ".env\n");
  writeTestFile(repo + "/readme.md", "hi\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "first"});
  for (const std::string name : {"clean", "secret", "dirty", "gone", "changed"}) {
    git(repo, {"worktree", "add", "-q", "-b", name, f.work + "/" + name});
  }
  writeTestFile(f.work + "/secret/.env", "TOKEN=x\n");
  writeTestFile(f.work + "/dirty/readme.md", "changed\n");
  writeTestFile(f.work + "/changed/readme.md", "changed\n");
  std::filesystem::remove_all(f.work + "/gone");

  struct Case {
    std::string name;
    bool withGit;
    Outcome outcome;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"clean", true, Outcome::done(), false},
      {"secret", true, Outcome::done(), true},
      {"dirty", true, Outcome::skipped("It has uncommitted changes now. Scan again to review it."), false},
      {"gone", true, Outcome::done(), false},
      {"changed", false, Outcome::done(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = f.work + "/" + c.name;
    auto result =
        f.cleanOne(item(c.name, c.withGit ? Removal::gitWorktree(path, repo) : Removal::trashWorktree(path, repo)));
    EXPECT_EQ(result.outcome, c.outcome);
    const std::vector<TrashedPath> moved =
        c.moved ? std::vector<TrashedPath>{movedTo(path, f.trash + "/files/" + c.name, repo, c.name)}
                : std::vector<TrashedPath>{};
    EXPECT_EQ(result.moved, moved);
    EXPECT_EQ(exists(path), c.name == "dirty");
  }
  auto listed = ProcessRunner::run("/usr/bin/git", {"-C", repo, "worktree", "list", "--porcelain"}, std::nullopt,
                                   std::nullopt, 30);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->standardOutput.find(f.work + "/gone"), std::string::npos);
  EXPECT_EQ(listed->standardOutput.find(f.work + "/secret"), std::string::npos);

  f.table.records.push_back(process(5, "claude", f.work + "/dirty/src"));
  EXPECT_EQ(f.cleanOne(item("dirty", Removal::trashWorktree(f.work + "/dirty", repo))).outcome,
            Outcome::skipped("A running process started working in it"));
}

TEST(CleanupServiceTests, AWorktreeWhoseRecordTheCleanupDroppedComesBackAsAPlainFolder) {
  if (::access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is not installed";
  Fixture f;
  ScopedVariable runtime{"XDG_RUNTIME_DIR", f.home / "runtime"};
  ScopedVariable bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  ::mkdir((f.home / "runtime").c_str(), 0700);
  const std::string repo = f.folder("repo");
  git(repo, {"init", "-q", "-b", "main"});
  writeTestFile(repo + "/readme.md", "hi\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "first"});
  struct Case {
    std::string name;
    bool recordTakenMeanwhile;  // a new worktree of the same name got the record's name
  };
  for (const Case& c : {Case{"forgotten", false}, Case{"renamed", true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = f.work + "/" + c.name;
    git(repo, {"worktree", "add", "-q", "-b", c.name, path});
    writeTestFile(path + "/readme.md", "changed\n");
    const auto result = f.cleanOne(item(c.name, Removal::trashWorktree(path, repo)));
    ASSERT_EQ(result.outcome, Outcome::done());
    RecentlyCleaned recent(f.home / "state/recently-cleaned.json");
    recent.record({result}, false, Clock::now());
    const std::string other = f.folder("other") + "/" + c.name;
    if (c.recordTakenMeanwhile) git(repo, {"worktree", "add", "-q", "--detach", other});

    EXPECT_EQ(recent.putBack(recent.entries().front().id, Clock::now()), RecentlyCleaned::PutBackOutcome{});
    EXPECT_EQ(readFile(path + "/readme.md").value_or(""), "changed\n");
    EXPECT_FALSE(exists(path + "/.git"));
    EXPECT_EQ(readFile(path + "/" + std::string(RecentlyCleaned::plainWorktreeNote)).value_or(""),
              "This folder was a git worktree of " + repo + " on the branch " + c.name +
                  ". The cleanup that moved it to the Trash dropped git's record of it, so it was put back as a "
                  "plain folder; its files are as they were.\n");
    git(repo, {"show-ref", "-q", "--verify", "refs/heads/" + c.name});
    if (c.recordTakenMeanwhile) {
      EXPECT_TRUE(GitService::mainRepository(other));
    }
  }
}

TEST(CleanupServiceTests, APlaceInTheTrashThatHoldsSomethingElseNowIsNotTheCleanedItem) {
  Fixture f;
  ScopedVariable runtime{"XDG_RUNTIME_DIR", f.home / "runtime"};
  ScopedVariable bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  ::mkdir((f.home / "runtime").c_str(), 0700);
  struct Case {
    std::string name;
    // Done to the cleaned file's place in the Trash (`trashed`, from `original`).
    std::function<void(const std::string& original, const std::string& trashed)> meanwhile;
    bool stillThere;
  };
  const Case cases[] = {
      {"left alone", [](const std::string&, const std::string&) {}, true},
      {"emptied, then a new file from the same place trashed into it",
       [](const std::string& original, const std::string& trashed) {
         SystemTrash::Entry old = SystemTrash::entryForTrashedPath(trashed).value();
         ASSERT_EQ(::unlink(trashed.c_str()), 0);
         ASSERT_EQ(::unlink(old.infoPath().c_str()), 0);
         writeTestFile(original, "someone else's");
         ASSERT_EQ(SystemTrash{}.trash(original).value(), trashed);
       },
       false},
      {"taken out and another file put in its place",
       [](const std::string& original, const std::string& trashed) {
         ASSERT_EQ(::rename(trashed.c_str(), (original + ".rescued").c_str()), 0);
         writeTestFile(trashed, "someone else's");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = f.oldFile(c.name + ".log");
    const CleanupResult result = f.cleanOne(item(c.name, Removal::trash({file})));
    ASSERT_EQ(result.outcome, Outcome::done());
    ASSERT_EQ(result.moved.size(), 1u);
    const std::string trashed = result.moved[0].trashed;
    RecentlyCleaned recent(f.home / "state/recently-cleaned.json");
    recent.record({result}, false, Clock::now());
    c.meanwhile(file, trashed);
    const RecentlyCleaned::Entry entry = RecentlyCleaned(f.home / "state/recently-cleaned.json").entries().front();

    EXPECT_EQ(RecentlyCleaned::state(entry),
              c.stillThere ? RecentlyCleaned::State::inTrash : RecentlyCleaned::State::gone);
    const RecentlyCleaned::PutBackOutcome outcome = recent.putBack(entry.id, Clock::now());
    if (c.stillThere) {
      EXPECT_EQ(outcome, RecentlyCleaned::PutBackOutcome{});
      EXPECT_EQ(readFile(file).value_or(""), c.name + ".log");
    } else {
      EXPECT_EQ(outcome, (RecentlyCleaned::PutBackOutcome{RecentlyCleaned::PutBackOutcome::Kind::failed,
                                                          c.name + ".log isn't in the Trash any more."}));
      EXPECT_EQ(readFile(trashed).value_or(""), "someone else's") << "the other file stays in the Trash";
      EXPECT_FALSE(exists(file));
    }
  }
}

TEST(CleanupServiceTests, EnvironmentsGoOnlyWhileTheirLinkPointsAtThem) {
  Fixture f;
  const std::string cache = f.folder("cache");
  auto environment = [&](const std::string& name, const std::string& target) {
    f.folder("cache/envs/" + name);
    std::filesystem::create_directory_symlink(target, cache + "/" + name);
    return CachedEnvironment{cache + "/" + name, cache + "/envs/" + name, {}, {}};
  };
  const CachedEnvironment kept = environment("retargeted", cache + "/envs/other");
  const CachedEnvironment used = environment("used", cache + "/envs/used");
  const CachedEnvironment free = environment("free", "envs/free");  // relative, as tools write them
  f.table.records.push_back(process(7, "python", std::nullopt, {cache + "/envs/used/bin/python"}));

  EXPECT_EQ(f.cleanOne(item("e", Removal::trashEnvironments({kept, used}))).outcome,
            Outcome::skipped("Running tools are using them now"));
  auto result = f.cleanOne(item("e", Removal::trashEnvironments({kept, used, free})));
  EXPECT_EQ(result.outcome, Outcome::done());
  EXPECT_EQ(result.moved, (std::vector<TrashedPath>{movedTo(free.link, f.trash + "/files/free"),
                                                    movedTo(free.folder, f.trash + "/files/free.2")}));
  EXPECT_TRUE(exists(kept.link) && exists(kept.folder) && exists(used.folder));
}

TEST(CleanupServiceTests, CleanCommandsRunInTheirFolderAndWordTheirFailures) {
  Fixture f;
  const std::string bin = f.home / "bin";
  writeScript(bin + "/succeeds", "pwd > \"$HOME/ran\"; printf %s \"$PATH\" >> \"$HOME/ran\"");
  writeScript(bin + "/stdout-only", "printf '  only out \\n\\n'; exit 1");
  writeScript(bin + "/long-error", "printf '  \\n' >&2; printf '%0500d' 0 | tr 0 e >&2; echo never; exit 2");
  writeScript(bin + "/silent", "exit 1");
  writeScript(bin + "/controls", "printf 'bad\\033[2J\\342\\200\\256x\\nFAKE: done' >&2; exit 1");
  writeScript(bin + "/leaks", "echo 'refused token ghp_0123456789abcdefABCDEF0123456789abcd' >&2; exit 1");
  writeScript(f.work + "/relbin/relative", "exit 0");
  ScopedCurrentFolder current(f.work);

  struct Case {
    std::vector<std::string> command;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {{"succeeds", "--all"}, Outcome::done()},
      {{"stdout-only"}, Outcome::failed("only out")},
      {{"long-error"}, Outcome::failed(std::string(300, 'e'))},
      {{"silent"}, Outcome::failed("")},
      {{"controls"}, Outcome::failed("bad\uFFFD[2J\uFFFDx\uFFFDFAKE: done")},
      {{"leaks"}, Outcome::failed("refused token ghp_\u2026")},
      {{"missing-tool"}, Outcome::failed("missing-tool isn't installed")},
      {{bin + "/succeeds"}, Outcome::failed(bin + "/succeeds isn't installed")},
      {{"relative"}, Outcome::failed("relative isn't installed")},
      {{}, Outcome::failed("The command isn't installed")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.empty() ? "empty" : c.command.front());
    auto result = f.cleanOne(item("c", Removal::command(c.command)));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_TRUE(result.moved.empty());
  }
  const std::string run = f.home / "cache/run";
  // PATH without the relative folder, and the usual tool folders after the given ones.
  EXPECT_TRUE(readFile(f.home / "ran").value_or("").starts_with(run + "\n" + bin + ":/usr/bin:/bin:"));
  EXPECT_EQ(readFile(run + "/package.json").value_or(""), R"({ "name": "lanternwick-cleanup", "private": true })");
  EXPECT_EQ(modeOf(run), 0700u);

  // A file of the user's there stays as it is; a link there is never written through.
  writeTestFile(run + "/package.json", "{}");
  EXPECT_EQ(f.cleanOne(item("c", Removal::command({"succeeds"}))).outcome, Outcome::done());
  EXPECT_EQ(readFile(run + "/package.json").value_or(""), "{}");
  ::unlink((run + "/package.json").c_str());
  ::symlink((f.home / "planted.json").c_str(), (run + "/package.json").c_str());
  EXPECT_EQ(f.cleanOne(item("c", Removal::command({"succeeds"}))).outcome, Outcome::done());
  EXPECT_FALSE(exists(f.home / "planted.json"));
}

TEST(CleanupServiceTests, SimulatorChecksComeBeforeTheCommand) {
  Fixture f;
  const std::string bin = f.home / "bin";
  writeScript(bin + "/clean-sims", "touch \"$HOME/sentinel\"");
  writeScript(bin + "/failing-list", "exit 3");
  struct Case {
    std::string name;
    std::vector<std::string> devicesCommand;
  };
  for (const Case& c : {Case{"empty", {}}, Case{"missing", {"no-such-lister"}}, Case{"failing", {"failing-list"}}}) {
    SCOPED_TRACE(c.name);
    DiskItem made = item("sims", Removal::command({"clean-sims"}));
    made.inUseCheck = BootedSimulatorCheck{"com.example.runtime", c.devicesCommand};
    EXPECT_EQ(f.cleanOne(made).outcome, Outcome::skipped("Couldn't check whether a simulator is running"));
    EXPECT_FALSE(exists(f.home / "sentinel"));
  }
}

TEST(CleanupServiceTests, ACommandOverItsTimeIsStoppedWithItsChildren) {
  Fixture f;
  writeScript(f.home / "bin/slow", "sleep 60 & echo $! > \"$HOME/child\"; sleep 60");
  CleanupService::Options options = f.options();
  options.commandTimeLimit = 1;
  const CleanupService service(f.systemTrash, f.table, f.facts, std::move(options));
  EXPECT_EQ(service.clean({item("slow", Removal::command({"slow"}))}, {}, nullptr, nullptr, [] { return false; })
                .at(0)
                .outcome,
            Outcome::failed("slow took more than 10 minutes and was stopped"));
  const std::string child = readFile(f.home / "child").value_or("");
  ASSERT_FALSE(child.empty());
  const std::string proc = "/proc/" + child.substr(0, child.find('\n'));
  // The group is killed a few seconds after the run gave up; a generous wait.
  for (int tries = 0; tries < 200 && exists(proc + "/exe"); ++tries) std::this_thread::sleep_for(100ms);
  std::string state = readFile(proc + "/stat").value_or("");
  EXPECT_TRUE(state.empty() || state.find(") Z") != std::string::npos) << state;
}

TEST(CleanupServiceTests, CleanedItemsAreInTheRealTrashUntilPutBack) {
  Fixture f;
  ScopedVariable runtime{"XDG_RUNTIME_DIR", f.home / "runtime"};
  ScopedVariable bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  ::mkdir((f.home / "runtime").c_str(), 0700);
  const std::string folder = f.folder("app/dist");
  const std::string file = f.oldFile("logs/old session.log");
  auto results = f.service.clean({item("a", Removal::trash({folder})), item("b", Removal::trash({file}))}, {}, nullptr,
                                 nullptr, nullptr);
  RecentlyCleaned recent(f.home / "state/recently-cleaned.json");
  recent.record(results, false, Clock::now());
  ASSERT_EQ(recent.entries().size(), 2u);
  EXPECT_FALSE(exists(folder) || exists(file));

  auto list = [&](const std::string& script) {
    return ProcessRunner::run("/bin/sh", {"-c", script}, f.work, std::nullopt, 60);
  };
  const bool haveTrashCli = ::access("/usr/bin/trash-list", X_OK) == 0;
  const bool haveGio = ::access("/usr/bin/gio", X_OK) == 0 && ::access("/usr/bin/dbus-run-session", X_OK) == 0 &&
                       ::access("/usr/libexec/gvfsd", X_OK) == 0;
  const std::string gio = "dbus-run-session -- gio trash --list 2>/dev/null";
  if (haveTrashCli) {
    auto listed = list("trash-list");
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->standardOutput.find(" " + folder + "\n"), std::string::npos) << listed->standardOutput;
    EXPECT_NE(listed->standardOutput.find(" " + file + "\n"), std::string::npos) << listed->standardOutput;
  }
  if (haveGio) {
    auto listed = list(gio);
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->standardOutput.find("\t" + folder + "\n"), std::string::npos) << listed->standardOutput;
    EXPECT_NE(listed->standardOutput.find("\t" + file + "\n"), std::string::npos) << listed->standardOutput;
  }

  for (const auto& entry : recent.entries()) {
    EXPECT_EQ(recent.putBack(entry.id, Clock::now()), (RecentlyCleaned::PutBackOutcome{}));
  }
  EXPECT_TRUE(exists(folder) && exists(file));
  EXPECT_TRUE(SystemTrash::entries(f.trash).empty());
  if (haveTrashCli) {
    EXPECT_EQ(list("trash-list")->standardOutput, "");
  }
  if (haveGio) {
    EXPECT_EQ(list(gio)->standardOutput, "");
  }
  if (!haveTrashCli || !haveGio) GTEST_SKIP() << "trash-cli, gio or gvfs is not installed (scripts/install-deps test)";
}

}  // namespace
}  // namespace lanternwick
