/*
 * Runs the config actions of a whole AppModel against real files: applying fixes, undoing them,
 * restoring a saved version, sharing an instructions file and writing up findings. A test writes
 * its files below the harness's home, stores a report as if a check had just ended, starts an
 * action and waits for it with resultOf. It then compares the files on disk, the records kept in
 * the model and the harness's log of checks. The report has to be stored before a fix, since
 * without one the action is refused.
 */
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

// One rule renames a key and matches any file, the other adds a file to .gitignore and matches
// only settings.local.json. Between them they cover a fix that edits an existing file and one that
// may have to create a file.
RulePack fixPack() {
  return packWithToolsAndRules("[]", R"([
      {"id":"renamed","tool":"claude","files":["*"],"check":"key-renamed","severity":"warning",
       "title":"Old permission key","message":"{key}","fix":"rename it","added":"2026-01-01",
       "params":{"from":"permissions.allow","to":"permissions.allowList"},"autofix":"rename-key"},
      {"id":"ignore","tool":"claude","files":["**/settings.local.json"],"check":"gitignored","severity":"warning",
       "title":"Not ignored","message":"{key}","fix":"ignore it","added":"2026-01-01","autofix":"gitignore"}])");
}

// The two texts differ in the key's name alone. Comparing whole files with them also proves that a
// fix or an undo leaves the spacing and the values as they were.
const std::string oldSettings = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]}\n}\n";
const std::string newSettings = "{\n  \"permissions\": {\"allowList\": [\"Bash(ls)\"]}\n}\n";

// The temporary stream closes at the end of the statement, so the text is on disk before an action
// reads it. The folder has to exist already, because a failed write isn't reported.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string contentsOf(const std::string& path) { return readFile(path).value_or("<missing>"); }

Finding finding(std::string rule, std::string path, int64_t line = 1) {
  Finding made;
  made.ruleID = std::move(rule);
  made.tool = "claude";
  made.path = std::move(path);
  made.line = line;
  return made;
}

// A report of the findings' files, with every finding fixable.
void storeReport(AppModel& model, const std::vector<Finding>& findings) {
  // Nothing is read from disk here, so a test can change a file afterwards and leave the report
  // out of date. Two findings in one file list that file twice.
  DoctorReport report;
  std::set<std::string> fixable;
  for (const auto& found : findings) {
    DiscoveredFile file;
    file.path = found.path;
    file.tools = {"claude"};
    file.format = FileFormat::json;
    report.files.push_back(file);
    report.findings.push_back(found);
    fixable.insert(found.id());
  }
  model.config().setReport(report);
  model.config().setFixableFindings(fixable);
}

template <typename T>
T resultOf(ModelHarness& harness, QFuture<T> future) {
  // Lets the work run to its end before the result is read. The expectations don't stop the test,
  // so if the future hasn't finished, result() blocks until it has.
  EXPECT_TRUE(harness.settle());
  EXPECT_TRUE(future.isFinished());
  return future.result();
}

TEST(FixesAndSharingTests, FixesNeedAFinishedCheck) {
  ModelHarness harness(fixPack());
  EXPECT_EQ(
      resultOf(harness, harness.model().configActions().applyFixes({finding("renamed", harness.home() + "/a.json")})),
      "Check your configs first.");
  // The refusal comes before anything is started, so not even the check that otherwise follows a
  // fix appears in the log.
  EXPECT_EQ(harness.log().count("check"), 0);

  // Without a pack the answer is the same error, even for an empty list of findings.
  ModelHarness withoutPack(std::nullopt);
  EXPECT_EQ(resultOf(withoutPack, withoutPack.model().configActions().applyFixes({})), "Check your configs first.");
}

TEST(FixesAndSharingTests, TheFirstFailureStopsTheFixesAndWhatWentBeforeStays) {
  ModelHarness harness(fixPack());
  AppModel& model = harness.model();
  const std::string a = harness.home() + "/a.json", b = harness.home() + "/b.json", c = harness.home() + "/c.json";
  for (const auto& path : {a, b, c}) writeText(path, oldSettings);
  const std::vector<Finding> findings = {finding("renamed", a), finding("renamed", b), finding("renamed", c)};
  storeReport(model, findings);
  writeText(b, newSettings);  // changed since the check: its fix is refused

  // File a is fixed, b is refused and c is never reached. That leaves one record and one saved
  // version, both from a, and the caller gets the error of b.
  EXPECT_EQ(resultOf(harness, model.configActions().applyFixes(findings)),
            "The file has changed since the last check, so Lanternwick left it alone. Check again and retry.");
  EXPECT_EQ(contentsOf(a), newSettings);
  EXPECT_EQ(contentsOf(c), oldSettings) << "the third fix was tried";
  ASSERT_EQ(model.config().recentFixes().size(), 1u);
  EXPECT_EQ(model.config().recentFixes()[0].path, a);
  EXPECT_EQ(harness.log().count("check done"), 1) << "the check runs after a failed fix too";
  EXPECT_EQ(model.config().historyVersions().size(), 1u);

  // Undo puts the saved text back and empties the record.
  EXPECT_EQ(resultOf(harness, model.configActions().undoLastFix()), std::nullopt);
  EXPECT_EQ(contentsOf(a), oldSettings);
  EXPECT_TRUE(model.config().recentFixes().empty());
  EXPECT_EQ(harness.log().count("check done"), 2);

  // A finding that isn't fixable is ignored, and the empty result still
  // replaces the record.
  storeReport(model, {finding("renamed", a)});
  // The undo has put the old key back into a, so this fix succeeds and leaves one record for the
  // next run to replace.
  EXPECT_EQ(resultOf(harness, model.configActions().applyFixes({finding("renamed", a)})), std::nullopt);
  ASSERT_EQ(model.config().recentFixes().size(), 1u);
  // With an empty report the same finding no longer counts as fixable. The run changes no file and
  // reports no error, but the record of the run before is gone.
  model.config().setReport(DoctorReport{});
  EXPECT_EQ(resultOf(harness, model.configActions().applyFixes({finding("renamed", a)})), std::nullopt);
  EXPECT_TRUE(model.config().recentFixes().empty());
}

TEST(FixesAndSharingTests, OneFixPerRuleAndFile) {
  ModelHarness harness(fixPack());
  AppModel& model = harness.model();
  const std::string a = harness.home() + "/a.json";
  writeText(a, oldSettings);
  // Two findings of one rule in one file: a second rename would be refused.
  const std::vector<Finding> findings = {finding("renamed", a, 2), finding("renamed", a, 3)};
  storeReport(model, findings);
  EXPECT_EQ(resultOf(harness, model.configActions().applyFixes(findings)), std::nullopt);
  EXPECT_EQ(model.config().recentFixes().size(), 1u);
  EXPECT_EQ(contentsOf(a), newSettings);
}

TEST(FixesAndSharingTests, UndoingAFixThatCreatedAFileMovesItToTheTrash) {
  ModelHarness harness(fixPack());
  AppModel& model = harness.model();
  const std::string repo = harness.home() + "/project";
  std::filesystem::create_directories(repo + "/.claude");
  // The ignore fix is tried in a real repository, so git has to be installed at this path. The
  // folder is created first because git runs inside it.
  auto init = ProcessRunner::run("/usr/bin/git", {"init", "-q"}, repo, std::nullopt, 20);
  ASSERT_TRUE(init && init->status == 0);
  const std::string local = repo + "/.claude/settings.local.json";
  writeText(local, "{}");
  storeReport(model, {finding("ignore", local)});

  EXPECT_EQ(resultOf(harness, model.configActions().applyFixes({finding("ignore", local)})), std::nullopt);
  ASSERT_EQ(model.config().recentFixes().size(), 1u);
  // The fix had no earlier .gitignore to save, and this flag records that. Undo then has no old
  // text to put back and removes the file instead.
  EXPECT_TRUE(model.config().recentFixes()[0].created);
  // The entry starts with a slash, which ties it to the repository's root, so a file of the same
  // name deeper down isn't ignored with it.
  EXPECT_EQ(contentsOf(repo + "/.gitignore"), "/.claude/settings.local.json\n");

  EXPECT_EQ(resultOf(harness, model.configActions().undoLastFix()), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(repo + "/.gitignore"));
  const auto trashed = SystemTrash::entries(SystemTrash::homeTrashFolder());
  // Looks for the original path, so other things in the trash don't disturb the count.
  EXPECT_EQ(std::ranges::count(trashed, repo + "/.gitignore", &SystemTrash::Entry::originalPath), 1);
  EXPECT_TRUE(model.config().recentFixes().empty());
}

TEST(FixesAndSharingTests, ARestoreFailureIsTheErrorLine) {
  ModelHarness harness(fixPack());
  AppModel& model = harness.model();
  const std::string path = harness.home() + "/.claude/settings.json";
  std::filesystem::create_directories(harness.home() + "/.claude");
  writeText(path, oldSettings);
  // Saves the text the file has at this moment, the old settings. The write below then makes the
  // file differ from the saved version, so a restore would be visible.
  auto version = model.config().configHistory().save(path, "Changed", {});
  ASSERT_TRUE(version);
  writeText(path, newSettings);

  // A saved copy that is gone.
  std::filesystem::remove(model.config().configHistory().directory() + "/" + version->id + ".txt");
  // Unlike the fixes, restore returns no future: its outcome is in lastError as soon as the call
  // returns.
  model.configActions().restore(*version);
  EXPECT_EQ(model.lastError(), "Couldn't restore ~/.claude/settings.json: That saved version is missing.");
  EXPECT_EQ(contentsOf(path), newSettings);
  // Waits before counting, because a check that was wrongly started might not have reached the log
  // yet.
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("check"), 0);

  // A good one: the file comes back, the list reloads and a check follows.
  model.setLastError(std::nullopt);
  // The file still holds the new settings after the failed restore, so the old ones are written
  // again before they are saved as a second version.
  writeText(path, oldSettings);
  auto good = model.config().configHistory().save(path, "Changed", {});
  writeText(path, newSettings);
  model.configActions().restore(*good);
  EXPECT_EQ(model.lastError(), std::nullopt);
  EXPECT_EQ(contentsOf(path), oldSettings);
  // The model keeps its own copy of the version list, which must match what the history now holds.
  EXPECT_EQ(model.config().historyVersions(), model.config().configHistory().versions());
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("check done"), 1);
}

TEST(FixesAndSharingTests, ShareRecordsFollowTheirLastRun) {
  ModelHarness harness(fixPack());
  AppModel& model = harness.model();
  const Inventory::Item item{"CLAUDE.md", "3 lines", {"claude"}, harness.home() + "/.claude/CLAUDE.md"};
  EXPECT_EQ(model.configActions().sharePlan(item), std::nullopt) << "no report yet";
  storeReport(model, {finding("renamed", harness.home() + "/other.json")});
  EXPECT_EQ(model.configActions().sharePlan(item), std::nullopt) << "not among the report's files";

  // Records are kept under the item's path. This one is put in by hand so that the failed run has
  // something to keep and the successful one something to remove.
  model.config().setRecentShares({{item.path, {ConfigFixer::Applied{"/x", "Copied.", std::nullopt, true}}}});
  // The plan has no destinations, so it can never write a copy. It fails at first only because
  // CLAUDE.md doesn't exist yet, and the same plan succeeds once the file is written.
  const SharePlan empty{SharePlan::Kind::instructions, item.path, {}, std::nullopt};
  // A failed run answers with the runner's sentence, keeps the record and runs no check.
  EXPECT_EQ(resultOf(harness, model.configActions().runShare(empty, item)), "Couldn't read CLAUDE.md.");
  EXPECT_EQ(model.config().recentShares().size(), 1u);
  EXPECT_EQ(harness.log().count("check"), 0);

  // A run that wrote nothing removes the item's record.
  std::filesystem::create_directories(harness.home() + "/.claude");
  writeText(item.path, "Be brief.\n");
  EXPECT_EQ(resultOf(harness, model.configActions().runShare(empty, item)), std::nullopt);
  EXPECT_TRUE(model.config().recentShares().empty());
  EXPECT_EQ(harness.log().count("check done"), 1);

  // Undo with no record does nothing at all.
  EXPECT_EQ(resultOf(harness, model.configActions().undoShare(item)), std::nullopt);
  // Still 1 from the run before, so the undo without a record started no check.
  EXPECT_EQ(harness.log().count("check done"), 1);
}

TEST(FixesAndSharingTests, AShareCopiesAndItsUndoTrashesTheCopy) {
  ModelHarness harness(fixPack());
  AppModel& model = harness.model();
  const std::string source = harness.home() + "/.claude/CLAUDE.md";
  const std::string destination = harness.home() + "/.codex/AGENTS.md";
  std::filesystem::create_directories(harness.home() + "/.claude");
  std::filesystem::create_directories(harness.home() + "/.codex");
  writeText(source, "Be brief.\n");
  const Inventory::Item item{"CLAUDE.md", "1 line", {"claude"}, source};
  // The destination doesn't exist yet, so the share creates it and the undo has to take it away
  // again.
  const SharePlan plan{SharePlan::Kind::instructions, source, {{destination, {"codex"}, false}}, std::nullopt};

  EXPECT_EQ(resultOf(harness, model.configActions().runShare(plan, item)), std::nullopt);
  EXPECT_EQ(contentsOf(destination), "Be brief.\n");
  ASSERT_EQ(model.config().recentShares().count(source), 1u);

  // Undo finds the record by the item's path, removes the copy and drops the record. The source
  // must come through untouched.
  EXPECT_EQ(resultOf(harness, model.configActions().undoShare(item)), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(destination));
  EXPECT_TRUE(model.config().recentShares().empty());
  EXPECT_EQ(contentsOf(source), "Be brief.\n");
}

TEST(FixesAndSharingTests, TheWriteUpLeavesOutFilesItCantRead) {
  ModelHarness harness(fixPack());
  const std::string a = harness.home() + "/a.json";
  writeText(a, oldSettings);
  const std::string withFile = harness.model().configActions().fixReport({finding("renamed", a, 2)});
  EXPECT_NE(withFile.find("\"allow\""), std::string::npos) << withFile;
  const std::string without =
      harness.model().configActions().fixReport({finding("renamed", harness.home() + "/gone.json", 2)});
  // A file that can't be read costs the write-up its excerpt but not the finding, so there is
  // still text.
  EXPECT_FALSE(without.empty());
  EXPECT_EQ(without.find("\"allow\""), std::string::npos) << without;
}

}  // namespace
}  // namespace lanternwick
