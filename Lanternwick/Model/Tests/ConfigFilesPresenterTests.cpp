/*
 * Checks the functions that turn a report, a rule pack and a search text into what the
 * configuration screen shows. They are called directly with plain values, so no model or harness
 * is involved. Small builders make the pack and the reports, and a flattening helper turns
 * sections into strings that can be compared at once. The remaining tests cover what those strings
 * leave out, then the symbol and label tables, the subtitle and the tabs.
 */
#include "Lanternwick/Model/Config/ConfigFilesPresenter.hpp"
#include "Lanternwick/Model/Config/ConfigScreenPresenter.hpp"
#include "Lanternwick/Model/Tests/Support/ConfigRecords.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using records::file;
using records::tool;

// The presenter shortens this prefix to "~", so /home/u/.codex/config.toml is shown as
// ~/.codex/config.toml.
constexpr std::string_view home = "/home/u";

// The order of the tools matters: sections are expected in this order, not in the order of the
// report's files.
RulePack pack() {
  RulePack made;
  made.tools = {tool("claude-code", "Claude Code"), tool("codex", "Codex"), tool("cursor", "Cursor")};
  return made;
}

DoctorReport reportOf(std::vector<DiscoveredFile> files) {
  DoctorReport made;
  made.files = std::move(files);
  return made;
}

// As the model names tools: the pack's name, "All tools" for "any", else the id.
std::string toolName(std::string_view id) {
  // Looping over a member of the temporary pack keeps the whole pack alive until the loop ends,
  // and the name is returned as a copy.
  for (const ToolSpec& spec : pack().tools)
    if (spec.id == id) return spec.name;
  if (id == "any") return "All tools";
  return std::string(id);
}

// "title (count): path | applicability; path | applicability"
std::vector<std::string> sectionTexts(const ConfigFilesLook& look) {
  // Every row ends in a semicolon, the last one too. The tool id, the symbol and the full path
  // aren't included, so a mistake in those wouldn't show here.
  std::vector<std::string> texts;
  for (const ConfigFileSection& section : look.sections) {
    std::string text = section.title + " (" + section.countText + "):";
    for (const ConfigFileRow& row : section.rows) text += " " + row.shownPath + " | " + row.applicability + ";";
    texts.push_back(text);
  }
  return texts;
}

TEST(ConfigFilesPresenterTests, SectionsFollowThePackAndNameTheOtherTools) {
  // Claude Code is listed for four of these paths, but the skills folder is dropped, which leaves
  // 3 files. The file of "other-tool" gets no section because the pack lacks that tool. The "any"
  // on config.toml only adds "shared with All tools" under Codex and doesn't spread the file to
  // the other sections.
  const DoctorReport shared = reportOf({
      file("/home/u/.claude/settings.json", {"claude-code"}),
      file("/home/u/.claude/skills", {"claude-code"}, PathKind::skills, FileFormat::directory),
      file("/home/u/code/shop/.mcp.json", {"claude-code", "codex", "cursor"}, PathKind::mcp),
      file("/home/u/code/shop/AGENTS.md", {"codex", "claude-code"}, PathKind::instructions, FileFormat::markdown),
      file("/etc/agents/managed.json", {"other-tool"}),
      file("/home/u/.codex/config.toml", {"codex", "any"}, PathKind::settings, FileFormat::toml),
  });
  struct Case {
    std::string name;
    std::optional<DoctorReport> report;
    std::optional<RulePack> pack;
    std::string search;
    std::vector<std::string> sections;
    std::string emptyTitle;
  };
  // The empty title is expected even where sections exist, as in the first case, because it
  // depends on whether a search was typed. The search "agents.md " finds nothing because its
  // trailing space is kept, although AGENTS.md would match without it.
  const Case cases[] = {
      {"a folder never shows or counts, a shared file shows in each section",
       shared,
       pack(),
       "",
       {"Claude Code (3 files): ~/.claude/settings.json | Settings; ~/code/shop/.mcp.json | MCP servers, shared with "
        "Codex, Cursor; ~/code/shop/AGENTS.md | Instructions, shared with Codex;",
        "Codex (3 files): ~/code/shop/.mcp.json | MCP servers, shared with Claude Code, Cursor; ~/code/shop/AGENTS.md "
        "| Instructions, shared with Claude Code; ~/.codex/config.toml | Settings, shared with All tools;",
        "Cursor (1 file): ~/code/shop/.mcp.json | MCP servers, shared with Claude Code, Codex;"},
       "No config files found"},
      {"a search keeps only the sections with a matching file, case ignored",
       shared,
       pack(),
       "SETTINGS",
       {"Claude Code (1 file): ~/.claude/settings.json | Settings;"},
       "No matches"},
      {"the search is used as typed, a space included", shared, pack(), "agents.md ", {}, "No matches"},
      {"a search matches the full path, not the shortened one",
       shared,
       pack(),
       "/home/u/.codex",
       {"Codex (1 file): ~/.codex/config.toml | Settings, shared with All tools;"},
       "No matches"},
      {"no report", std::nullopt, pack(), "", {}, "No config files found"},
      {"no pack", shared, std::nullopt, "", {}, "No config files found"},
      {"only a tool outside the pack",
       reportOf({file("/etc/agents/managed.json", {"other-tool"})}),
       pack(),
       "",
       {},
       "No config files found"},
      {"only folders",
       reportOf({file("/home/u/.claude/agents", {"claude-code"}, PathKind::agents, FileFormat::directory)}),
       pack(),
       "",
       {},
       "No config files found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The naming function is passed in, so the presenter can name "any", which isn't a tool of the
    // pack.
    const ConfigFilesLook look = presentConfigFiles(c.report, c.pack, c.search, home, &toolName);
    EXPECT_EQ(sectionTexts(look), c.sections);
    EXPECT_EQ(look.emptyTitle, c.emptyTitle);
    // The message follows the search text alone: even a report with no usable files suggests a
    // different filter once something was typed.
    EXPECT_EQ(look.emptyMessage,
              c.search.empty() ? "Add the folders where your projects live in Settings." : "Try a different filter.");
  }
}

TEST(ConfigFilesPresenterTests, RowsKeepTheirPathAndTheKindsSymbol) {
  const ConfigFilesLook look = presentConfigFiles(
      reportOf({file("/home/u/.codex/prompts/ship.md", {"codex"}, PathKind::commands, FileFormat::markdown)}), pack(),
      "", home, &toolName);
  // Stops the test here if the section is missing, since the lines below index into the list.
  ASSERT_EQ(look.sections.size(), 1u);
  EXPECT_EQ(look.sections[0].toolID, "codex");
  // A file with one tool shows just its kind, with no "shared with" part. The row keeps the full
  // path beside the shortened one, and the last text names the section's tool.
  EXPECT_EQ(look.sections[0].rows,
            (std::vector<ConfigFileRow>{{"/home/u/.codex/prompts/ship.md", "~/.codex/prompts/ship.md", "terminal",
                                         "Command", "Open ~/.codex/prompts/ship.md in your editor, as Codex's"}}));
}

TEST(ConfigFilesPresenterTests, EveryKindHasItsLabelAndSymbol) {
  struct Case {
    PathKind kind;
    std::string_view symbol;
    std::string_view label;
  };
  const Case cases[] = {
      {PathKind::settings, "gearshape", "Settings"},
      {PathKind::mcp, "server.rack", "MCP servers"},
      {PathKind::instructions, "text.book.closed", "Instructions"},
      {PathKind::hooks, "link", "Hooks"},
      {PathKind::skills, "wand.and.stars", "Skill"},
      {PathKind::agents, "person.2", "Subagent"},
      {PathKind::rules, "list.bullet.rectangle", "Rule"},
      {PathKind::commands, "terminal", "Command"},
      {PathKind::appState, "gearshape", "App state and MCP servers"},
      {PathKind::plugins, "puzzlepiece.extension", "Plugin"},
      {PathKind::transcripts, "doc.text", "Transcripts"},
      {PathKind::sessions, "doc.text", "Sessions"},
      {PathKind::worktrees, "arrow.triangle.branch", "Worktrees"},
      {PathKind::logs, "doc.text", "Logs"},
  };
  // Ties the table to the enum's size, so a kind added without a row here fails the test.
  ASSERT_EQ(std::size(cases), allCases<PathKind>().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(toText(c.kind));
    EXPECT_EQ(pathKindSymbol(c.kind), c.symbol);
    EXPECT_EQ(pathKindLabel(c.kind), c.label);
  }
}

TEST(ConfigFilesPresenterTests, TheConfigSubtitleSaysWhenTheLastCheckFinished) {
  // The time is 15:41 UTC. Locale and time zone are passed explicitly below, so "3:41 PM" doesn't
  // depend on the machine's settings.
  const Date finished =
      std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15) + std::chrono::minutes(41);
  struct Case {
    std::string name;
    bool isChecking;
    std::optional<Date> finishedAt;
    std::string subtitle;
  };
  // A running check takes precedence over an earlier finish time. With neither, the subtitle is
  // empty.
  const Case cases[] = {
      {"checking before the first report", true, std::nullopt, "Checking\u2026"},
      {"checking again", true, finished, "Checking\u2026"},
      {"no report", false, std::nullopt, ""},
      {"a report", false, finished, "Checked at 3:41 PM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(configSubtitle(c.isChecking, c.finishedAt, "en_US", "UTC"), c.subtitle);
  }
  // Text is matched with its case, so "History" gives a tab and "history" gives none.
  EXPECT_EQ(enumFromText<ConfigTab>("History"), ConfigTab::history);
  EXPECT_EQ(enumFromText<ConfigTab>("history"), std::nullopt) << "only the raw value makes a tab";
  // Pins the order of the tabs as well as the set, because arrays compare element by element.
  EXPECT_EQ(allCases<ConfigTab>(), (std::array{ConfigTab::findings, ConfigTab::inventory, ConfigTab::history}));
}

}  // namespace
}  // namespace lanternwick
