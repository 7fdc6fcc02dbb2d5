/*
 * Checks the texts, groups and choices shown for what is set up in each tool: MCP servers, skills,
 * instruction files and hooks. Servers of one name form a card, which keeps all its entries beside
 * the ones a search shows. Copy choices must come from all of them, so that a search never changes
 * what a copy would do. Names of tools come from the shared naming object, and each function gets
 * plain values and returns a text or a small struct to compare.
 */
#include "Lanternwick/Model/Inventory/InventoryPresenter.hpp"
#include "Lanternwick/Model/Tests/Support/ConfigRecords.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using records::entry;

// The return type is spelled out because the branches return both string literals and a
// std::string, which a lambda can't deduce as one type.
const ToolNaming naming{[](std::string_view id) -> std::string {
                          if (id == "claude-code") return "Claude Code";
                          if (id == "codex") return "Codex";
                          if (id == "cursor") return "Cursor";
                          return std::string(id);
                        },
                        [](const std::vector<std::string>& ids) {
                          // Needs one to three ids. Any id other than Claude Code's or Codex's
                          // reads as Cursor, which is enough for the three tools used here.
                          std::vector<std::string> names;
                          for (const auto& id : ids)
                            names.push_back(id == "claude-code" ? "Claude Code" : id == "codex" ? "Codex" : "Cursor");
                          if (names.size() == 1) return names[0];
                          if (names.size() == 2) return names[0] + " and " + names[1];
                          return names[0] + ", " + names[1] + ", and " + names[2];
                        }};

TEST(InventoryPresenterTests, WorksText) {
  struct Case {
    std::string name;
    MCPCheckResult result;
    std::string expected;
  };
  // A version is shown only beside a server name, so "2.0" alone gives plain "Works". Zero tools
  // is an answer and is written out, while an unknown count is left out.
  const std::vector<Case> cases = {
      {"all three", MCPCheckResult::passed("github", "1.2.0", 12), "Works: github 1.2.0, 12 tools"},
      {"one tool", MCPCheckResult::passed(std::nullopt, std::nullopt, 1), "Works: 1 tool"},
      {"no tools", MCPCheckResult::passed(std::nullopt, std::nullopt, 0), "Works: 0 tools"},
      {"only a version", MCPCheckResult::passed(std::nullopt, "2.0", std::nullopt), "Works"},
      {"nothing", MCPCheckResult::passed(std::nullopt, std::nullopt, std::nullopt), "Works"},
      {"only the server", MCPCheckResult::passed("files", std::nullopt, std::nullopt), "Works: files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mcpWorksText(c.result), c.expected);
  }
}

TEST(InventoryPresenterTests, NamesSortAsAFileBrowserDoesAndAlikeNamesByRawText) {
  // Digits compare as a number, so fs2 comes before fs10, where a plain text sort would put fs10
  // first.
  std::vector<std::string> names = {"fs10", "fs2", "Alpha"};
  std::ranges::sort(names, mcpNamePrecedes);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "fs2", "fs10"}));
  // Names that differ only in case are ordered by their raw text, 'A' before 'a'. Both starting
  // orders are tried because std::ranges::sort isn't stable: if the two counted as equal, the
  // result could depend on the input.
  for (auto start : {std::vector<std::string>{"alpha", "Alpha"}, std::vector<std::string>{"Alpha", "alpha"}}) {
    std::ranges::sort(start, mcpNamePrecedes);
    EXPECT_EQ(start, (std::vector<std::string>{"Alpha", "alpha"}));
  }
}

TEST(InventoryPresenterTests, CopyChoices) {
  const std::vector<std::string> targets = {"claude-code", "codex", "cursor"};
  struct Case {
    std::string name;
    std::vector<Inventory::MCPServer> entries;
    std::vector<std::string> titles;
  };
  // There is one choice for each different setup, named after the first tool that has it, and it
  // reaches the targets that don't have that same setup. With "npx gh" in Claude Code and "docker
  // gh" in Codex, each can replace the other and both can go to Cursor. When every target already
  // has the setup no choice is left.
  const std::vector<Case> cases = {
      {"one entry", {entry("gh", "claude-code", "npx gh")}, {"Use Claude Code's setup in Codex and Cursor"}},
      {"equal keys",
       {entry("gh", "claude-code", "npx gh"), entry("gh", "codex", "npx gh")},
       {"Use Claude Code's setup in Cursor"}},
      {"different keys in entry order",
       {entry("gh", "claude-code", "npx gh"), entry("gh", "codex", "docker gh")},
       {"Use Claude Code's setup in Codex and Cursor", "Use Codex's setup in Claude Code and Cursor"}},
      {"one tool twice, the same setup",
       {entry("gh", "claude-code", "npx gh"), entry("gh", "claude-code", "npx gh", "/home/u/code/app")},
       {"Use Claude Code's setup in Codex and Cursor"}},
      {"everyone has it",
       {entry("gh", "claude-code", "npx gh"), entry("gh", "codex", "npx gh"), entry("gh", "cursor", "npx gh")},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> titles;
    for (const auto& choice : mcpSyncChoices(c.entries, targets)) titles.push_back(mcpChoiceTitle(choice, naming));
    EXPECT_EQ(titles, c.titles);
  }
}

// A copy whose tool command is missing can only fail: it is shown with what
// it needs, never offered beside the ones that work.
TEST(InventoryPresenterTests, ACopyToAToolWithoutItsCommandIsShownAsNeedingIt) {
  const std::vector<std::string> targets = {"claude-code", "codex", "cursor"};
  // Maps a tool to the reason it can't take a copy. Tools not in the map can.
  const std::map<std::string, std::string> noCodex = {{"codex", "Needs the codex command, which isn't installed."}};
  struct Case {
    std::string name;
    std::vector<Inventory::MCPServer> entries;
    std::vector<std::string> titles;
    std::vector<bool> offered;
  };
  // One setup splits into two choices here, the tools that can take it first and the one that
  // can't after them. In the last case Codex is only the source, so its missing command doesn't
  // matter.
  const std::vector<Case> cases = {
      {"Codex lacks it",
       {entry("gh", "claude-code", "npx gh")},
       {"Use Claude Code's setup in Cursor", "Use Claude Code's setup in Codex (needs the codex command)"},
       {true, false}},
      {"only Codex lacks it",
       {entry("gh", "claude-code", "npx gh"), entry("gh", "cursor", "npx gh")},
       {"Use Claude Code's setup in Codex (needs the codex command)"},
       {false}},
      {"Codex has it already",
       {entry("gh", "codex", "npx gh")},
       {"Use Codex's setup in Claude Code and Cursor"},
       {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> titles;
    std::vector<bool> offered;
    for (const auto& choice : mcpSyncChoices(c.entries, targets, noCodex)) {
      titles.push_back(mcpChoiceTitle(choice, naming));
      // A choice carries the reason it is unavailable, and one without a reason is on offer.
      offered.push_back(!choice.unavailable);
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(offered, c.offered);
  }
}

TEST(InventoryPresenterTests, ChoicesAndTheReplacedEntryComeFromEveryEntryNotTheShownOnes) {
  // Only Claude Code's entry has "app" in its project, so the search shows one entry of the card's
  // two.
  const std::vector<Inventory::MCPServer> all = {entry("gh", "claude-code", "npx gh", "/home/u/app", "/a"),
                                                 entry("gh", "cursor", "npx gh", std::nullopt, "/b")};
  // A search that hides Cursor's equal entry still offers Cursor nothing.
  const auto groups = mcpCardGroups(all, "app");
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].shown.size(), 1u);
  EXPECT_EQ(groups[0].shown[0].tool, "claude-code");
  EXPECT_TRUE(mcpSyncChoices(groups[0].all, {"claude-code", "cursor"}).empty());
  // The contrast to the check above: judged by the shown entry alone, Cursor would seem to lack a
  // server it already has.
  EXPECT_FALSE(mcpSyncChoices(groups[0].shown, {"claude-code", "cursor"}).empty())
      << "what the shown entries alone offer";
  // The entry a copy to that tool would replace, found here although the search hides it. A tool
  // without the server has none.
  EXPECT_EQ(mcpExistingEntry(groups[0].all, "cursor")->path, "/b");
  EXPECT_EQ(mcpExistingEntry(all, "codex"), std::nullopt);
}

TEST(InventoryPresenterTests, ACardShowsOnlyItsMatchingEntriesButKnowsThemAll) {
  // "shop" is found only in the first entry's project, so the other cards drop out and db keeps
  // its Codex entry in all but not in shown. The cards sort by name whatever order the entries
  // come in.
  const std::vector<Inventory::MCPServer> servers = {
      entry("db", "claude-code", "pg", "/home/u/shop"), entry("db", "codex", "pg", "/home/u/atlas"),
      entry("fs10", "codex", "x"), entry("fs2", "codex", "x"), entry("Alpha", "codex", "x")};
  const auto groups = mcpCardGroups(servers, "shop");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "db");
  EXPECT_EQ(groups[0].shown.size(), 1u);
  EXPECT_EQ(groups[0].all.size(), 2u);
  std::vector<std::string> order;
  for (const auto& group : mcpCardGroups(servers, "")) order.push_back(group.name);
  EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "db", "fs2", "fs10"}));
}

// Each tool is written in its own way, Codex through its command and Cursor through its file, so
// the note has one sentence per target, in the order given, and the shared sentence about saved
// copies last.
TEST(InventoryPresenterTests, SyncNoteInTargetOrder) {
  EXPECT_EQ(mcpSyncNote({"codex", "cursor"}),
            "Codex's entry in ~/.codex/config.toml is replaced with `codex mcp add`. Cursor's mcp.json gets the new "
            "entry. A copy of each file is saved in Config History first.");
}

// An entry with a project is labelled by the folder's last name, with the full place shortened by
// ~ in the longer text. One without a project applies everywhere.
TEST(InventoryPresenterTests, HomeAndScope) {
  EXPECT_EQ(mcpScope(entry("a", "codex", "x", "/home/u/code/app"), "/home/u"),
            (MCPScopeLook{"app", "folder", "Only in ~/code/app"}));
  EXPECT_EQ(mcpScope(entry("a", "codex", "x"), "/home/u"),
            (MCPScopeLook{"All projects", "person", "Set up for every project"}));
}

TEST(InventoryPresenterTests, AgreementAndRemote) {
  auto remote = entry("r", "codex", "https://mcp.example.com");
  // A remote server has a URL and no command, so the command the helper may have set is cleared
  // first.
  remote.definition.command.reset();
  remote.definition.url = "https://mcp.example.com";
  // Copied only after the definition is complete, so that plain differs from remote in its target
  // alone. That one difference is enough for the card not to count as all the same.
  auto plain = remote;
  plain.target = "http://localhost:3000";
  // A card is remote only if all its entries are. One entry that runs a command makes it a local
  // one, while an http address on localhost still counts as remote.
  EXPECT_TRUE(mcpCardIsRemote({remote, plain}));
  EXPECT_FALSE(mcpCardIsRemote({remote, entry("r", "codex", "npx r")}));
  EXPECT_TRUE(mcpCardAllSame({remote, remote}));
  EXPECT_FALSE(mcpCardAllSame({remote, plain}));
}

// "Same everywhere" only when every tool a copy could reach has the server:
// after a copy that failed, the entries read back still lack it there.
TEST(InventoryPresenterTests, TheAgreementChipComesFromTheEntriesAsTheyAre) {
  const std::vector<std::string> targets = {"claude-code", "codex", "cursor"};
  const auto claude = entry("gh", "claude-code", "npx gh");
  const auto cursor = entry("gh", "cursor", "npx gh");
  const auto codex = entry("gh", "codex", "npx gh");
  struct Case {
    std::string name;
    std::vector<Inventory::MCPServer> entries;
    std::optional<MCPAgreementLook> expected;
  };
  // One entry has nothing to agree with, so it gets no chip. In the last case Codex lacks the
  // server too, but the difference between the two setups is told first.
  const std::vector<Case> cases = {
      {"one entry", {claude}, std::nullopt},
      {"every tool alike", {claude, cursor, codex}, MCPAgreementLook{"Same everywhere", true}},
      {"alike, but Codex lacks it", {claude, cursor}, MCPAgreementLook{"Not set up in Codex", false}},
      {"set up differently",
       {claude, entry("gh", "cursor", "docker gh")},
       MCPAgreementLook{"Set up differently", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mcpAgreement(c.entries, c.entries, targets, naming), c.expected);
  }
}

TEST(InventoryPresenterTests, SharingTexts) {
  const Inventory::Item skill{"pdf", "", {"claude-code"}, "/home/u/.claude/skills/pdf"};
  // The flag at the end of each destination says something is already there. For a skill that
  // means the destination is skipped, for an instruction file that it is replaced.
  const SharePlan skillPlan{
      SharePlan::Kind::skill,
      skill.path,
      {{"/home/u/.codex/skills/pdf", {"codex"}, false}, {"/home/u/.cursor/skills/pdf", {"cursor"}, true}},
      std::nullopt};
  const Inventory::Item file{"CLAUDE.md", "3 lines", {"claude-code"}, "/home/u/CLAUDE.md"};
  // One file can serve several tools: Codex and Cursor both read this AGENTS.md, so the dialog
  // names both for a single destination.
  const SharePlan filePlan{
      SharePlan::Kind::instructions, file.path, {{"/home/u/AGENTS.md", {"codex", "cursor"}, true}}, std::nullopt};
  struct Case {
    std::string name;
    SharePlan plan;
    Inventory::Item item;
    std::optional<std::string> source;
    ShareDialogText expected;
  };
  // The title names only the tools that are reached, so the skipped Cursor is missing from the
  // skill's. Replacing a file changes the button and adds the note about saved copies. The @ note
  // needs an @ as the very first character of a line: "  @docs/style.md" and "me@x" don't bring it
  // up, and neither does a source that couldn't be read.
  const std::vector<Case> cases = {
      {"a skill with one new and one existing destination",
       skillPlan,
       skill,
       std::nullopt,
       {"Share pdf with Codex?",
        "Copies it to ~/.codex/skills/pdf (Codex).\nSkipped ~/.cursor/skills/pdf: a skill with that name is already "
        "there.",
        "Share"}},
      {"an instruction file replacing one",
       filePlan,
       file,
       std::string("Be brief.\n"),
       {"Share CLAUDE.md with Codex and Cursor?",
        "Replaces ~/AGENTS.md (Codex and Cursor).\nA copy of each replaced file is saved in Config History first.",
        "Replace and Share"}},
      {"an @ import at a line's start",
       filePlan,
       file,
       std::string("Be brief.\n\n@docs/style.md\n"),
       {"Share CLAUDE.md with Codex and Cursor?",
        "Replaces ~/AGENTS.md (Codex and Cursor).\nA copy of each replaced file is saved in Config History "
        "first.\nIts @ imports only work in Claude Code; other tools read those lines as plain text.",
        "Replace and Share"}},
      {"an @ after spaces",
       filePlan,
       file,
       std::string("  @docs/style.md\nmail me@x\n"),
       {"Share CLAUDE.md with Codex and Cursor?",
        "Replaces ~/AGENTS.md (Codex and Cursor).\nA copy of each replaced file is saved in Config History first.",
        "Replace and Share"}},
      {"an unreadable source drops the note",
       filePlan,
       file,
       std::nullopt,
       {"Share CLAUDE.md with Codex and Cursor?",
        "Replaces ~/AGENTS.md (Codex and Cursor).\nA copy of each replaced file is saved in Config History first.",
        "Replace and Share"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shareDialogText(c.plan, c.item, naming, "/home/u", c.source), c.expected);
  }
  // Cursor is left out since its destination is skipped.
  EXPECT_EQ(shareReachText(skillPlan, naming), "Codex");
  // A single result shows its own message. Several are only counted, three here even though they
  // are the same one.
  const ConfigFixer::Applied one{"/a", "Copied to ~/.codex/skills/pdf.", std::nullopt, true};
  EXPECT_EQ(sharedText({one}), "Copied to ~/.codex/skills/pdf.");
  EXPECT_EQ(sharedText({one, one, one}), "Shared to 3 places.");
}

TEST(InventoryPresenterTests, KindsCountsAndSearch) {
  EXPECT_EQ(inventorySearchPrompt(InventoryKind::mcp), "Filter MCP servers");
  EXPECT_EQ(inventorySearchPrompt(InventoryKind::hooks), "Filter hooks");
  // Keys match by exact case, so "MCP servers" is no kind and gives no value.
  EXPECT_EQ(inventoryKindFromKey("MCP Servers"), InventoryKind::mcp);
  EXPECT_EQ(inventoryKindFromKey("MCP servers"), std::nullopt);
  EXPECT_EQ(inventoryEmptyTitle(InventoryKind::skills, ""), "No skills found");
  EXPECT_EQ(inventoryEmptyTitle(InventoryKind::skills, "x"), "No matches");
  EXPECT_EQ(inventoryEmptyMessage(""), "Nothing like this is set up in your watched projects.");
  // A lone space counts as a filter, so the message suggests changing it instead of saying that
  // nothing is set up.
  EXPECT_EQ(inventoryEmptyMessage(" "), "Try a different filter.");

  DoctorReport report;
  // Two entries with one name make one card, so the tile counts 1, even though their setups
  // differ.
  report.inventory.mcpServers = {entry("gh", "claude-code", "x"), entry("gh", "codex", "y")};
  DiscoveredFile file;
  file.path = "/home/u/AGENTS.md";
  file.tools = {"codex", "cursor"};
  DiscoveredFile folder;
  folder.path = "/home/u/.claude/skills";
  // The format keeps this one out of the files tile, which counts only AGENTS.md of the two.
  folder.format = FileFormat::directory;
  report.files = {file, folder};
  EXPECT_EQ(inventoryTileCount(InventoryKind::mcp, report), 1);
  EXPECT_EQ(inventoryTileCount(InventoryKind::files, report), 1);
  EXPECT_EQ(inventoryTileCount(InventoryKind::hooks, std::nullopt), 0);
  // An empty search matches everything, even an item with no texts at all. Otherwise one of the
  // texts has to contain the search, in any case, and spaces count.
  EXPECT_TRUE(inventoryMatches("", {}));
  EXPECT_TRUE(inventoryMatches("SHOP", {"a", "/home/u/shop"}));
  EXPECT_FALSE(inventoryMatches(" shop", {"/home/u/shop"})) << "used as typed";
}

TEST(InventoryPresenterTests, AHooksPlaceIsItsFileShortAndTheLineOfItsCommand) {
  struct Case {
    std::string name;
    std::string path;
    std::int64_t line;
    std::string expected;
  };
  // The line number follows the path after a colon and is written without a thousands separator,
  // as in "~/settings.json:1234".
  const Case cases[] = {
      {"in the home", "/home/u/.claude/settings.json", 12, "~/.claude/settings.json:12"},
      {"outside it, on the first line", "/etc/claude/settings.json", 1, "/etc/claude/settings.json:1"},
      {"a file right in the home", "/home/u/settings.json", 1234, "~/settings.json:1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inventory::Hook hook;
    hook.event = "PreToolUse";
    hook.command = "lint";
    hook.tool = "claude-code";
    hook.path = c.path;
    hook.line = c.line;
    EXPECT_EQ(hookPlaceText(hook, "/home/u"), c.expected);
  }
}

TEST(InventoryPresenterTests, SkillChips) {
  EXPECT_EQ(duplicateChipText(2), "In 2 places");
  // No record and a record of zero uses read the same. The help text then limits the claim to this
  // computer, while a skill used once needs no help text.
  EXPECT_EQ(skillUseChip(std::nullopt).text, "Not used yet");
  EXPECT_EQ(skillUseChip(SkillUse{0, std::nullopt}).text, "Not used yet");
  EXPECT_EQ(skillUseChip(SkillUse{1, std::nullopt}), (SkillUseChip{"Used once", true, ""}));
  EXPECT_EQ(skillUseChip(SkillUse{3, std::nullopt}).text, "Used 3 times");
  EXPECT_NE(skillUseChip(std::nullopt).help.find("on this computer"), std::string::npos);
}

}  // namespace
}  // namespace lanternwick
