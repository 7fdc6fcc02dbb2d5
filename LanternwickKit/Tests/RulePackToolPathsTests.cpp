// The tools' configuration paths name each tool's files (and no look-alikes),
// and the inventory selectors find the servers and hooks in them.

#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/Selector.hpp"
#include "RuleEngine/Document/TOMLParser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// Passes path strings to classify with a home folder and one project root, and compares the tools,
// kind and format that come back. The test creates none of these files, so the paths alone are its
// input.
TEST(RulePackContentTests, ConfigurationPathsNameEachToolsFiles) {
  struct Case {
    std::string path;
    std::vector<std::string> tools;  // empty: no tool's configuration
    // These defaults only fill the near misses, which leave the loop before kind and format are
    // compared.
    PathKind kind = PathKind::settings;
    FileFormat format = FileFormat::json;
  };
  // The one project root given to classify. Paths built from it stand for project files, the
  // others for files in the home folder or below /etc.
  const std::string p = "/home/me/code/shop";
  const std::vector<Case> cases = {
      {"/home/me/.claude/settings.json", {"claude-code"}, PathKind::settings, FileFormat::json},
      {p + "/.claude/settings.local.json", {"claude-code"}, PathKind::settings, FileFormat::json},
      {"/etc/claude-code/managed-settings.json", {"claude-code"}, PathKind::settings, FileFormat::json},
      {"/home/me/.claude.json", {"claude-code"}, PathKind::appState, FileFormat::json},
      {p + "/.mcp.json", {"claude-code"}, PathKind::mcp, FileFormat::json},
      {p + "/CLAUDE.md", {"claude-code"}, PathKind::instructions, FileFormat::markdown},
      {p + "/packages/web/CLAUDE.md", {"claude-code"}, PathKind::instructions, FileFormat::markdown},
      {"/home/me/.claude/skills/review/SKILL.md", {"claude-code"}, PathKind::skills, FileFormat::markdown},
      {p + "/.claude/agents/tester.md", {"claude-code"}, PathKind::agents, FileFormat::markdown},
      {"/home/me/.claude/commands/git/commit.md", {"claude-code"}, PathKind::commands, FileFormat::markdown},
      {"/home/me/.claude/plugins/cache/tools/lint/1.0.0/hooks/hooks.json",
       {"claude-code"},
       PathKind::hooks,
       FileFormat::json},
      {"/home/me/.codex/config.toml", {"codex"}, PathKind::settings, FileFormat::toml},
      {"/home/me/.codex/AGENTS.md", {"codex"}, PathKind::instructions, FileFormat::markdown},
      {p + "/AGENTS.md", {"codex", "cursor", "opencode"}, PathKind::instructions, FileFormat::markdown},
      {"/home/me/.codex/prompts/review.md", {"codex"}, PathKind::commands, FileFormat::markdown},
      {"/home/me/.cursor/mcp.json", {"cursor"}, PathKind::mcp, FileFormat::jsonc},
      {p + "/.cursor/hooks.json", {"cursor"}, PathKind::hooks, FileFormat::jsonc},
      {"/etc/cursor/hooks.json", {"cursor"}, PathKind::hooks, FileFormat::jsonc},
      {p + "/.cursor/rules/frontend/style.mdc", {"cursor"}, PathKind::rules, FileFormat::mdc},
      {p + "/.cursor/rules/testing.md", {"cursor"}, PathKind::rules, FileFormat::markdown},
      {p + "/.cursorrules", {"cursor"}, PathKind::rules, FileFormat::text},
      {"/home/me/.gemini/settings.json", {"gemini-cli"}, PathKind::settings, FileFormat::jsonc},
      {"/etc/gemini-cli/settings.json", {"gemini-cli"}, PathKind::settings, FileFormat::jsonc},
      {"/home/me/.gemini/GEMINI.md", {"gemini-cli", "antigravity"}, PathKind::instructions, FileFormat::markdown},
      {p + "/GEMINI.md", {"gemini-cli"}, PathKind::instructions, FileFormat::markdown},
      {p + "/.gemini/commands/test/run.toml", {"gemini-cli"}, PathKind::commands, FileFormat::toml},
      {"/home/me/.gemini/extensions/jira/gemini-extension.json", {"gemini-cli"}, PathKind::plugins, FileFormat::jsonc},
      {"/home/me/.gemini/antigravity/mcp_config.json", {"antigravity"}, PathKind::mcp, FileFormat::jsonc},
      {p + "/.agent/rules/style.md", {"antigravity"}, PathKind::rules, FileFormat::markdown},
      {"/home/me/.codeium/windsurf/mcp_config.json", {"devin"}, PathKind::mcp, FileFormat::jsonc},
      {p + "/.windsurf/rules/style.md", {"devin"}, PathKind::rules, FileFormat::markdown},
      {p + "/.windsurfrules", {"devin"}, PathKind::rules, FileFormat::text},
      {"/home/me/.config/opencode/opencode.json", {"opencode"}, PathKind::settings, FileFormat::jsonc},
      {p + "/opencode.jsonc", {"opencode"}, PathKind::settings, FileFormat::jsonc},
      {p + "/.opencode/agent/review.md", {"opencode"}, PathKind::agents, FileFormat::markdown},
      // Near misses: look-alikes that no tool reads.
      {p + "/.claude/settings.json.bak", {}},
      {"/home/me/.claude/skills/SKILL.md", {}},
      {p + "/docs/README.md", {}},
      {"/home/me/.codex/sessions/2026/12/01/rollout-1.jsonl", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto found = classify(c.path, "/home/me", {p});
    if (c.tools.empty()) {
      EXPECT_FALSE(found.has_value());
      // A near miss has no result to read, so the comparisons below must be skipped.
      continue;
    }
    ASSERT_TRUE(found.has_value());
    // The order of the tools counts too. One path can belong to several tools and still has a
    // single kind and format: GEMINI.md in ~/.gemini belongs to gemini-cli and antigravity, while
    // the one in the project root belongs to gemini-cli alone.
    EXPECT_EQ(found->tools, c.tools);
    EXPECT_EQ(found->kind, c.kind);
    EXPECT_EQ(found->format, c.format);
  }
}

// What the inventory reads from one document with a tool's selectors: the
// server names, and each hook as its event and command.
struct InventoryReading {
  // In the order of the tool's selectors, and within one selector in the order of its matches.
  // Repeated names are kept.
  std::vector<std::string> servers;
  // Event, one space, then the command, as in "Stop say done".
  std::vector<std::string> hooks;
};

// Reads servers first, then hooks. An event selector leads to an object whose member names are
// event names; the command selector is then run on each member's value, not on the document root.
// A tool without an inventory gives an empty reading.
InventoryReading readInventory(const ToolSpec& tool, const Node& root) {
  InventoryReading reading;
  if (!tool.inventory) return reading;
  for (const auto& text : tool.inventory->mcpServers.value_or(std::vector<std::string>{})) {
    auto selector = Selector::parse(text);
    // A selector that doesn't parse is passed over here, because InventorySelectorsParse already
    // reports it by its text.
    if (!selector) continue;
    for (const auto& match : selector->matches(root)) {
      // Only an object counts as a server, whatever is inside it. A match without a key is
      // recorded as "?", so it shows up as a difference and isn't lost.
      if (match.node->value.isObject()) reading.servers.push_back(match.key.value_or("?"));
    }
  }
  // Without a command selector no hook can be read, but the servers found so far are still
  // returned.
  if (!tool.inventory->hookCommands) return reading;
  auto commands = Selector::parse(*tool.inventory->hookCommands);
  for (const auto& text : tool.inventory->hookEvents.value_or(std::vector<std::string>{})) {
    auto selector = Selector::parse(text);
    if (!selector || !commands) continue;
    for (const auto& match : selector->matches(root)) {
      const auto members = match.node->value.objectMembers();
      // A matched node that isn't an object has no events to go through.
      if (!members) continue;
      for (const auto& member : *members) {
        // Only events the tool lists are kept, and the comparison is case-sensitive. In the sample
        // with "PreToolUSe" the member is dropped here, so "./typo.sh" is missing from the
        // expected hooks.
        if (std::find(tool.hookEvents.begin(), tool.hookEvents.end(), member.key()) == tool.hookEvents.end()) continue;
        for (const auto& command : commands->matches(member.value)) {
          // A command that isn't a string adds nothing to the hooks.
          if (const auto line = command.node->value.stringValue()) {
            reading.hooks.push_back(std::string(member.key()) + " " + std::string(*line));
          }
        }
      }
    }
  }
  return reading;
}

// Runs each tool's own selectors from the pack over a small sample document. It covers what
// parsing a selector can't show: that the selector leads to the right place in that tool's layout.
TEST(RulePackContentTests, InventorySelectorsFindServersAndHooksInEachToolsFiles) {
  struct Case {
    std::string tool;
    std::string text;
    // Selects the parser for the text: TOML when true, JSON otherwise.
    bool toml;
    std::vector<std::string> servers;
    std::vector<std::string> hooks;
  };
  // The first sample has one server at the top level and one below a project, and expects them in
  // that order. In the opencode sample the command is an array, which makes no difference, because
  // only the value under the server's name has to be an object.
  const std::vector<Case> cases = {
      {"claude-code",
       R"({"mcpServers": {"github": {"command": "npx"}},
           "projects": {"/home/me/code/shop": {"mcpServers": {"postgres": {"command": "pg-mcp"}}}}})",
       false,
       {"github", "postgres"},
       {}},
      {"claude-code",
       R"({"hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "./guard.sh"}]}],
                     "Stop": [{"hooks": [{"type": "command", "command": "say done"}]}],
                     "PreToolUSe": [{"hooks": [{"type": "command", "command": "./typo.sh"}]}]}})",
       false,
       {},
       {"PreToolUse ./guard.sh", "Stop say done"}},
      {"codex",
       "model = \"gpt-5\"\n[mcp_servers.docs]\ncommand = \"npx\"\nargs = [\"-y\", \"docs-mcp\"]\n",
       true,
       {"docs"},
       {}},
      {"cursor", R"({"mcpServers": {"linear": {"url": "https://mcp.linear.app/sse"}}})", false, {"linear"}, {}},
      {"cursor",
       R"({"version": 1, "hooks": {"afterFileEdit": [{"command": "./hooks/format.sh"}]}})",
       false,
       {},
       {"afterFileEdit ./hooks/format.sh"}},
      {"gemini-cli",
       R"({"mcpServers": {"fs": {"command": "node", "args": ["fs.js"]}},
           "hooks": {"BeforeTool": [{"matcher": "run_shell_command",
                                     "hooks": [{"type": "command", "command": "./check.sh"}]}]}})",
       false,
       {"fs"},
       {"BeforeTool ./check.sh"}},
      {"antigravity",
       R"({"mcpServers": {"context7": {"serverUrl": "https://mcp.context7.com/mcp"}}})",
       false,
       {"context7"},
       {}},
      {"devin",
       R"({"hooks": {"pre_run_command": [{"command": "python3 audit.py", "show_output": true}]}})",
       false,
       {},
       {"pre_run_command python3 audit.py"}},
      {"opencode", R"({"mcp": {"jira": {"type": "local", "command": ["npx", "jira-mcp"]}}})", false, {"jira"}, {}},
  };
  for (const auto& c : cases) {
    // Several cases share a tool, so the first 40 characters of the text are added to tell them
    // apart in a failure.
    SCOPED_TRACE(c.tool + ": " + c.text.substr(0, 40));
    const ToolSpec* tool = builtInPack().tool(c.tool);
    // The tool is looked up by id and dereferenced below, so an id the pack lacks must stop the
    // test here.
    ASSERT_NE(tool, nullptr);
    // Both parsers give the same type of result, so the reading below is the same for either
    // format.
    auto root = c.toml ? TOMLParser{}.parse(c.text) : JSONParser{}.parse(c.text);
    ASSERT_TRUE(root.has_value()) << root.error().message;
    InventoryReading reading = readInventory(*tool, *root);
    EXPECT_EQ(reading.servers, c.servers);
    EXPECT_EQ(reading.hooks, c.hooks);
  }
}

}  // namespace
}  // namespace lanternwick
