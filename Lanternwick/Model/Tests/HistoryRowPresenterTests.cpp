#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"

#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace lanternwick {
namespace {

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

TEST(HistoryRowPresenterTests, ReasonsAreToldApartByTheirStart) {
  EXPECT_EQ(historyReasonKind("After Codex updated to 0.31.0"), HistoryReasonKind::afterUpdate);
  EXPECT_EQ(historyReasonKind("Restored the version from Jun 9"), HistoryReasonKind::restored);
  EXPECT_EQ(historyReasonKind("First saved"), HistoryReasonKind::other);
  EXPECT_EQ(historyReasonKind("after"), HistoryReasonKind::other);
  EXPECT_EQ(emptyDiffText(false), "The first copy Lanternwick saved of this file.");
  EXPECT_EQ(emptyDiffText(true), "No changes from the version before.");
}

std::string numbered(int count, int changedAt = 0, const std::string& change = "") {
  std::string text;
  for (int line = 1; line <= count; ++line) text += (line == changedAt ? change : "line " + std::to_string(line)) + "\n";
  return text;
}

TEST(HistoryRowPresenterTests, DiffsAgainstTheVersionBeforeInARealHistory) {
  TemporaryFolder folder;
  ConfigHistory history(folder / "history");
  const std::string file = folder / "settings.json";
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

  const auto same = save(numbered(40));
  EXPECT_TRUE(loadHistoryDiff(history, same).empty()) << "identical text";
  EXPECT_TRUE(history.previousVersion(same).has_value());

  const auto one = save(numbered(40, 20, "line twenty"));
  HistoryDiffLook look = presentHistoryDiff(loadHistoryDiff(history, one));
  ASSERT_EQ(look.rows.size(), 8u) << "three lines each side, the removed and the added line";
  for (const auto& row : look.rows) EXPECT_FALSE(row.gap);
  EXPECT_EQ(look.rows[0].number, "17");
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
  EXPECT_TRUE(loadHistoryDiff(history, two).empty());
}

TEST(HistoryRowPresenterTests, DiffShowsFourHundredEntriesMasked) {
  std::vector<LineDiff::Entry> diff;
  for (int index = 0; index < 401; ++index)
    diff.push_back(LineDiff::Line{index, LineDiff::Kind::added, "x" + std::to_string(index), index + 1});
  diff[1] = std::nullopt;
  diff[2] = LineDiff::Line{2, LineDiff::Kind::removed, R"(  "apiKey": "sk-live-1234567890abcdef",)", 3};
  const HistoryDiffLook look = presentHistoryDiff(diff);
  EXPECT_EQ(look.rows.size(), 400u);
  EXPECT_EQ(look.footer, "1 more lines not shown.");
  EXPECT_TRUE(look.rows[1].gap);
  EXPECT_EQ(look.rows[2].text.find("sk-live-1234567890abcdef"), std::string::npos) << look.rows[2].text;
  EXPECT_NE(look.rows[2].text.find("apiKey"), std::string::npos);
  EXPECT_EQ(look.added, 399u) << "counted over every entry, gaps left out";
  EXPECT_EQ(look.removed, 1u);
}

}  // namespace
}  // namespace lanternwick
