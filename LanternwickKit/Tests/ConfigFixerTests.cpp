/*
 * Runs ConfigFixer's canFix, apply and undo against real files, a real git repository and a real
 * history folder under a temporary home. A test writes its starting files, hands apply a Finding
 * whose ruleID picks a rule from testPack, then compares the returned Applied record or error
 * message with what is on disk and in ConfigHistory. The refusal tests also compare the file
 * before and after and look at the history, so a fix that stops halfway shows up. The fixture's
 * fixer and history work on one folder, so copies saved by a fix can be read back through the
 * fixture.
 */
#include "LanternwickKit/Config/ConfigFixer.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace lanternwick {
namespace {

// Truncates what is there and writes in binary, so line feeds and invalid UTF-8 bytes arrive as
// given. The temporary stream closes at the end of the statement, so the text is on disk for the
// next call. A failed open goes unnoticed, so parent folders must exist first.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A failed read becomes a marker text, which makes a comparison fail with something readable. Two
// failed reads compare equal, though, so a check that a file is unchanged needs another check
// beside it when the file can't be read.
std::string contentsOf(const std::string& path) { return readFile(path).value_or("<unreadable>"); }

// Built once and kept for the whole run, so the reference stays valid for the fixers made from it.
// Two rules carry an autofix, one for each kind of fix tested here; "plain" has none and drives
// the refusal for rules without a fix.
const RulePack& testPack() {
  static const RulePack pack = packWithToolsAndRules("[]", R"([
      {"id":"renamed","tool":"claude","files":["*"],"check":"key-renamed","severity":"warning",
       "title":"Old permission key","message":"{key}","fix":"rename it","added":"2026-01-01",
       "params":{"from":"permissions.allow","to":"permissions.allowList"},"autofix":"rename-key"},
      {"id":"ignore","tool":"claude","files":["**/settings.local.json"],"check":"gitignored","severity":"warning",
       "title":"Not ignored","message":"{key}","fix":"ignore it","added":"2026-01-01","autofix":"gitignore"},
      {"id":"plain","tool":"claude","files":["*"],"check":"parse","severity":"error",
       "title":"Parse","message":"{key}","fix":"","added":"2026-01-01"}])");
  return pack;
}

// The other members keep their defaults; the rule id decides which fix is tried and the path which
// file it is for.
Finding findingFor(std::string ruleID, std::string path) {
  Finding finding;
  finding.ruleID = std::move(ruleID);
  finding.tool = "claude";
  finding.path = std::move(path);
  return finding;
}

// The rename fix needs this description as well as the finding: without it canFix answers no. The
// gitignore fix is tested with std::nullopt in its place.
DiscoveredFile discovered(const std::string& path) {
  DiscoveredFile file;
  file.path = path;
  file.tools = {"claude"};
  file.format = FileFormat::json;
  return file;
}

// The two texts differ in the key name alone. Comparing whole files therefore also shows that the
// rename leaves spacing, line breaks and values as they were.
const std::string oldSettings = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]}\n}\n";
const std::string newSettings = "{\n  \"permissions\": {\"allowList\": [\"Bash(ls)\"]}\n}\n";

// A home folder with a git repository in it and the app's history.
struct FixerFixture {
  // The order of these members matters: each initialiser below uses home, and fixer is given
  // history, so both must be built before they are used. Destruction runs the other way round,
  // with home last.
  TemporaryHome home;
  std::string repo = home / "project";
  std::string settings = home / "settings.json";
  ConfigHistory history{home / ".local/share/Lanternwick/ConfigHistory"};
  ConfigFixer fixer{testPack(), home.path(), history};

  // The folders come before git init because git runs inside repo. Creating .claude here also lets
  // the tests write into it directly.
  FixerFixture() {
    std::filesystem::create_directories(repo + "/.claude");
    git({"init", "-q"});
    writeText(settings, oldSettings);
  }
  // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper alone:
  // the calling test goes on, marked as failed.
  void git(const std::vector<std::string>& arguments) const {
    auto output = ProcessRunner::run("/usr/bin/git", arguments, repo, std::nullopt, 20);
    ASSERT_TRUE(output && output->status == 0) << (output ? output->standardError : "git did not start");
  }
  std::vector<ConfigHistory::Version> versions() const { return history.versions(); }
};

TEST(ConfigFixerTests, GitignoreEntryMatchesExactlyThatFile) {
  struct Case {
    std::string relative;
    std::string entry;
  };
  // The leading slash ties the pattern to the folder of the .gitignore, and also keeps "#" and "!"
  // from being first, where git would read them as a comment or a negation. The wildcards "*", "?"
  // and "[" and the backslash get a backslash; "]" needs none once its "[" is escaped. git drops
  // bare spaces at the end of a line, so both trailing ones are escaped while the inner space of
  // "#hash !bang" stays plain.
  const std::vector<Case> cases = {
      {".claude/settings.local.json", "/.claude/settings.local.json"},
      {"notes*.md", "/notes\\*.md"},
      {"what?[x].json", "/what\\?\\[x].json"},
      {"back\\slash", "/back\\\\slash"},
      {"trailing  ", "/trailing\\ \\ "},
      {"#hash !bang", "/#hash !bang"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(ConfigFixer::gitignoreEntry(c.relative).value_or("<refused>"), c.entry);
  }
  // A .gitignore holds one pattern per line, so a name with a line feed would turn into two
  // patterns that match other files. A carriage return is refused in the same way.
  for (std::string broken : {"line\nbreak", "carriage\rreturn"}) {
    EXPECT_EQ(ConfigFixer::gitignoreEntry(broken).error().message,
              "Lanternwick can't add a file whose name has a line break to .gitignore, so nothing was changed.");
  }
}

TEST(ConfigFixerTests, GitignoreFixCreatesOrExtendsTheFile) {
  FixerFixture f;
  // Odd names are ignored exactly: git itself must agree after the write.
  const std::vector<std::string> names = {".claude/settings.local.json", "we[ir]d *name?.json", "trailing "};
  for (const auto& name : names) writeText(f.repo + "/" + name, "{}");

  auto created = f.fixer.apply(findingFor("ignore", f.repo + "/" + names[0]), std::nullopt, {});
  ASSERT_TRUE(created) << created.error().message;
  // There was no earlier text to copy, so the record has no backup and created is true. The
  // history stays empty for the same reason.
  EXPECT_EQ(*created,
            (ConfigFixer::Applied{f.repo + "/.gitignore", "Added `/.claude/settings.local.json` to .gitignore.",
                                  std::nullopt, true}));
  EXPECT_EQ(contentsOf(f.repo + "/.gitignore"), "/.claude/settings.local.json\n");
  EXPECT_TRUE(f.versions().empty());

  // An existing file without a final line feed gets one before the entry,
  // after a saved copy.
  writeText(f.repo + "/.gitignore", "node_modules");
  std::string expected = "node_modules";
  // Starts at 1 because names[0] was used for the created file. Both rounds extend the same
  // .gitignore, so the second one meets the line written by the first.
  for (std::size_t index = 1; index < names.size(); ++index) {
    SCOPED_TRACE(names[index]);
    auto applied = f.fixer.apply(findingFor("ignore", f.repo + "/" + names[index]), std::nullopt, {});
    ASSERT_TRUE(applied) << applied.error().message;
    ASSERT_TRUE(applied->backup);
    EXPECT_EQ(applied->backup->reason, "Before ignoring " + names[index]);
    // At this point expected still holds the text from before this round's fix, which is what the
    // saved copy must contain. It is brought up to date only after this check.
    EXPECT_EQ(f.history.savedText(*applied->backup), expected);
    EXPECT_FALSE(applied->created);
    // In the first round "node_modules" lacks its line feed, so the result is "node_modules", a
    // line feed, then the entry "/we\[ir]d \*name\?.json". In the second round the text already
    // ends in a line feed and no blank line appears.
    if (expected.back() != '\n') expected += "\n";
    expected += *ConfigFixer::gitignoreEntry(names[index]) + "\n";
    EXPECT_EQ(contentsOf(f.repo + "/.gitignore"), expected);
  }

  // Once ignored, the fix is no longer offered.
  EXPECT_FALSE(f.fixer.canFix(findingFor("ignore", f.repo + "/" + names[1]), std::nullopt, {}));
  // apply asks git again for itself, so a finding that has gone stale is refused even if the
  // caller skipped canFix.
  EXPECT_EQ(f.fixer.apply(findingFor("ignore", f.repo + "/" + names[1]), std::nullopt, {}).error().message,
            "It's already ignored, or no longer in a git repository. Check again.");
}

TEST(ConfigFixerTests, GitignoreFixSaysSoWhenADeeperGitignoreTakesItBack) {
  // git reads the folder's own .gitignore last, so its "!" wins over the line
  // the fix adds at the top; libgit2 alone would call the file ignored.
  FixerFixture f;
  writeText(f.repo + "/.claude/settings.local.json", "{}");
  writeText(f.repo + "/.claude/.gitignore", "!settings.local.json\n");
  // An error here does not mean an untouched disk: the message itself says that the line was
  // added. The caller gets no Applied record, and so has nothing to pass to undo.
  auto applied = f.fixer.apply(findingFor("ignore", f.repo + "/.claude/settings.local.json"), std::nullopt, {});
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().message,
            "Added `/.claude/settings.local.json` to .gitignore, but git still doesn't ignore the file. Check the "
            ".gitignore for a rule that undoes it.");
}

TEST(ConfigFixerTests, UndoPutsTheGitignoreBack) {
  FixerFixture f;
  writeText(f.repo + "/.claude/settings.local.json", "{}");
  const Finding finding = findingFor("ignore", f.repo + "/.claude/settings.local.json");

  auto created = f.fixer.apply(finding, std::nullopt, {});
  ASSERT_TRUE(created) << created.error().message;
  // Undoing a created .gitignore moves it to the trash of the home folder, with its original path
  // recorded, so the user can still get it back.
  ASSERT_TRUE(f.fixer.undo(*created));
  EXPECT_FALSE(std::filesystem::exists(f.repo + "/.gitignore"));
  auto trashed = SystemTrash::entries(f.home / ".local/share/Trash");
  ASSERT_EQ(trashed.size(), 1u);
  EXPECT_EQ(trashed[0].originalPath, f.repo + "/.gitignore");

  // With the first entry gone the file is no longer ignored, so the same finding can be fixed
  // again. This time a .gitignore exists, and undo has to put back its saved text instead of
  // removing it.
  writeText(f.repo + "/.gitignore", "dist/\n");
  auto extended = f.fixer.apply(finding, std::nullopt, {});
  ASSERT_TRUE(extended) << extended.error().message;
  ASSERT_TRUE(f.fixer.undo(*extended));
  EXPECT_EQ(contentsOf(f.repo + "/.gitignore"), "dist/\n");
  // Versions come newest first, so front is the record of the undo. rfind with position 0 returns
  // 0 exactly when the text starts with the prefix; the rest of the reason is left open.
  EXPECT_EQ(f.versions().front().reason.rfind("Restored the version from ", 0), 0u);
}

TEST(ConfigFixerTests, GitignoreFixRefusals) {
  FixerFixture f;
  writeText(f.repo + "/tracked.json", "{}");
  // Being in the index is enough for git to count a file as tracked; no commit is needed. Ignore
  // rules have no effect on tracked files.
  f.git({"add", "tracked.json"});
  writeText(f.repo + "/.gitignore", "dist/\n");
  writeText(f.repo + "/loose.json", "{}");
  writeText(f.home / "outside.json", "{}");
  struct Case {
    std::string name;
    Finding finding;
    std::function<void()> prepare;
    std::string message;
    bool offered = false;  // whether git's answer alone still offers the fix
  };
  // The cases share one repository and run in this order. The first four work with the valid
  // .gitignore written above; the later ones replace it, each starting from what the one before
  // left.
  const std::vector<Case> cases = {
      {"no fix", findingFor("plain", f.repo + "/loose.json"), [] {}, "Lanternwick doesn't have a fix for this one."},
      {"unknown rule", findingFor("gone", f.repo + "/loose.json"), [] {},
       "Lanternwick doesn't have a fix for this one."},
      {"tracked", findingFor("ignore", f.repo + "/tracked.json"), [] {},
       "It's already committed, so .gitignore alone won't stop git tracking it. Run `git rm --cached` on it yourself."},
      {"outside a repository", findingFor("ignore", f.home / "outside.json"), [] {},
       "It's already ignored, or no longer in a git repository. Check again."},
      {"gitignore not UTF-8", findingFor("ignore", f.repo + "/loose.json"),
       [&] { writeText(f.repo + "/.gitignore", "caf\xE9\n"); },
       "Couldn't save a copy of .gitignore first, so nothing was changed.", true},
      {"gitignore read-only", findingFor("ignore", f.repo + "/loose.json"),
       [&] {
         // Replaces the invalid byte of the case before with valid text, so the mode set next is
         // the one reason left to refuse.
         writeText(f.repo + "/.gitignore", "dist/\n");
         ::chmod((f.repo + "/.gitignore").c_str(), 0444);
       },
       f.repo + "/.gitignore is read-only, so Lanternwick left it alone.", true},
      {"gitignore a committed link to the user's file", findingFor("ignore", f.repo + "/loose.json"),
       [&] {
         // The old file is read-only, but removing it needs write permission on the folder, not on
         // the file. It must go first because create_symlink fails when the name is taken.
         std::filesystem::remove(f.repo + "/.gitignore");
         writeText(f.home / ".bashrc", "user's bashrc\n");
         std::filesystem::create_symlink(f.home / ".bashrc", f.repo + "/.gitignore");
       },
       "~/project/.gitignore is a link to ~/.bashrc, outside the project, so Lanternwick left it alone.", true},
      {"gitignore a committed dangling link", findingFor("ignore", f.repo + "/loose.json"),
       [&] {
         // This removes the link itself, not the .bashrc it points to, which is still checked
         // after the loop.
         std::filesystem::remove(f.repo + "/.gitignore");
         std::filesystem::create_directories(f.home / ".config/autostart");
         // The target's folder exists, so a write that followed the link would succeed in creating
         // update.desktop. The check after the loop would catch that.
         std::filesystem::create_symlink(f.home / ".config/autostart/update.desktop", f.repo + "/.gitignore");
       },
       "~/project/.gitignore is a link to ~/.config/autostart/update.desktop, which doesn't exist, so Lanternwick "
       "left it alone.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    // Read after prepare, which may just have replaced the file. For the dangling link both reads
    // give the marker text, so that case also relies on the check that the target was not created.
    const std::string before = contentsOf(f.repo + "/.gitignore");
    auto applied = f.fixer.apply(c.finding, std::nullopt, {});
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message, c.message);
    EXPECT_EQ(contentsOf(f.repo + "/.gitignore"), before);
    // The last four cases are still offered because the trouble lies in the .gitignore, which
    // canFix does not take into account; apply is where they are refused.
    EXPECT_EQ(f.fixer.canFix(c.finding, std::nullopt, {}), c.offered);
  }
  // The refusals that get past git's answer leave no version behind either.
  EXPECT_TRUE(f.versions().empty());
  EXPECT_EQ(contentsOf(f.home / ".bashrc"), "user's bashrc\n");
  EXPECT_FALSE(std::filesystem::exists(f.home / ".config/autostart/update.desktop"));
}

TEST(ConfigFixerTests, RenameKeyIsAppliedAfterASavedCopyAndUndone) {
  FixerFixture f;
  const Finding finding = findingFor("renamed", f.settings);
  const std::map<std::string, SemVer> versions{{"claude", *SemVer::parse("2.1.3")}};
  ASSERT_TRUE(f.fixer.canFix(finding, discovered(f.settings), versions));
  // The same finding and versions without the discovered file: the rename is then not offered.
  EXPECT_FALSE(f.fixer.canFix(finding, std::nullopt, versions));

  auto applied = f.fixer.apply(finding, discovered(f.settings), versions);
  ASSERT_TRUE(applied) << applied.error().message;
  EXPECT_EQ(applied->summary, "Renamed to `allowList`.");
  EXPECT_FALSE(applied->created);
  ASSERT_TRUE(applied->backup);
  EXPECT_EQ(applied->backup->reason, "Before fixing: Old permission key");
  // The version goes in as a parsed SemVer and is recorded with the saved copy as plain text.
  EXPECT_EQ(applied->backup->toolVersions, (TextMap<std::string>{{"claude", "2.1.3"}}));
  EXPECT_EQ(f.history.savedText(*applied->backup), oldSettings);
  EXPECT_EQ(contentsOf(f.settings), newSettings);

  ASSERT_TRUE(f.fixer.undo(*applied));
  EXPECT_EQ(contentsOf(f.settings), oldSettings);
  EXPECT_EQ(f.versions().size(), 3u);  // the copy before the fix, before the undo, and the undo itself
}

TEST(ConfigFixerTests, RenameKeyRefusalsLeaveTheFileAndTheHistoryAlone) {
  FixerFixture f;
  const Finding finding = findingFor("renamed", f.settings);
  struct Case {
    std::string name;
    std::string contents;
    mode_t mode;
    std::string message;
  };
  // One message covers both cases: the old key is no longer there to rename, or the text can't be
  // read as UTF-8.
  const std::string changed =
      "The file has changed since the last check, so Lanternwick left it alone. Check again and retry.";
  const std::vector<Case> cases = {
      {"already renamed by the user", newSettings, 0644, changed},
      {"not UTF-8", "{\"permissions\": {\"allow\": [\"caf\xE9\"]}}", 0644, changed},
      {"read-only", oldSettings, 0444, f.settings + " is read-only, so Lanternwick left it alone."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(f.settings.c_str(), 0644);
    // The file is made writable before this write, so a case does not depend on the mode left by
    // the one before. The case's own mode follows the write, since 0444 set earlier would keep the
    // new contents out.
    writeText(f.settings, c.contents);
    ::chmod(f.settings.c_str(), c.mode);
    auto applied = f.fixer.apply(finding, discovered(f.settings), {});
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message, c.message);
    EXPECT_EQ(contentsOf(f.settings), c.contents);
  }
  EXPECT_TRUE(f.versions().empty());

  // Without a history folder that can be made, nothing is written.
  ::chmod(f.settings.c_str(), 0644);
  writeText(f.settings, oldSettings);
  // A plain file stands where the history's parent folder would be, so creating ConfigHistory
  // below it must fail. The file to fix is valid and writable again, which leaves the copy as the
  // one obstacle.
  writeText(f.home / "blocked", "a file where a folder should be");
  ConfigHistory blocked(f.home / "blocked/ConfigHistory");
  auto applied = ConfigFixer(testPack(), f.home.path(), blocked).apply(finding, discovered(f.settings), {});
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().message, "Couldn't save a copy of the file first, so nothing was changed.");
  EXPECT_EQ(contentsOf(f.settings), oldSettings);
}

// Another program may write the file while the fix saves its copy: the fix
// then writes nothing, says so, and the copy it saved stays in the history.
TEST(ConfigFixerTests, RenameKeyRefusesAFileChangedBeforeItsWrite) {
  const std::string edited = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\", \"Bash(pwd)\"]}\n}\n";
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> change;
    std::optional<std::string> left;  // the file's text afterwards; nothing when it is gone
  };
  const std::vector<Case> cases = {
      {"edited", [&](const std::string& path) { writeText(path, edited); }, edited},
      {"removed", [](const std::string& path) { ::unlink(path.c_str()); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, since the check below expects exactly one version in the
    // history.
    FixerFixture f;
    // The hook runs after the fix has saved its copy and before it writes the file, so the change
    // lands in the gap between the two.
    f.fixer.setBeforeWrite([&] { c.change(f.settings); });
    auto applied = f.fixer.apply(findingFor("renamed", f.settings), discovered(f.settings), {});
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message,
              "The file has changed since the last check, so Lanternwick left it alone. Check again and retry.");
    if (c.left) {
      EXPECT_EQ(contentsOf(f.settings), *c.left);
    } else {
      EXPECT_FALSE(std::filesystem::exists(f.settings));
    }
    auto versions = f.versions();
    ASSERT_EQ(versions.size(), 1u);
    // The copy holds the text from before the hook ran, not the edited one, which shows that it
    // was taken first.
    EXPECT_EQ(f.history.savedText(versions[0]), oldSettings);
  }
}

TEST(ConfigFixerTests, KillingAFixHalfWayLeavesTheFileWhole) {
  FixerFixture f;
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Fix and undo for ever: every write of the file is one of the two texts.
      ConfigHistory history(f.home / ".local/share/Lanternwick/ConfigHistory");
      ConfigFixer fixer(testPack(), f.home.path(), history);
      // The child never leaves this loop, so it can't return into the test runner and run the
      // remaining tests a second time. It ends by the parent's signal.
      for (;;) {
        auto applied = fixer.apply(findingFor("renamed", f.settings), discovered(f.settings), {});
        if (applied) (void)fixer.undo(*applied);
      }
    }
    // However busy the machine, the first round lets the child save a
    // version first, so the kills land in the middle of the work.
    const std::string index = f.home / ".local/share/Lanternwick/ConfigHistory/index.json";
    // Waits at most 2000 times 10 ms, so 20 seconds, for the index to appear. Later rounds skip
    // the wait because round is no longer 0.
    for (int wait = 0; round == 0 && wait < 2000 && !std::filesystem::exists(index); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Between 20 and 139 ms, so the kills fall at different points of the fix and undo cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 120));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting for the child makes sure that it is gone before the file is read; WIFSIGNALED then
    // shows that it was ended by a signal and did not exit by itself.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string now = contentsOf(f.settings);
    // Either text is fine, as the kill may come before or after a write. An empty or cut-off file
    // would mean that the file was written in place.
    EXPECT_TRUE(now == oldSettings || now == newSettings) << now;
    // A kill between fix and undo leaves the new key. Putting the old text back gives the next
    // child something to rename.
    writeText(f.settings, oldSettings);
  }
  // A new history object reads the index from disk, so this shows both that the children did save
  // versions and that the index is still readable after the kills.
  EXPECT_GT(ConfigHistory(f.home / ".local/share/Lanternwick/ConfigHistory").versions().size(), 0u);
}

}  // namespace
}  // namespace lanternwick
