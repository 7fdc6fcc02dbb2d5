/*
 * Checks what a config history row shows for a saved version: the tool its path belongs to, how
 * its path, reason and line counts read, whether it is the current one, and what the restore
 * question asks. Many tests are tables of cases fed to one function, with SCOPED_TRACE naming the
 * case that failed. Two tests work on real files in a TemporaryFolder: one saves versions, loads
 * each one's diff against the version before and turns it into rows, the other asks which paths
 * still name a file. The rest build their input by hand.
 */
#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace lanternwick {
namespace {

// A path can fit more than one rule, and the first that fits wins. /h/.cursor/AGENTS.md is
// Cursor's by its folder although AGENTS.md alone means Codex, and /h/.gemini/antigravity/x must
// be tried before the wider .gemini rule, which would call it gemini-cli. Names match whole and by
// case, so .cursorrules.bak and claude.md belong to no tool.
TEST(HistoryRowPresenterTests, ToolForConfigPathTriesTheRulesInOrder) {
  struct Case {
    std::string path;
    std::optional<std::string> tool;
  };
  const Case cases[] = {
      // One case per rule, in the rules' order.
      {"/h/.cursor/mcp.json", "cursor"},
      {"/h/p/.cursorrules", "cursor"},
      {"/h/.gemini/config/settings.json", "antigravity"},
      {"/h/.gemini/antigravity/mcp_config.json", "antigravity"},
      {"/h/p/.agents/mcp_config.json", "antigravity"},
      {"/h/p/.agents/hooks.json", "antigravity"},
      {"/h/p/.agents/rules/style.md", "antigravity"},
      {"/h/.gemini/settings.json", "gemini-cli"},
      {"/h/p/GEMINI.md", "gemini-cli"},
      {"/h/.codeium/windsurf/mcp_config.json", "devin"},
      {"/h/p/.windsurf/rules/a.md", "devin"},
      {"/h/.devin/config.json", "devin"},
      {"/h/.config/devin/settings.json", "devin"},
      {"/h/p/.windsurfrules", "devin"},
      {"/h/.config/opencode/config.json", "opencode"},
      {"/h/p/.opencode/agent/a.md", "opencode"},
      {"/h/p/opencode.json", "opencode"},
      {"/h/.codex/config.toml", "codex"},
      {"/h/p/AGENTS.md", "codex"},
      {"/h/.claude/settings.json", "claude-code"},
      {"/h/p/CLAUDE.md", "claude-code"},
      {"/h/p/.mcp.json", "claude-code"},
      {"/h/.claude.json", "claude-code"},
      // Order and edges.
      {"/h/.cursor/AGENTS.md", "cursor"},
      {"/h/.gemini/antigravity/x", "antigravity"},
      {"/h/.gemini/x", "gemini-cli"},
      {"/h/p/opencode.jsonc", "opencode"},
      {"/deep/down/anywhere/.cursorrules", "cursor"},
      {"/h/p/.cursorrules.bak", std::nullopt},
      {"/h/p/claude.md", std::nullopt},
      {"/h/p/settings.json", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(toolForConfigPath(c.path), c.tool);
  }
}

TEST(HistoryRowPresenterTests, ThePathShowsWhatWouldHideOrReorderIt) {
  struct Case {
    const char* name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"under home", "/home/u/.claude/settings.json", "~/.claude/settings.json"},
      {"a bidi override", "/home/u/code/notes\u202Egpj.md", "~/code/notes\uFFFDgpj.md"},
      {"a zero-width character", "/srv/shop\u200B/CLAUDE.md", "/srv/shop\uFFFD/CLAUDE.md"},
      {"a line break", "/srv/a\nb/AGENTS.md", "/srv/a\uFFFDb/AGENTS.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigHistory::Version version;
    version.path = c.path;
    EXPECT_EQ(historyPathText(version, "/home/u"), c.expected);
  }
}

// The kind comes from the opening words alone, so the tool name, version number or date that
// follows can be anything. A reason that fits no known opening, such as the bare "after", falls
// back to other instead of failing.
TEST(HistoryRowPresenterTests, ReasonsAreToldApartByTheirStart) {
  EXPECT_EQ(historyReasonKind("After Codex updated to 0.31.0"), HistoryReasonKind::afterUpdate);
  EXPECT_EQ(historyReasonKind("Restored the version from Jun 9"), HistoryReasonKind::restored);
  EXPECT_EQ(historyReasonKind("First saved"), HistoryReasonKind::other);
  EXPECT_EQ(historyReasonKind("after"), HistoryReasonKind::other);
  // The flag tells whether a version before exists. An empty diff alone can't say, since a first
  // copy and an unchanged save both give one.
  EXPECT_EQ(emptyDiffText(false), "The first copy Lanternwick saved of this file.");
  EXPECT_EQ(emptyDiffText(true), "No changes from the version before.");
}

std::string numbered(int count, int changedAt = 0, const std::string& change = "") {
  std::string text;
  for (int line = 1; line <= count; ++line)
    text += (line == changedAt ? change : "line " + std::to_string(line)) + "\n";
  return text;
}

TEST(HistoryRowPresenterTests, DiffsAgainstTheVersionBeforeInARealHistory) {
  TemporaryFolder folder;
  ConfigHistory history(folder / "history");
  const std::string file = folder / "settings.json";
  // Writes the text over the same file and saves it, so each call adds one version to that path's
  // history. The order of calls matters: every diff below is against the save just before it.
  const auto save = [&](const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // dates strictly apart
    auto version = history.save(file, "Changed", {});
    EXPECT_TRUE(version.has_value());
    return *version;
  };
  const auto first = save(numbered(40));
  EXPECT_TRUE(loadHistoryDiff(history, first).empty()) << "the first copy";
  EXPECT_FALSE(history.previousVersion(first).has_value());

  // Saving the same text again still makes a version of its own. Its diff is empty like the first
  // copy's, and only previousVersion tells the two apart.
  const auto same = save(numbered(40));
  EXPECT_TRUE(loadHistoryDiff(history, same).empty()) << "identical text";
  EXPECT_TRUE(history.previousVersion(same).has_value());

  const auto one = save(numbered(40, 20, "line twenty"));
  HistoryDiffLook look = presentHistoryDiff(loadHistoryDiff(history, one));
  ASSERT_EQ(look.rows.size(), 8u) << "three lines each side, the removed and the added line";
  for (const auto& row : look.rows) EXPECT_FALSE(row.gap);
  EXPECT_EQ(look.rows[0].number, "17");
  // The marker is the minus sign U+2212, not the ASCII hyphen, so a plain "-" would not compare
  // equal.
  EXPECT_EQ(look.rows[3].marker, "\u2212");
  EXPECT_EQ(look.rows[4].marker, "+");
  EXPECT_EQ(look.rows[4].text, "line twenty");
  EXPECT_EQ(look.added, 1u);
  EXPECT_EQ(look.removed, 1u);

  std::string far = numbered(40, 20, "line twenty");
  far.replace(far.find("line 5\n"), 7, "five\n");
  far.replace(far.find("line 35\n"), 8, "thirty-five\n");
  const auto two = save(far);
  look = presentHistoryDiff(loadHistoryDiff(history, two));
  EXPECT_EQ(std::ranges::count_if(look.rows, [](const auto& row) { return row.gap; }), 1) << "one gap";
  EXPECT_EQ(look.added, 2u);
  EXPECT_EQ(look.footer, std::nullopt);

  // A saved copy gone from the folder reads as no diff.
  std::filesystem::remove(folder / ("history/" + two.id + ".txt"));
  // The version before is still saved, yet the result is empty rather than an error or a diff that
  // shows every line as removed.
  EXPECT_TRUE(loadHistoryDiff(history, two).empty());
}

// Feeds one entry more than the 400 that are shown, to pin down the cut, the footer, the totals
// and the masking of secrets in one go.
TEST(HistoryRowPresenterTests, DiffShowsFourHundredEntriesMasked) {
  std::vector<LineDiff::Entry> diff;
  for (int index = 0; index < 401; ++index)
    diff.push_back(LineDiff::Line{index, LineDiff::Kind::added, "x" + std::to_string(index), index + 1});
  // An entry without a value is a gap between two stretches of lines. It takes up one of the 400
  // rows but counts as neither added nor removed.
  diff[1] = std::nullopt;
  diff[2] = LineDiff::Line{2, LineDiff::Kind::removed, R"(  "apiKey": "sk-live-1234567890abcdef",)", 3};
  const HistoryDiffLook look = presentHistoryDiff(diff);
  EXPECT_EQ(look.rows.size(), 400u);
  EXPECT_EQ(look.footer, "1 more line not shown.");
  EXPECT_TRUE(look.rows[1].gap);
  // Only the value is masked. The key's name must stay readable, or the reader couldn't tell which
  // setting changed.
  EXPECT_EQ(look.rows[2].text.find("sk-live-1234567890abcdef"), std::string::npos) << look.rows[2].text;
  EXPECT_NE(look.rows[2].text.find("apiKey"), std::string::npos);
  // 401 entries less the gap and the one removed line leave 399. Counting only the 400 shown rows
  // would give 398, so the totals must be taken before the cut.
  EXPECT_EQ(look.added, 399u) << "counted over every entry, gaps left out";
  EXPECT_EQ(look.removed, 1u);
}

}  // namespace
}  // namespace lanternwick

namespace lanternwick {
namespace {

// After one edit the list shows the file as it is now, diffed against the
// first copy the filter hides: that row is "Current" with no restore, and it
// says where the version before went. Once the file is deleted no row is
// "Current" and every one offers its restore.
TEST(HistoryRowPresenterTests, TheCurrentVersionOffersNoRestoreUnlessTheFileIsGoneAndAHiddenFirstCopyIsNamed) {
  using namespace std::chrono;
  const sys_days day{June / 9 / 2025};
  auto version = [&](std::string id, std::string path, int hour, std::string hash, std::string reason) {
    ConfigHistory::Version made;
    made.id = std::move(id);
    made.path = std::move(path);
    made.date = day + hours(hour);
    made.hash = std::move(hash);
    made.reason = std::move(reason);
    return made;
  };
  const auto edited = version("B", "/h/.codex/config.toml", 10, "new", "Changed");
  const auto first = version("A", "/h/.codex/config.toml", 9, "old", "First saved");
  // C and D are both dated 11:00, so their dates can't tell which is newer. The lists below put D
  // first, and that order has to be kept.
  const auto before = version("C", "/h/.codex/config.toml", 11, "new2", "Before restoring an earlier version");
  const auto restored =
      version("D", "/h/.codex/config.toml", 11, "old", "Restored the version from Jun 9, 2025 at 09:00");
  // The newest version in several lists, with the same hash as A but another path. It must not
  // make A current: a row is measured against the newest version of its own file, not of the whole
  // list.
  const auto other = version("E", "/h/.claude/settings.json", 12, "old", "First saved");
  const std::string hiddenText = "This change is shown against the first copy Lanternwick saved, which the list hides.";

  struct Case {
    std::string name;
    std::vector<ConfigHistory::Version> versions;  // newest first
    ConfigHistory::Version row;
    bool firstSavedShown;
    HistoryRowLook expected;
    bool fileMissing = false;
  };
  // The look of a current row with nothing hidden: the "Current" label, no restore, the help text,
  // and no note or button about a hidden first copy.
  const HistoryRowLook current{"Current", false, "The file holds this version now.", std::nullopt, std::nullopt};
  // An empty expected look is a plain older row that offers its restore. In the restore cases A is
  // current again because its hash equals D's, while C's "new2" does not. C also needs no note
  // with first copies hidden, since the version before it is B, an ordinary change.
  const std::vector<Case> cases = {
      {"the one edit, first copies hidden",
       {other, edited, first},
       edited,
       false,
       {"Current", false, "The file holds this version now.", hiddenText, "Show first saved copies"}},
      {"the one edit, first copies shown", {other, edited, first}, edited, true, current},
      {"the first copy, older than the file", {other, edited, first}, first, true, {}},
      {"a restore makes the old text current again", {restored, before, edited, first}, first, true, current},
      {"the version the restore replaced", {restored, before, edited, first}, before, false, {}},
      // A deleted file holds no version: its newest can be restored too.
      {"the newest version of a deleted file", {other, edited, first}, edited, true, {}, true},
      {"a deleted file's first copy", {other, edited, first}, first, true, {}, true},
      {"a deleted file's newest, first copies hidden",
       {other, edited, first},
       edited,
       false,
       {std::nullopt, true, std::nullopt, hiddenText, "Show first saved copies"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(presentHistoryRow(c.row, c.versions, c.firstSavedShown, c.fileMissing), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick

namespace lanternwick {
namespace {

// A file deleted (or a link left dangling) has no current version; a file
// that is there, even empty, has one.
TEST(HistoryRowPresenterTests, MissingPathsAreThoseThatNameNoFileNow) {
  TemporaryFolder folder;
  const std::string there = folder.path() + "/settings.json";
  const std::string empty = folder.path() + "/empty.json";
  const std::string gone = folder.path() + "/gone.json";
  const std::string dangling = folder.path() + "/dangling.json";
  std::ofstream(there) << "{}\n";
  // Opening the stream creates the file even though nothing is written, which leaves a file of
  // zero bytes that must still count as there.
  std::ofstream(empty) << "";
  // The link itself exists, but its target was never created. A check that looked at the link
  // without following it would call this path present.
  std::filesystem::create_symlink(folder.path() + "/nowhere", dangling);
  std::vector<ConfigHistory::Version> versions;
  // The deleted path goes in twice, as a file with two saved versions would. The result is a set,
  // so it comes back once.
  for (const std::string& path : {there, gone, empty, gone, dangling}) versions.push_back({.path = path});
  EXPECT_EQ(missingHistoryPaths(versions), (std::set<std::string>{dangling, gone}));
  EXPECT_TRUE(missingHistoryPaths({}).empty());
}

// The row's header is one button; its name says what the row shows.
TEST(HistoryRowPresenterTests, TheHeaderIsNamedByPathReasonAndCurrent) {
  struct Case {
    std::string name;
    std::string reason;
    HistoryRowLook look;
    std::string expected;
  };
  // The path, the reason and the label are joined with commas. A row without a label ends after
  // its reason, with no comma left over, and the help text is not part of the name.
  const std::vector<Case> cases = {
      {"current",
       "Changed",
       {"Current", false, "The file holds this version now.", std::nullopt, std::nullopt},
       "~/.codex/config.toml, Changed, Current"},
      {"an older version",
       "Restored the version from Jun 9, 2025 at 09:00",
       {},
       "~/.codex/config.toml, Restored the version from Jun 9, 2025 at 09:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(historyRowHeaderName("~/.codex/config.toml", c.reason, c.look), c.expected);
  }
}

TEST(HistoryRowPresenterTests, CountsBesideThePathAreSigned) {
  struct Case {
    std::size_t count;
    std::string added;
    std::string removed;
  };
  // Zero keeps its sign, the minus is U+2212 to match the diff's markers, and 1234 is written
  // without a thousands separator.
  const Case cases[] = {{0, "+0", "\u22120"}, {1, "+1", "\u22121"}, {1234, "+1234", "\u22121234"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(addedLinesText(c.count), c.added);
    EXPECT_EQ(removedLinesText(c.count), c.removed);
  }
}

TEST(HistoryRowPresenterTests, TheRestoreQuestionNamesThePathAndTheVersionsTime) {
  const auto june9 = std::chrono::sys_days{std::chrono::June / 9 / 2025};
  struct Case {
    std::string name;
    std::string path;
    std::chrono::system_clock::time_point date;
    std::string zone;
    std::string expected;
  };
  // The zone decides the day as well as the hour. 02:00 UTC on June 9 is 22:00 on June 8 in New
  // York, four hours behind in summer, so the question names Jun 8. Midnight reads 12:00 AM, and
  // only a path under the home is shortened to ~.
  const Case cases[] = {
      {"in the home", "/home/u/.codex/config.toml", june9 + std::chrono::hours(15) + std::chrono::minutes(41), "UTC",
       "Restore ~/.codex/config.toml to how it was Jun 9, 2025 at 3:41 PM?"},
      {"outside it, at midnight", "/etc/agents/AGENTS.md", june9, "UTC",
       "Restore /etc/agents/AGENTS.md to how it was Jun 9, 2025 at 12:00 AM?"},
      {"the day before in the zone", "/home/u/AGENTS.md", june9 + std::chrono::hours(2), "America/New_York",
       "Restore ~/AGENTS.md to how it was Jun 8, 2025 at 10:00 PM?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigHistory::Version version;
    version.path = c.path;
    version.date = c.date;
    EXPECT_EQ(historyRestoreQuestion(version, "/home/u", "en_US", c.zone), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick
