// Every rule of the built-in pack through the engine, on a fixture that must
// trigger it and a near miss that must not; the patterns on the texts they
// must and must not flag; and the rename-key fixes the pack offers.

#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "RuleEngine/Engine/CrossFileChecks.hpp"
#include "RuleEngine/Engine/KeyRenamer.hpp"
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"
#include "RuleEngine/Text/Regex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// ---------------------------------------------------------------------------
// Each rule against a file that must trigger it and a near miss that must not.

constexpr std::string_view home = "/home/ana";
constexpr std::string_view shop = "/home/ana/code/shop";

struct FixtureFile {
  std::string path;  // absolute
  std::string contents;
  std::vector<std::string> tools;
  std::optional<FileFormat> format = std::nullopt;
  bool inShop = false;  // belongs to the project /home/ana/code/shop
};

SourceFile sourceFile(const FixtureFile& file) {
  SourceFile source;
  source.path = file.path;
  source.contents = file.contents;
  source.format = file.format;
  source.tools = file.tools;
  if (file.inShop) source.projectRoot = std::string(shop);
  return source;
}

std::vector<Finding> evaluateRule(const std::string& ruleID, const std::vector<FixtureFile>& files,
                                  std::shared_ptr<const FactProvider> facts, std::map<std::string, SemVer> versions) {
  std::vector<SourceFile> sources;
  for (const auto& file : files) sources.push_back(sourceFile(file));
  return evaluatePack(builtInPack(), home, std::move(sources), std::move(facts), std::move(versions),
                      std::set<std::string>{ruleID});
}

std::string repeatedLines(int count, std::string_view line) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += line;
    text += '\n';
  }
  return text;
}

struct RuleCase {
  std::string name;
  std::string ruleID;
  std::vector<FixtureFile> files;
  std::function<void(RecordingFacts&)> facts = nullptr;
  std::map<std::string, SemVer> versions = {};
  // Empty for a near miss; otherwise the findings' "line:column message", in order.
  std::vector<std::string> expected = {};
};

const std::string claudeSettings = std::string(home) + "/.claude/settings.json";
const std::string shopSettings = std::string(shop) + "/.claude/settings.json";
const std::string shopLocalSettings = std::string(shop) + "/.claude/settings.local.json";

std::vector<RuleCase> ruleCases() {
  const std::vector<std::string> claude{"claude-code"};
  const std::vector<std::string> agentsMd{"codex", "cursor", "opencode"};
  const std::string ghToken = "ghp_" + std::string(36, 'x');
  std::vector<RuleCase> cases = {
      // parse
      {.name = "BrokenClaudeSettings",
       .ruleID = "claude-json-unreadable",
       .files = {{.path = claudeSettings,
                  .contents = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\",]}\n}\n",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected = {"@2"}},
      {.name = "ValidClaudeSettings",
       .ruleID = "claude-json-unreadable",
       .files = {{.path = claudeSettings,
                  .contents = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]}\n}\n",
                  .tools = claude,
                  .format = FileFormat::json}}},
      {.name = "BrokenCodexConfig",
       .ruleID = "codex-config-unreadable",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "model = \"gpt-5\"\napproval_policy = on-request\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}},
       .expected = {"@2"}},
      {.name = "ValidCodexConfig",
       .ruleID = "codex-config-unreadable",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "model = \"gpt-5\"\napproval_policy = \"on-request\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}}},
      {.name = "BrokenCursorMCP",
       .ruleID = "cursor-json-unreadable",
       .files = {{.path = std::string(home) + "/.cursor/mcp.json",
                  .contents = "{\"mcpServers\": {\"x\": {\"command\": \"npx\" \"args\": []}}}",
                  .tools = {"cursor"},
                  .format = FileFormat::jsonc}},
       .expected = {"@1"}},
      {.name = "CursorMCPWithComments",
       .ruleID = "cursor-json-unreadable",
       .files = {{.path = std::string(home) + "/.cursor/mcp.json",
                  .contents = "// servers\n{\"mcpServers\": {}}\n",
                  .tools = {"cursor"},
                  .format = FileFormat::jsonc}}},
      {.name = "BrokenGeminiSettings",
       .ruleID = "gemini-settings-unreadable",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\n  \"model\": {\"name\": gemini-4-neon}\n}\n",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"@2"}},
      {.name = "GeminiSettingsWithComments",
       .ruleID = "gemini-settings-unreadable",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\n  // the default\n  \"model\": {\"name\": \"gemini-4-neon\"}\n}\n",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},
      {.name = "BrokenOpenCodeConfig",
       .ruleID = "opencode-config-unreadable",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"$schema\": \"https://opencode.ai/config.json\",,}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"@1"}},
      {.name = "ValidOpenCodeConfig",
       .ruleID = "opencode-config-unreadable",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"$schema\": \"https://opencode.ai/config.json\"}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},
      {.name = "StrayLineInCommandFrontMatter",
       .ruleID = "claude-front-matter-unreadable",
       .files = {{.path = std::string(home) + "/.claude/commands/ship.md",
                  .contents = "---\ndescription: Ship the release\nRuns the checks first.\n---\nShip it.\n",
                  .tools = claude,
                  .format = FileFormat::markdown}},
       .expected = {"@3"}},
      {.name = "CommandFrontMatterThatReads",
       .ruleID = "claude-front-matter-unreadable",
       .files = {{.path = std::string(home) + "/.claude/commands/ship.md",
                  .contents = "---\ndescription: Ship the release\nargument-hint: [version]\nallowed-tools: "
                              "Bash(git tag:*)\n---\nShip $ARGUMENTS.\n",
                  .tools = claude,
                  .format = FileFormat::markdown}}},
      {.name = "CursorRuleWithAStrayLine",
       .ruleID = "cursor-rule-front-matter-unreadable",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = "---\ndescription: House style\nglobs: src/**/*.ts\nalwaysApply false\n---\nUse tabs.\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}},
       .expected = {"@4"}},
      {.name = "CursorRuleWithUnquotedGlobs",
       .ruleID = "cursor-rule-front-matter-unreadable",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents =
                      "---\ndescription: House style\nglobs: *.ts, src/**\nalwaysApply: false\n---\nUse tabs.\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}}},

      // json-schema
      {.name = "HookCommandOutsideItsGroup",
       .ruleID = "claude-hook-shape",
       .files = {{.path = shopSettings,
                  .contents = "{\n  \"hooks\": {\n    \"PreToolUse\": [\n      {\"matcher\": \"Bash\", \"command\": "
                              "\"./check.sh\"}\n    ]\n  }\n}\n",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected = {"4:7 `hooks.PreToolUse[0]` is missing the required key `hooks`. Claude Code expects each hook "
                    "event to hold a "
                    "list of matcher groups, and each group a `hooks` list of entries with a `type`."}},
      {.name = "HookInItsGroup",
       .ruleID = "claude-hook-shape",
       .files = {{.path = shopSettings,
                  .contents = "{\"hooks\": {\"PreToolUse\": [{\"matcher\": \"Bash\", \"hooks\": [{\"type\": "
                              "\"command\", \"command\": "
                              "\"./check.sh\"}]}]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}}},
      {.name = "SkillWithoutDescription",
       .ruleID = "claude-skill-front-matter",
       .files = {{.path = std::string(home) + "/.claude/skills/review/SKILL.md",
                  .contents = "---\nname: review\n---\nReview the diff.\n",
                  .tools = claude,
                  .format = FileFormat::markdown}},
       .expected = {"2:1 This skill's front matter isn't what Claude Code expects: The required key `description` is "
                    "missing."}},
      {.name = "SkillWithDescription",
       .ruleID = "claude-skill-front-matter",
       .files = {{.path = std::string(home) + "/.claude/skills/review/SKILL.md",
                  .contents =
                      "---\nname: review\ndescription: Reviews a diff before it is committed.\n---\nReview the diff.\n",
                  .tools = claude,
                  .format = FileFormat::markdown}}},
      {.name = "SubagentWithoutName",
       .ruleID = "claude-agent-front-matter",
       .files = {{.path = std::string(shop) + "/.claude/agents/tester.md",
                  .contents = "---\ndescription: Runs the test suite.\n---\nRun it.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected =
           {"2:1 This subagent's front matter isn't what Claude Code expects: The required key `name` is missing."}},
      {.name = "SubagentWithoutFrontMatter",
       .ruleID = "claude-agent-front-matter",
       .files = {{.path = std::string(shop) + "/.claude/agents/tester.md",
                  .contents = "Run the test suite.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"1:1 This subagent's front matter isn't what Claude Code expects: The file has no front matter."}},
      {.name = "SubagentWithNameAndDescription",
       .ruleID = "claude-agent-front-matter",
       .files = {{.path = std::string(shop) + "/.claude/agents/tester.md",
                  .contents = "---\nname: tester\ndescription: Runs the test suite.\ntools: Bash, Read\n---\nRun it.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},

      // key-deprecated
      {.name = "MCPServersInSettings",
       .ruleID = "claude-mcp-in-settings",
       .files = {{.path = claudeSettings,
                  .contents = "{\n  \"mcpServers\": {\"docs\": {\"command\": \"npx\"}}\n}\n",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected =
           {"2:3 Claude Code doesn't read MCP servers from its settings files, so the servers under `mcpServers` never "
            "start."}},
      {.name = "MCPServersEnabledInSettings",
       .ruleID = "claude-mcp-in-settings",
       .files = {{.path = claudeSettings,
                  .contents = "{\"enableAllProjectMcpServers\": true}",
                  .tools = claude,
                  .format = FileFormat::json}}},
      {.name = "CoAuthoredBySetting",
       .ruleID = "claude-coauthored-by-deprecated",
       .files = {{.path = claudeSettings,
                  .contents = "{\"includeCoAuthoredBy\": false}",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected =
           {"1:2 `includeCoAuthoredBy` is deprecated; Claude Code takes commit and pull-request credits from the "
            "`attribution` setting."}},
      {.name = "AttributionSetting",
       .ruleID = "claude-coauthored-by-deprecated",
       .files = {{.path = claudeSettings,
                  .contents = "{\"attribution\": {\"commit\": \"\"}}",
                  .tools = claude,
                  .format = FileFormat::json}}},
      {.name = "GeminiFlatTheme",
       .ruleID = "gemini-settings-old-layout",
       .files = {{.path = std::string(home) + "/.gemini/settings.json",
                  .contents = "{\n  \"theme\": \"GitHub\"\n}\n",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc}},
       .expected =
           {"2:3 `theme` is a top-level setting of Gemini CLI's old settings layout; current versions keep it inside a "
            "group such as `general`, `ui` or `tools`."}},
      {.name = "GeminiGroupedTheme",
       .ruleID = "gemini-settings-old-layout",
       .files = {{.path = std::string(home) + "/.gemini/settings.json",
                  .contents = "{\"ui\": {\"theme\": \"GitHub\"}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc}}},
      {.name = "GeminiFlatAuthType",
       .ruleID = "gemini-settings-old-layout",
       .files = {{.path = std::string(home) + "/.gemini/settings.json",
                  .contents = "{\n  \"selectedAuthType\": \"oauth-personal\",\n  \"ui\": {\"theme\": \"GitHub\"}\n}\n",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc}},
       .expected = {"2:3 `selectedAuthType` is a top-level setting of Gemini CLI's old settings layout; current "
                    "versions keep it inside a group such as `general`, `ui` or `tools`."}},
      {.name = "GeminiGroupedAuthType",
       .ruleID = "gemini-settings-old-layout",
       .files = {{.path = std::string(home) + "/.gemini/settings.json",
                  .contents = "{\"security\": {\"auth\": {\"selectedType\": \"oauth-personal\"}}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc}}},
      {.name = "CursorServersUnderVSCodesKey",
       .ruleID = "cursor-mcp-servers-key",
       .files = {{.path = std::string(home) + "/.cursor/mcp.json",
                  .contents = "{\n  \"servers\": {\"docs\": {\"command\": \"npx\", \"args\": [\"docs-mcp\"]}}\n}\n",
                  .tools = {"cursor"},
                  .format = FileFormat::jsonc}},
       .expected = {"2:3 Cursor reads MCP servers only from `mcpServers`, so the servers under `servers` are never "
                    "loaded."}},
      {.name = "CursorServerNamedTools",
       .ruleID = "cursor-mcp-servers-key",
       .files = {{.path = std::string(home) + "/.cursor/mcp.json",
                  .contents = "{\"mcpServers\": {\"tools\": {\"command\": \"npx\", \"args\": [\"tools-mcp\"]}}}",
                  .tools = {"cursor"},
                  .format = FileFormat::jsonc}}},

      // key-renamed
      {.name = "CamelCaseAllowedTools",
       .ruleID = "claude-skill-allowed-tools-key",
       .files = {{.path = std::string(home) + "/.claude/skills/review/SKILL.md",
                  .contents = "---\nname: review\ndescription: Reviews diffs.\nallowedTools: Read, Grep\n---\n",
                  .tools = claude,
                  .format = FileFormat::markdown}},
       .expected = {"4:1 Claude Code reads the tools a skill or command may use from `allowed-tools`; `allowedTools` "
                    "is ignored, "
                    "so those tools still ask for permission."}},
      {.name = "HyphenatedAllowedTools",
       .ruleID = "claude-skill-allowed-tools-key",
       .files = {{.path = std::string(home) + "/.claude/skills/review/SKILL.md",
                  .contents = "---\nname: review\ndescription: Reviews diffs.\nallowed-tools: Read, Grep\n---\n",
                  .tools = claude,
                  .format = FileFormat::markdown}}},
      {.name = "StartupTimeoutInMilliseconds",
       .ruleID = "codex-startup-timeout-ms",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "[mcp_servers.docs]\ncommand = \"npx\"\nstartup_timeout_ms = 20000\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}},
       .expected = {"3:1 `mcp_servers.docs.startup_timeout_ms` is the old millisecond setting; Codex now reads "
                    "`startup_timeout_sec`, in seconds."}},
      {.name = "StartupTimeoutInSeconds",
       .ruleID = "codex-startup-timeout-ms",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "[mcp_servers.docs]\ncommand = \"npx\"\nstartup_timeout_sec = 20\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}}},

      // key-allowed
      {.name = "MisspelledHookEvent",
       .ruleID = "claude-unknown-hook-event",
       .files = {{.path = claudeSettings,
                  .contents = "{\"hooks\": {\"PreToolUSe\": [], \"Stop\": []}}",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected =
           {"1:12 `PreToolUSe` isn't a hook event Claude Code knows, so the hooks under it never run. Did you mean "
            "`PreToolUse`?"}},
      {.name = "HookEventOfAnotherTool",
       .ruleID = "claude-unknown-hook-event",
       .files = {{.path = claudeSettings,
                  .contents = "{\"hooks\": {\"BeforeTool\": []}}",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected =
           {"1:12 `BeforeTool` isn't a hook event Claude Code knows, so the hooks under it never run. Did you mean "
            "`PreToolUse`?"}},
      {.name = "KnownHookEvents",
       .ruleID = "claude-unknown-hook-event",
       .files = {{.path = claudeSettings,
                  .contents = "{\"hooks\": {\"PreToolUse\": [], \"SessionStart\": [], \"Notification\": []}}",
                  .tools = claude,
                  .format = FileFormat::json}}},

      // path-exists
      {.name = "MissingAdditionalDirectory",
       .ruleID = "claude-additional-directory-missing",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"additionalDirectories\": [\"../docs\"]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected = {"1:44 `../docs` doesn't exist, so Claude Code can't give the agent access to it."}},
      {.name = "ExistingAdditionalDirectory",
       .ruleID = "claude-additional-directory-missing",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"additionalDirectories\": [\"../docs\"]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.files["/home/ana/code/docs"] = FileStatus::directory();
           }},

      // executable
      {.name = "HookScriptNotExecutable",
       .ruleID = "claude-hook-command-missing",
       .files = {{.path = shopSettings,
                  .contents = "{\"hooks\": {\"PostToolUse\": [{\"matcher\": \"Edit\", \"hooks\": [{\"type\": "
                              "\"command\", \"command\": "
                              "\"$CLAUDE_PROJECT_DIR/.claude/hooks/format.sh\"}]}]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.files[std::string(shop) + "/.claude/hooks/format.sh"] = FileStatus::file(false);
           },
       .expected = {"1:89 `$CLAUDE_PROJECT_DIR/.claude/hooks/format.sh` isn't executable, so this hook fails every "
                    "time its event "
                    "fires."}},
      {.name = "HookScriptExecutable",
       .ruleID = "claude-hook-command-missing",
       .files = {{.path = shopSettings,
                  .contents = "{\"hooks\": {\"PostToolUse\": [{\"matcher\": \"Edit\", \"hooks\": [{\"type\": "
                              "\"command\", \"command\": "
                              "\"$CLAUDE_PROJECT_DIR/.claude/hooks/format.sh\"}]}]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.files[std::string(shop) + "/.claude/hooks/format.sh"] = FileStatus::file(true);
           }},

      // command-on-path
      {.name = "MCPCommandNotInstalled",
       .ruleID = "mcp-command-not-found",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"docs\": {\"command\": \"uvx\", \"args\": [\"docs-mcp\"]}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected = {"1:37 `uvx` isn't on your PATH, so the docs MCP server can't start."}},
      {.name = "MCPCommandInstalled",
       .ruleID = "mcp-command-not-found",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"docs\": {\"command\": \"uvx\", \"args\": [\"docs-mcp\"]}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.commandsOnPath.insert("uvx");
           }},
      {.name = "MCPCommandAsAWindowsPath",
       .ruleID = "mcp-command-not-found",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"docs\": {\"command\": \"C:\\\\Users\\\\ana\\\\docs-mcp.cmd\"}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}}},

      // duplicate-across-tools
      {.name = "ServerDiffersBetweenClaudeAndCursor",
       .ruleID = "mcp-server-differs-across-tools",
       .files = {{.path = std::string(home) + "/.claude.json",
                  .contents =
                      "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"args\": [\"-y\", \"server-github\"]}}}",
                  .tools = claude,
                  .format = FileFormat::json},
                 {.path = std::string(home) + "/.cursor/mcp.json",
                  .contents =
                      "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"args\": [\"-y\", \"server-github@2\"]}}}",
                  .tools = {"cursor"},
                  .format = FileFormat::jsonc}},
       .expected = {"1:17 The github MCP server in Claude Code differs from the one in Cursor: Claude Code runs "
                    "`npx -y server-github`; Cursor runs `npx -y server-github@2`.",
                    "1:17 The github MCP server in Cursor differs from the one in Claude Code: Cursor runs "
                    "`npx -y server-github@2`; Claude Code runs `npx -y server-github`."}},
      {.name = "ServerSameButForItsEnvironment",
       .ruleID = "mcp-server-differs-across-tools",
       .files =
           {{.path = std::string(home) + "/.claude.json",
             .contents =
                 "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"args\": [\"-y\", \"server-github\"], \"env\": "
                 "{\"A\": \"1\"}}}}",
             .tools = claude,
             .format = FileFormat::json},
            {.path = std::string(home) + "/.codex/config.toml",
             .contents = "[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"-y\", \"server-github\"]\n",
             .tools = {"codex"},
             .format = FileFormat::toml}}},
      {.name = "ServersOfAProjectAreNotComparedWithTheUsersOwn",
       .ruleID = "mcp-server-differs-across-tools",
       .files = {{.path = std::string(home) + "/.claude.json",
                  .contents = "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"args\": [\"server-github\"]}}}",
                  .tools = claude,
                  .format = FileFormat::json},
                 {.path = std::string(shop) + "/.cursor/mcp.json",
                  .contents = "{\"mcpServers\": {\"github\": {\"url\": \"https://api.githubcopilot.com/mcp/\"}}}",
                  .tools = {"cursor"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},

      // regex
      {.name = "GlobAsHookMatcher",
       .ruleID = "claude-hook-matcher-invalid",
       .files = {{.path = claudeSettings,
                  .contents = "{\"hooks\": {\"PostToolUse\": [{\"matcher\": \"*.ts\", \"hooks\": []}]}}",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected =
           {"1:40 The matcher `*.ts` isn't a valid regular expression. Claude Code can't compile it, and a bad matcher "
            "makes it drop the hooks of this file without a word."}},
      {.name = "AlternativesAsHookMatcher",
       .ruleID = "claude-hook-matcher-invalid",
       .files =
           {{.path = claudeSettings,
             .contents =
                 "{\"hooks\": {\"PostToolUse\": [{\"matcher\": \"Edit|Write\", \"hooks\": []}, {\"matcher\": \"*\", "
                 "\"hooks\": []}, {\"matcher\": \"mcp__github__.*\", \"hooks\": []}]}}",
             .tools = claude,
             .format = FileFormat::json}}},
      {.name = "PermissionRuleAsHookMatcher",
       .ruleID = "claude-hook-matcher-permission-syntax",
       .files = {{.path = claudeSettings,
                  .contents = "{\"hooks\": {\"PreToolUse\": [{\"matcher\": \"Bash(git push:*)\", \"hooks\": []}]}}",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected = {"1:39 The matcher `Bash(git push:*)` is written like a permission rule. Hook matchers are matched "
                    "against the "
                    "tool name alone, so this one never matches and the hook never runs."}},
      {.name = "ToolNameAsHookMatcher",
       .ruleID = "claude-hook-matcher-permission-syntax",
       .files = {{.path = claudeSettings,
                  .contents = "{\"hooks\": {\"PreToolUse\": [{\"matcher\": \"Bash\", \"hooks\": []}]}}",
                  .tools = claude,
                  .format = FileFormat::json}}},
      {.name = "SpaceStarBashRule",
       .ruleID = "claude-bash-rule-space-wildcard",
       .files = {{.path = claudeSettings,
                  .contents = "{\"permissions\": {\"allow\": [\"Bash(git *)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected = {"1:28 `Bash(git *)` has a `*` that isn't the `:*` suffix. Claude Code before 2.1.0 reads only a "
                    "final `:*` as a wildcard in a Bash rule, so there this rule matches only a command written with a "
                    "literal star."}},
      {.name = "ColonStarBashRule",
       .ruleID = "claude-bash-rule-space-wildcard",
       .files = {{.path = claudeSettings,
                  .contents = "{\"permissions\": {\"allow\": [\"Bash(git:*)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json}}},
      {.name = "SpaceStarBashRuleOnAVersionThatReadsIt",
       .ruleID = "claude-bash-rule-space-wildcard",
       .files = {{.path = claudeSettings,
                  .contents = "{\"permissions\": {\"allow\": [\"Bash(git *)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json}},
       .versions = {{"claude-code", *SemVer::parse("2.1.3")}}},
      {.name = "StarInsideAQuotedArgument",
       .ruleID = "claude-bash-rule-space-wildcard",
       .files = {{.path = claudeSettings,
                  .contents =
                      "{\"permissions\": {\"allow\": [\n  \"Bash(git commit -m \\\"wip *\\\")\",\n  \"Bash(find . "
                      "-name '*.ts')\"\n]}}",
                  .tools = claude,
                  .format = FileFormat::json}}},
      {.name = "GrepDenyRule",
       .ruleID = "claude-deny-rule-search-tools",
       .files = {{.path = claudeSettings,
                  .contents = "{\"permissions\": {\"deny\": [\"Grep(.env)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json}},
       .expected = {"1:27 `Grep(.env)` names a search tool with a path, but Claude Code doesn't check path rules for "
                    "Glob, Grep or "
                    "LS, so this rule keeps nothing out of reach."}},
      {.name = "ReadDenyRule",
       .ruleID = "claude-deny-rule-search-tools",
       .files = {{.path = claudeSettings,
                  .contents = "{\"permissions\": {\"deny\": [\"Read(./.env)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json}}},
      {.name = "CommittedBypassMode",
       .ruleID = "claude-bypass-permissions-committed",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"defaultMode\": \"bypassPermissions\"}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts = [](RecordingFacts& facts) { facts.git[shopSettings] = GitFileStatus::tracked(); },
       .expected = {"1:33 `permissions.defaultMode` is `bypassPermissions` in a file the repository tracks, so Claude "
                    "Code starts "
                    "without permission prompts for everyone who opens the project."}},
      {.name = "BypassModeInAnIgnoredFile",
       .ruleID = "claude-bypass-permissions-committed",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"defaultMode\": \"bypassPermissions\"}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.git[shopSettings] = GitFileStatus::untracked(true);
           }},
      {.name = "CommittedBypassModeInLocalSettings",
       .ruleID = "claude-bypass-permissions-committed",
       .files = {{.path = shopLocalSettings,
                  .contents = "{\"permissions\": {\"defaultMode\": \"bypassPermissions\"}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts = [](RecordingFacts& facts) { facts.git[shopLocalSettings] = GitFileStatus::tracked(); },
       .expected = {"1:33 `permissions.defaultMode` is `bypassPermissions` in a file the repository tracks, so Claude "
                    "Code starts without permission prompts for everyone who opens the project."}},
      {.name = "BypassModeInIgnoredLocalSettings",
       .ruleID = "claude-bypass-permissions-committed",
       .files = {{.path = shopLocalSettings,
                  .contents = "{\"permissions\": {\"defaultMode\": \"bypassPermissions\"}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.git[shopLocalSettings] = GitFileStatus::untracked(true);
           }},
      {.name = "CodexNeverAsksWithFullAccess",
       .ruleID = "codex-never-ask-full-access",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "model = \"gpt-5-codex\"\nsandbox_mode = \"danger-full-access\"\napproval_policy = "
                              "\"never\"\n\n[mcp_servers.docs]\ncommand = \"npx\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}},
       .expected = {"2:1 `approval_policy = \"never\"` together with `sandbox_mode = \"danger-full-access\"` lets "
                    "Codex run every command without asking and outside the sandbox, with full access to your files "
                    "and network."}},
      {.name = "CodexFullAccessOnlyInAProfile",
       .ruleID = "codex-never-ask-full-access",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "approval_policy = \"never\"\n# sandbox_mode = \"danger-full-access\"\n\n"
                              "[profiles.full]\nsandbox_mode = \"danger-full-access\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}}},
      {.name = "CodexEnvironmentPlaceholder",
       .ruleID = "codex-mcp-env-placeholder",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "[mcp_servers.github]\ncommand = \"npx\"\nenv = { GITHUB_TOKEN = \"${GITHUB_TOKEN}\" }\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}},
       .expected = {"3:24 `mcp_servers.github.env.GITHUB_TOKEN` is `${GITHUB_TOKEN}`, but Codex passes the values of "
                    "an MCP server's `env` on as written, so the server gets this text instead of the variable's "
                    "value."}},
      {.name = "CodexEnvironmentPassedOnByName",
       .ruleID = "codex-mcp-env-placeholder",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "[mcp_servers.github]\ncommand = \"npx\"\nenv_vars = [\"GITHUB_TOKEN\"]\n"
                              "env = { LOG_LEVEL = \"debug\", PRICE = \"5$\" }\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}}},
      {.name = "MCPCommandWrittenForWindows",
       .ruleID = "mcp-command-windows-path",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"docs\": {\"command\": \"C:\\\\Users\\\\ana\\\\docs-mcp.cmd\"}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected = {"1:37 The command `C:\\Users\\ana\\docs-mcp.cmd` is a Windows path, so this MCP server can't "
                    "start on Linux."}},
      {.name = "MCPCommandWrittenForThisMachine",
       .ruleID = "mcp-command-windows-path",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"docs\": {\"command\": \"/opt/docs/bin/docs-mcp\"}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}}},
      {.name = "CommittedGitHubToken",
       .ruleID = "secret-in-tracked-config",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\n  \"mcpServers\": {\n    \"github\": {\n      \"env\": {\"GITHUB_TOKEN\": \"" +
                              ghToken + "\"}\n    }\n  }\n}\n",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts = [](RecordingFacts& facts) { facts.git[std::string(shop) + "/.mcp.json"] = GitFileStatus::tracked(); },
       .expected = {"4:32 A token that starts `ghp_xxxx\u2026` is in a file git tracks, so everyone who can read the "
                    "repository can "
                    "use it."}},
      {.name = "TokenReferencedFromTheEnvironment",
       .ruleID = "secret-in-tracked-config",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"github\": {\"env\": {\"GITHUB_TOKEN\": \"${GITHUB_TOKEN}\"}}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.git[std::string(shop) + "/.mcp.json"] = GitFileStatus::tracked();
           }},
      {.name = "TokenInAnUntrackedFile",
       .ruleID = "secret-in-tracked-config",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"env\": {\"GITHUB_TOKEN\": \"" + ghToken + "\"}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.git[std::string(shop) + "/.mcp.json"] = GitFileStatus::untracked(true);
           }},
      {.name = "CommittedBearerTokenAndCredentials",
       .ruleID = "generic-secret-in-tracked-config",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\n  \"linear\": {\"url\": \"https://mcp.example.com/mcp\",\n"
                              "    \"headers\": {\"Authorization\": \"Bearer 4f9c2a7e1b8d4c3fa6e0\"}},\n"
                              "  \"docs\": {\"command\": \"docs-mcp\",\n"
                              "    \"args\": [\"--token\", \"a1b2c3d4e5f6g7h8i9\"],\n"
                              "    \"env\": {\"DOCS_API_KEY\": \"k3y-0f-th3-d0cs-s3rv1c3\"}}\n}}\n",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts = [](RecordingFacts& facts) { facts.git[std::string(shop) + "/.mcp.json"] = GitFileStatus::tracked(); },
       .expected = {"3:42 A credential that starts `4f9c2a7e\u2026` is written in a file git tracks, so everyone who "
                    "can read the repository can use it.",
                    "5:26 A credential that starts `a1b2c3d4\u2026` is written in a file git tracks, so everyone who "
                    "can read the repository can use it.",
                    "6:30 A credential that starts `k3y-0f-t\u2026` is written in a file git tracks, so everyone who "
                    "can read the repository can use it."}},
      {.name = "CredentialsReferencedFromTheEnvironment",
       .ruleID = "generic-secret-in-tracked-config",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\n  \"linear\": {\"headers\": {\"Authorization\": \"Bearer "
                              "${LINEAR_TOKEN}\"}},\n  \"docs\": {\"args\": [\"--token\", \"$DOCS_TOKEN\"],\n"
                              "    \"env\": {\"DOCS_API_KEY\": \"your-api-key-here\", \"GITHUB_TOKEN\": \"" +
                              ghToken + "\"}}\n}}\n",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.git[std::string(shop) + "/.mcp.json"] = GitFileStatus::tracked();
           }},

      // files-drift
      {.name = "AgentsAndClaudeDiffer",
       .ruleID = "agents-claude-md-drift",
       .files = {{.path = std::string(shop) + "/AGENTS.md",
                  .contents = "Use pnpm.\nRun the tests before committing.\n",
                  .tools = agentsMd,
                  .format = FileFormat::markdown,
                  .inShop = true},
                 {.path = std::string(shop) + "/CLAUDE.md",
                  .contents = "Use npm.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"1:1 AGENTS.md has 2 lines and CLAUDE.md has 1 line, and they don't match. Codex, Cursor and "
                    "OpenCode follow "
                    "AGENTS.md while Claude Code follows CLAUDE.md, so the agents work from different instructions."}},
      {.name = "ClaudeImportsAgents",
       .ruleID = "agents-claude-md-drift",
       .files = {{.path = std::string(shop) + "/AGENTS.md",
                  .contents = "Use pnpm.\n",
                  .tools = agentsMd,
                  .format = FileFormat::markdown,
                  .inShop = true},
                 {.path = std::string(shop) + "/CLAUDE.md",
                  .contents = "@AGENTS.md\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},

      // gitignored
      {.name = "LocalSettingsNotIgnored",
       .ruleID = "claude-settings-local-not-ignored",
       .files =
           {{.path = shopLocalSettings, .contents = "{}", .tools = claude, .format = FileFormat::json, .inShop = true}},
       .facts = [](RecordingFacts& facts) { facts.git[shopLocalSettings] = GitFileStatus::untracked(false); },
       .expected = {"1:1 `settings.local.json` holds your own permissions and settings for this project, but it isn't "
                    "covered by "
                    ".gitignore."}},
      {.name = "LocalSettingsIgnored",
       .ruleID = "claude-settings-local-not-ignored",
       .files =
           {{.path = shopLocalSettings, .contents = "{}", .tools = claude, .format = FileFormat::json, .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.git[shopLocalSettings] = GitFileStatus::untracked(true);
           }},

      // present
      {.name = "OldCursorRules",
       .ruleID = "cursorrules-replaced",
       .files = {{.path = std::string(shop) + "/.cursorrules",
                  .contents = "Prefer small functions.\n",
                  .tools = {"cursor"},
                  .format = FileFormat::text,
                  .inShop = true}},
       .expected =
           {"1:1 `.cursorrules` is Cursor's old single-file rules format. Cursor has deprecated it in favour of rule "
            "files in `.cursor/rules` and AGENTS.md."}},
      {.name = "ProjectRuleFile",
       .ruleID = "cursorrules-replaced",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = "---\nalwaysApply: true\n---\nPrefer small functions.\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}}},
      {.name = "OldWindsurfRules",
       .ruleID = "windsurfrules-replaced",
       .files = {{.path = std::string(shop) + "/.windsurfrules",
                  .contents = "Prefer small functions.\n",
                  .tools = {"devin"},
                  .format = FileFormat::text,
                  .inShop = true}},
       .expected = {"1:1 `.windsurfrules` is Windsurf's old single-file rules format; Windsurf now keeps workspace "
                    "rules as files "
                    "in `.windsurf/rules`."}},
      {.name = "WindsurfRuleFile",
       .ruleID = "windsurfrules-replaced",
       .files = {{.path = std::string(shop) + "/.windsurf/rules/style.md",
                  .contents = "Prefer small functions.\n",
                  .tools = {"devin"},
                  .format = FileFormat::markdown,
                  .inShop = true}}},
      {.name = "CursorRuleSettingsWithoutOpeningLine",
       .ruleID = "rule-file-front-matter-unopened",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = "description: House style\nglobs: src/**/*.ts\nalwaysApply: false\n---\nUse tabs.\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}},
       .expected = {"1:1 The settings at the top of this rule file aren't opened by a `---` line, so they aren't "
                    "read as settings: the agent takes them for part of the rule's text and doesn't apply the rule "
                    "as they say."}},
      {.name = "WindsurfRuleSettingsWithoutOpeningLine",
       .ruleID = "rule-file-front-matter-unopened",
       .files = {{.path = std::string(shop) + "/.windsurf/rules/style.md",
                  .contents = "trigger: always_on\n---\nUse tabs.\n",
                  .tools = {"devin"},
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"1:1 The settings at the top of this rule file aren't opened by a `---` line, so they aren't "
                    "read as settings: the agent takes them for part of the rule's text and doesn't apply the rule "
                    "as they say."}},
      {.name = "RuleThatStartsWithADescriptionSentence",
       .ruleID = "rule-file-front-matter-unopened",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = "---\nalwaysApply: true\n---\nDescription: how we style code.\n\n---\n\nUse tabs.\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}}},
      {.name = "CursorRuleWithTwoSettingsBlocks",
       .ruleID = "rule-file-front-matter-twice",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = "---\ndescription: House style\n---\n\n---\nglobs: src/**/*.ts\nalwaysApply: false\n---\n"
                              "Use tabs.\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}},
       .expected = {"1:1 This rule file has two blocks of settings one after the other; only the first is read as "
                    "settings, and the second becomes part of the rule's text."}},
      {.name = "CursorRuleWithARuleLineInItsText",
       .ruleID = "rule-file-front-matter-twice",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = "---\ndescription: House style\n---\n---\n\nUse tabs.\n\n---\nNote: keep it short.\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}}},
      {.name = "WindsurfRuleSettingsAtTheEnd",
       .ruleID = "rule-file-front-matter-at-end",
       .files = {{.path = std::string(shop) + "/.windsurf/rules/style.md",
                  .contents = "Use tabs.\n\n---\ntrigger: glob\nglobs: src/**/*.ts\n---\n",
                  .tools = {"devin"},
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"3:1 The settings at the end of this rule file aren't read: settings count only at the very top "
                    "of the file, so the agent takes them for part of the rule's text."}},
      {.name = "WindsurfRuleSettingsAtTheTop",
       .ruleID = "rule-file-front-matter-at-end",
       .files = {{.path = std::string(shop) + "/.windsurf/rules/style.md",
                  .contents = "---\ntrigger: glob\nglobs: src/**/*.ts\n---\n",
                  .tools = {"devin"},
                  .format = FileFormat::markdown,
                  .inShop = true}}},

      // size
      {.name = "AgentsLongerThanCodexReads",
       .ruleID = "codex-agents-md-over-limit",
       .files = {{.path = std::string(shop) + "/AGENTS.md",
                  .contents = repeatedLines(1000, std::string(39, 'a')),
                  .tools = agentsMd,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"1:1 AGENTS.md is too long for Codex: it's 39 KB, and only the first 32 KB is read, so the "
                    "instructions after "
                    "that point are never seen."}},
      {.name = "AgentsExactlyAtTheLimit",
       .ruleID = "codex-agents-md-over-limit",
       .files = {{.path = std::string(shop) + "/AGENTS.md",
                  .contents = repeatedLines(1024, std::string(31, 'a')),
                  .tools = agentsMd,
                  .format = FileFormat::markdown,
                  .inShop = true}}},
      {.name = "VeryLongClaudeMd",
       .ruleID = "instructions-very-long",
       .files = {{.path = std::string(shop) + "/CLAUDE.md",
                  .contents = repeatedLines(801, "- a rule"),
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected =
           {"801:1 CLAUDE.md: it's 801 lines long, over the 800 recommended. All of it goes into every request, and "
            "agents follow long instruction files less reliably."}},
      {.name = "ClaudeMdAtTheLimit",
       .ruleID = "instructions-very-long",
       .files = {{.path = std::string(shop) + "/CLAUDE.md",
                  .contents = repeatedLines(800, "- a rule"),
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},

      // markdown-imports
      {.name = "ClaudeImportOfAMissingFile",
       .ruleID = "claude-md-missing-import",
       .files = {{.path = std::string(shop) + "/CLAUDE.md",
                  .contents = "# Shop\n\nSee @docs/setup.md for the set-up.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected =
           {"3:5 `@docs/setup.md` points to a file that doesn't exist, so Claude Code imports nothing for it."}},
      {.name = "ClaudeImportOfAnExistingFile",
       .ruleID = "claude-md-missing-import",
       .files = {{.path = std::string(shop) + "/CLAUDE.md",
                  .contents = "# Shop\n\nSee @docs/setup.md for the set-up.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.files[std::string(shop) + "/docs/setup.md"] = FileStatus::file(false);
           }},
      {.name = "GeminiImportOfAMissingFile",
       .ruleID = "gemini-md-missing-import",
       .files = {{.path = std::string(shop) + "/GEMINI.md",
                  .contents = "@./rules/style.md\n",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected =
           {"1:1 `@./rules/style.md` points to a file that doesn't exist, so Gemini CLI imports nothing for it."}},
      {.name = "GeminiImportInsideCode",
       .ruleID = "gemini-md-missing-import",
       .files = {{.path = std::string(shop) + "/GEMINI.md",
                  .contents = "Write `@./rules/style.md` to import a file.\n",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::markdown,
                  .inShop = true}}},

      // Codex project files and settings at the wrong level
      {.name = "ProjectCodexServerNotInstalled",
       .ruleID = "mcp-command-not-found",
       .files = {{.path = std::string(shop) + "/.codex/config.toml",
                  .contents = "[mcp_servers.docs]\ncommand = \"docs-mcp\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml,
                  .inShop = true}},
       .expected = {"2:11 `docs-mcp` isn't on your PATH, so the docs MCP server can't start."}},
      {.name = "CodexAgentWithFullAccessUnasked",
       .ruleID = "codex-never-ask-full-access",
       .files = {{.path = std::string(home) + "/.codex/agents/fixer.toml",
                  .contents = "name = \"fixer\"\napproval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}},
       .expected = {"@2"}},
      {.name = "BrokenCodexAgent",
       .ruleID = "codex-agent-unreadable",
       .files = {{.path = std::string(shop) + "/.codex/agents/reviewer.toml",
                  .contents = "name = \"reviewer\"\ndeveloper_instructions = Review the diff.\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml,
                  .inShop = true}},
       .expected = {"@2"}},
      {.name = "ValidCodexAgent",
       .ruleID = "codex-agent-unreadable",
       .files = {{.path = std::string(shop) + "/.codex/agents/reviewer.toml",
                  .contents = "name = \"reviewer\"\ndescription = \"Reviews diffs\"\ndeveloper_instructions = \"\"\"\n"
                              "Review the diff.\n\"\"\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml,
                  .inShop = true}}},
      {.name = "NetworkAccessAtTheTop",
       .ruleID = "codex-sandbox-setting-at-top-level",
       .files = {{.path = std::string(shop) + "/.codex/config.toml",
                  .contents = "sandbox_mode = \"workspace-write\"\nnetwork_access = true\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml,
                  .inShop = true}},
       .expected = {"2:1 `network_access` is a setting of the workspace-write sandbox, but Codex reads it only inside "
                    "the `[sandbox_workspace_write]` table; where it stands it changes nothing."}},
      {.name = "NetworkAccessInItsTable",
       .ruleID = "codex-sandbox-setting-at-top-level",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents =
                      "sandbox_mode = \"workspace-write\"\n\n[sandbox_workspace_write]\nnetwork_access = true\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}}},

      // OpenCode
      {.name = "OpenCodeServerNotInstalled",
       .ruleID = "opencode-mcp-command-not-found",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"mcp\": {\"docs\": {\"type\": \"local\", \"command\": [\"docs-mcp\", \"--stdio\"]}}}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"1:48 `docs-mcp` isn't on your PATH, so OpenCode can't start the local MCP server at "
                    "`mcp.docs.command[0]`."}},
      {.name = "OpenCodeServerInstalledOrRemote",
       .ruleID = "opencode-mcp-command-not-found",
       .files = {{.path = std::string(home) + "/.config/opencode/opencode.json",
                  .contents = "{\"mcp\": {\"docs\": {\"type\": \"local\", \"command\": [\"docs-mcp\"]},\n"
                              "  \"web\": {\"type\": \"remote\", \"url\": \"https://mcp.example.com\"}}}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc}},
       .facts =
           [](RecordingFacts& facts) {
             facts.commandsOnPath.insert("docs-mcp");
           }},
      {.name = "OpenCodeShellVariable",
       .ruleID = "opencode-shell-variable",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"mcp\": {\"gh\": {\"type\": \"local\", \"command\": [\"gh-mcp\"],\n"
                              "  \"environment\": {\"GITHUB_TOKEN\": \"${GITHUB_TOKEN}\"}}}}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"2:35 `mcp.gh.environment.GITHUB_TOKEN` holds `${GITHUB\u2026`, but OpenCode fills in only "
                    "`{env:NAME}` placeholders in its configuration, so this text reaches the server as it is "
                    "written."}},
      {.name = "OpenCodeEnvPlaceholder",
       .ruleID = "opencode-shell-variable",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"$schema\": \"https://opencode.ai/config.json\", \"mcp\": {\"gh\": {\"type\": "
                              "\"local\", \"command\": [\"sh\", \"-c\", \"gh-mcp --token $GH\"],\n"
                              "  \"environment\": {\"GITHUB_TOKEN\": \"{env:GITHUB_TOKEN}\", \"PRICE\": \"5$\"}}}}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},
      {.name = "OpenCodePermissionsPlural",
       .ruleID = "opencode-permissions-key",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\n  \"permissions\": {\"bash\": \"ask\"}\n}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"2:3 `permissions` isn't read: OpenCode takes its permission rules from `permission`, so these "
                    "rules change nothing."}},
      {.name = "OpenCodePermission",
       .ruleID = "opencode-permissions-key",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"permission\": {\"bash\": {\"*\": \"ask\", \"git *\": \"allow\"}}}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},

      // Gemini settings in the wrong shape
      {.name = "GeminiSettingsWrapped",
       .ruleID = "gemini-settings-nested",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\"settings\": {\n  \"general\": {\"vimMode\": true},\n  \"mcpServers\": {}}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"2:3 `settings.general` stands one level too deep: Gemini CLI reads its setting groups only at "
                    "the top of settings.json, so nothing under this key is applied.",
                    "3:3 `settings.mcpServers` stands one level too deep: Gemini CLI reads its setting groups only "
                    "at the top of settings.json, so nothing under this key is applied."}},
      {.name = "GeminiSettingsAtTheTop",
       .ruleID = "gemini-settings-nested",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\"general\": {\"vimMode\": true}, \"ui\": {\"theme\": \"GitHub\"},\n"
                              " \"mcpServers\": {\"context7\": {\"command\": \"npx\"}}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},
      {.name = "GeminiDottedKey",
       .ruleID = "gemini-settings-dotted-key",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\n  \"ui.theme\": \"GitHub\"\n}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"2:3 The key `ui.theme` is written as one name with dots, but Gemini CLI reads nested objects, "
                    "not dotted names, so this setting is ignored."}},
      {.name = "GeminiNestedKeyAndDottedValue",
       .ruleID = "gemini-settings-dotted-key",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\"ui\": {\"theme\": \"GitHub\"}, \"context\": {\"fileName\": \"tools.md\"}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},
      {.name = "GeminiBooleanAsText",
       .ruleID = "gemini-setting-boolean-as-text",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\"general\": {\n  \"vimMode\": \"true\"}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"2:14 `general.vimMode` is the text \"true\", not the value true; Gemini CLI checks these settings "
                    "as true or false and rejects or ignores the text."}},
      {.name = "GeminiBooleanAndTextInAServerEnvironment",
       .ruleID = "gemini-setting-boolean-as-text",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\"general\": {\"vimMode\": true}, \"mcpServers\": {\"x\": {\"command\": \"x\", "
                              "\"env\": {\"DEBUG\": \"true\"}}}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},
      {.name = "GeminiHookWithoutItsList",
       .ruleID = "gemini-hook-shape",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\"hooks\": {\"BeforeTool\": [\n  {\"matcher\": \"write_file\", \"type\": \"command\", "
                              "\"command\": \"./check.sh\"}]}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"@2"}},
      {.name = "GeminiHookInItsList",
       .ruleID = "gemini-hook-shape",
       .files = {{.path = std::string(shop) + "/.gemini/settings.json",
                  .contents = "{\"hooks\": {\"enabled\": true, \"BeforeTool\": [{\"matcher\": \"write_file\", "
                              "\"hooks\": [{\"type\": \"command\", \"command\": \"./check.sh\"}]}]}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},

      // Commands and skills that can't work as written
      {.name = "CommandWithAnUnfilledPlaceholder",
       .ruleID = "claude-command-unfilled-placeholder",
       .files = {{.path = std::string(shop) + "/.claude/commands/fix-issue.md",
                  .contents = "---\ndescription: Fix an issue\n---\nRead issue #$ISSUE_NUMBER and fix it.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"4:13 `$ISSUE_N\u2026` is left as it is: Claude Code fills in only `$ARGUMENTS`, `$ARGUMENTS[N]` "
                    "and `$1`, `$2`, ... (and `${CLAUDE_...}` values), so the model gets this placeholder instead of "
                    "a value."}},
      {.name = "CommandWithFilledPlaceholdersAndShell",
       .ruleID = "claude-command-unfilled-placeholder",
       .files = {{.path = std::string(shop) + "/.claude/commands/fix-issue.md",
                  .contents = "---\ndescription: Fix an issue\n---\nRead issue #$1 ($ARGUMENTS) with `gh issue view "
                              "$ISSUE`.\nSet $GITHUB_TOKEN first.\n```bash\nN=$ISSUE_NUMBER\necho $ISSUE_NUMBER\n```\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},
      {.name = "SkillHooksAsShellText",
       .ruleID = "claude-front-matter-hooks-shape",
       .files = {{.path = std::string(shop) + "/.claude/skills/lint/SKILL.md",
                  .contents =
                      "---\nname: lint\ndescription: Lints the code\nhooks:\n  PostToolUse: npm run lint\n---\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"@5"}},
      {.name = "SkillHooksAsMatcherGroups",
       .ruleID = "claude-front-matter-hooks-shape",
       .files = {{.path = std::string(shop) + "/.claude/skills/lint/SKILL.md",
                  .contents = "---\nname: lint\ndescription: Lints the code\nhooks:\n  PostToolUse:\n    - matcher: "
                              "Edit\n      hooks:\n        - type: command\n          command: npm run lint\n---\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},
      {.name = "AgentWithAnUnknownModel",
       .ruleID = "claude-agent-model-unknown",
       .files = {{.path = std::string(shop) + "/.claude/agents/reviewer.md",
                  .contents = "---\nname: reviewer\ndescription: Reviews diffs\nmodel: claude-3.5-sonnet\n---\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"4:8 `model: claude-3.5-sonnet` is neither an alias Claude Code knows (such as `sonnet`, `opus`, "
                    "`haiku` or `inherit`) nor a full Claude model name, so Claude Code can't run this with it."}},
      {.name = "AgentWithAnAliasOrAFullName",
       .ruleID = "claude-agent-model-unknown",
       .files = {{.path = std::string(shop) + "/.claude/agents/reviewer.md",
                  .contents = "---\nname: reviewer\ndescription: Reviews diffs\nmodel: inherit\n---\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true},
                 {.path = std::string(shop) + "/.claude/agents/planner.md",
                  .contents = "---\nname: planner\ndescription: Plans\nmodel: claude-opus-4-1-20250805\n---\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},

      // Permission rules that match nothing
      {.name = "PermissionRulesThatMatchNothing",
       .ruleID = "claude-permission-rule-matches-nothing",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"allow\": [\n  \"Bash(fi)\",\n  \"Bash(:*|sh::*)\",\n"
                              "  \"Bash(git commit -m \\\"wip:*)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected = {"@2", "@3", "@4"}},
      {.name = "PermissionRulesForCommands",
       .ruleID = "claude-permission-rule-matches-nothing",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"allow\": [\"Bash(git status:*)\", \"Bash(find . -name '*.ts')\", "
                              "\"Bash(echo \\\"it's done\\\")\", \"Bash(ps aux | grep node)\", \"Bash\", "
                              "\"Read(./fi)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}}},

      // MCP entries that can't connect for reasons other than the command
      {.name = "RemoteServerWithoutType",
       .ruleID = "claude-mcp-url-without-type",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\n  \"linear\": {\"url\": \"https://mcp.linear.app/mcp\"}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected = {"@2"}},
      {.name = "RemoteServerWithType",
       .ruleID = "claude-mcp-url-without-type",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"linear\": {\"type\": \"http\", \"url\": "
                              "\"https://mcp.linear.app/mcp\"}, \"docs\": {\"command\": \"docs-mcp\"}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}}},
      {.name = "PluginRootInProjectSettings",
       .ruleID = "claude-plugin-root-outside-plugin",
       .files = {{.path = shopSettings,
                  .contents = "{\"hooks\": {\"Stop\": [{\"hooks\": [\n  {\"type\": \"command\", \"command\": "
                              "\"${CLAUDE_PLUGIN_ROOT}/scripts/notify.sh\"}]}]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected =
           {"2:34 `hooks.Stop[0].hooks[0].command` uses the variable CLAUDE_PLUGIN_ROOT, which Claude Code sets only "
            "for the hooks and MCP servers of a plugin; here it stays empty or unfilled, so the path points "
            "nowhere."}},
      {.name = "ProjectFolderInProjectSettings",
       .ruleID = "claude-plugin-root-outside-plugin",
       .files = {{.path = shopSettings,
                  .contents = "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", \"command\": "
                              "\"$CLAUDE_PROJECT_DIR/scripts/notify.sh\"}]}]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}}},

      // An instruction file that only links where it meant to import
      {.name = "ClaudeMdThatOnlyLinks",
       .ruleID = "claude-md-link-instead-of-import",
       .files = {{.path = std::string(shop) + "/CLAUDE.md",
                  .contents = "# Shop\n\nSee [AGENTS.md](AGENTS.md).\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"1:1 This file only links to another with a Markdown link, and Claude Code doesn't follow links: "
                    "it loads just this text, so the instructions in the linked file never reach it."}},
      {.name = "ClaudeMdThatImports",
       .ruleID = "claude-md-link-instead-of-import",
       .files = {{.path = std::string(shop) + "/CLAUDE.md",
                  .contents = "# Shop\n\n@AGENTS.md\n\nSee [AGENTS.md](AGENTS.md) for the shared rules.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},

      // The mends
      {.name = "SecretBehindAnEscapedQuote",
       .ruleID = "generic-secret-in-tracked-config",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"allow\": [\n  \"Bash(curl -H \\\"Authorization: token "
                              "0123456789abcdefABCD\\\" https://api.example.com)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts = [](RecordingFacts& facts) { facts.git[shopSettings] = GitFileStatus::tracked(); },
       .expected = {"2:40 A credential that starts `01234567\u2026` is written in a file git tracks, so everyone who "
                    "can read the repository can use it."}},
      {.name = "AgentFrontMatterTheWizardWrites",
       .ruleID = "claude-front-matter-unreadable",
       .files = {{.path = std::string(home) + "/.claude/agents/reviewer.md",
                  .contents = "---\nname: reviewer\ndescription: Use this agent when code was written. Examples: "
                              "<example>Context: the user wrote a parser. user: \"I added the parser\" assistant: "
                              "\"I'll review it\" <commentary>Review after writing</commentary></example>\n"
                              "model: sonnet\n---\nYou review code.\n",
                  .tools = claude,
                  .format = FileFormat::markdown}}},
      {.name = "RuleSettingsAtTheEndWithoutOpening",
       .ruleID = "rule-file-front-matter-at-end",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = "Use tabs.\n\ndescription: House style\nglobs: src/**/*.ts\n---\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}},
       .expected = {"3:1 The settings at the end of this rule file aren't read: settings count only at the very top "
                    "of the file, so the agent takes them for part of the rule's text."}},
      {.name = "RuleSettingsOnlyAtTheTop",
       .ruleID = "rule-file-front-matter-at-end",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = "---\ndescription: House style\nglobs: src/**/*.ts\n---\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}}},

      // What real files showed the rules getting wrong
      {.name = "RuleSettingsAtTheEndOfALongFile",
       .ruleID = "rule-file-front-matter-at-end",
       .files = {{.path = std::string(shop) + "/.cursor/rules/style.mdc",
                  .contents = repeatedLines(800, "## Handlers\n\n- Keep them small; name them after what they do.") +
                              "---\ndescription: House style\nglobs: src/**/*.ts\n---\n",
                  .tools = {"cursor"},
                  .format = FileFormat::mdc,
                  .inShop = true}},
       .expected = {"2401:1 The settings at the end of this rule file aren't read: settings count only at the very "
                    "top of the file, so the agent takes them for part of the rule's text."}},
      {.name = "CommandWithoutFrontMatterHasNoHooksToCheck",
       .ruleID = "claude-front-matter-hooks-shape",
       .files = {{.path = std::string(shop) + "/.claude/commands/review.md",
                  .contents = "Review the staged diff and list what could break.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true},
                 {.path = std::string(shop) + "/.claude/agents/planner.md",
                  .contents = "You plan the work before anyone writes code.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},
      {.name = "OpenCodeServerSwitchedOff",
       .ruleID = "opencode-mcp-command-not-found",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"mcp\": {\"docs\": {\"type\": \"local\", \"command\": [\"docs-mcp\"], \"enabled\": "
                              "false}}}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},
      {.name = "ExactCommandsClaudeCodeSaved",
       .ruleID = "claude-bash-rule-space-wildcard",
       .files = {{.path = shopLocalSettings,
                  .contents = "{\"permissions\": {\"allow\": [\n  \"Bash(find ~/projects -name *.sh -o -name "
                              "*claude*)\",\n  \"Bash(ls src/*.ts docs/*)\",\n  \"Bash(cp build/* dist/)\"\n]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}}},
      {.name = "CommandInTheOlderFolder",
       .ruleID = "claude-commands-folder",
       .files = {{.path = std::string(shop) + "/.claude/commands/review.md",
                  .contents = "Review the staged diff.\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}},
       .expected = {"1:1 `review.md` is a custom command in `.claude/commands/`, where Claude Code kept commands "
                    "before they became skills. It still runs as a command, but a skill can do everything a command "
                    "does and more: keep its own files beside it, and be used by Claude when the task calls for it."}},
      {.name = "SkillInItsFolder",
       .ruleID = "claude-commands-folder",
       .files = {{.path = std::string(shop) + "/.claude/skills/review/SKILL.md",
                  .contents = "---\nname: review\ndescription: Reviews the staged diff\n---\n",
                  .tools = claude,
                  .format = FileFormat::markdown,
                  .inShop = true}}},
      {.name = "PluginRootInAProjectMcpJson",
       .ruleID = "claude-plugin-root-outside-plugin",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"docs\": {\"command\": \"${CLAUDE_PLUGIN_ROOT}/bin/docs\"}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected = {"1:37 `mcpServers.docs.command` uses the variable CLAUDE_PLUGIN_ROOT, which Claude Code sets "
                    "only for the hooks and MCP servers of a plugin; here it stays empty or unfilled, so the path "
                    "points nowhere."}},
      {.name = "PluginRootInAPluginsOwnMcpJson",
       .ruleID = "claude-plugin-root-outside-plugin",
       .files = {{.path = std::string(shop) + "/.mcp.json",
                  .contents = "{\"mcpServers\": {\"docs\": {\"command\": \"${CLAUDE_PLUGIN_ROOT}/bin/docs\"}}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .facts =
           [](RecordingFacts& facts) {
             facts.files[std::string(shop) + "/.claude-plugin/plugin.json"] = FileStatus::file(false);
           }},
      {.name = "StarAsTheWholeRule",
       .ruleID = "claude-permission-rule-bare-star",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"allow\": [\"Read\", \"*\"]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}},
       .expected = {"1:36 `*` names no tool: a Claude Code permission rule is a tool's name, such as `Read` or "
                    "`Bash`, with what it may do in parentheses, so this rule matches nothing."}},
      {.name = "StarInsideRules",
       .ruleID = "claude-permission-rule-bare-star",
       .files = {{.path = shopSettings,
                  .contents = "{\"permissions\": {\"allow\": [\"Read(*)\", \"mcp__github__*\", \"Bash(*)\"]}}",
                  .tools = claude,
                  .format = FileFormat::json,
                  .inShop = true}}},
      {.name = "GeminiTextWhereABooleanGoesDeepInAGroup",
       .ruleID = "gemini-setting-boolean-as-text",
       .files = {{.path = std::string(home) + "/.gemini/settings.json",
                  .contents = "{\"experimental\": {\"codebaseInvestigatorSettings\": {\"enabled\": \"false\"}}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc}},
       .expected = {"1:63 `experimental.codebaseInvestigatorSettings.enabled` is the text \"false\", not the value "
                    "false; Gemini CLI checks these settings as true or false and rejects or ignores the text."}},
      {.name = "GeminiDottedKeyInsideAGroup",
       .ruleID = "gemini-settings-dotted-key",
       .files = {{.path = std::string(home) + "/.gemini/settings.json",
                  .contents = "{\"ui\": {\n  \"accessibility.disableLoadingPhrases\": true}}",
                  .tools = {"gemini-cli"},
                  .format = FileFormat::jsonc}},
       .expected = {"2:3 The key `accessibility.disableLoadingPhrases` is written as one name with dots, but Gemini "
                    "CLI reads nested objects, not dotted names, so this setting is ignored."}},
      {.name = "CodexModelThatNamesNoModel",
       .ruleID = "codex-model-unknown",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "model = \"codex-1\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}},
       .expected = {"1:9 `model = \"codex-1\"` names no model the API serves: `codex-1` is the name of the model "
                    "behind Codex in the cloud, so Codex's requests with this name fail."}},
      {.name = "CodexModelTheApiServes",
       .ruleID = "codex-model-unknown",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "model = \"gpt-5-codex\"\n[profiles.fast]\nmodel = \"gpt-5-mini\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}}},
      {.name = "CodexTrustsTheHomeFolder",
       .ruleID = "codex-home-folder-trusted",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "model = \"gpt-5-codex\"\n\n[projects.\"/home/ana/code/shop\"]\ntrust_level = "
                              "\"trusted\"\n\n[projects.\"/home/ana\"]\ntrust_level = \"trusted\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}},
       .expected = {"6:1 This entry trusts your whole home folder (or the whole disk) as one project, so Codex works "
                    "there with the freer defaults of a trusted project, reading and changing anything under it "
                    "without asking first."}},
      {.name = "CodexTrustsAProject",
       .ruleID = "codex-home-folder-trusted",
       .files = {{.path = std::string(home) + "/.codex/config.toml",
                  .contents = "[projects.\"/home/ana/code/shop\"]\ntrust_level = \"trusted\"\n\n[projects."
                              "\"/home/ana\"]\ntrust_level = \"untrusted\"\n[profiles.x]\ntrust_level = \"trusted\"\n",
                  .tools = {"codex"},
                  .format = FileFormat::toml}}},
      {.name = "OpenCodeMayReadEnvFiles",
       .ruleID = "opencode-env-read-allowed",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"permission\": {\"edit\": \"ask\",\n  \"read\": {\"*\": \"allow\", \"*.env\": "
                              "\"allow\"}}}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}},
       .expected = {"2:3 A `read` permission here allows `.env` files, so OpenCode reads them without asking and the "
                    "secrets in them go into the conversation and to the model's provider."}},
      {.name = "OpenCodeKeepsEnvFilesClosed",
       .ruleID = "opencode-env-read-allowed",
       .files = {{.path = std::string(shop) + "/opencode.json",
                  .contents = "{\"permission\": {\"read\": {\"*.env.example\": \"allow\", \"*.env\": \"deny\"},\n"
                              "  \"edit\": {\"*.env\": \"allow\"}}}",
                  .tools = {"opencode"},
                  .format = FileFormat::jsonc,
                  .inShop = true}}},
  };
  return cases;
}

TEST(RulePackContentTests, EachRuleTriggersOnItsFixtureAndNotOnItsNearMiss) {
  std::set<std::string> triggered;
  std::set<std::string> missed;
  for (const auto& c : ruleCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(builtInPack().rule(c.ruleID), nullptr) << c.ruleID;
    for (const auto& file : c.files) {
      // The fixture is a file that discovery finds, as discovery hands it over.
      auto classified = classify(file.path, std::string(home), {std::string(shop)});
      ASSERT_TRUE(classified.has_value()) << file.path << " is no tool's configuration file";
      EXPECT_EQ(classified->tools, file.tools) << file.path;
      EXPECT_EQ(std::optional<FileFormat>(classified->format), file.format) << file.path;
      EXPECT_EQ(classified->projectRoot.has_value(), file.inShop) << file.path;
    }
    auto facts = std::make_shared<RecordingFacts>();
    if (c.facts) c.facts(*facts);
    std::vector<Finding> findings = evaluateRule(c.ruleID, c.files, facts, c.versions);
    std::vector<std::string> got;
    for (const auto& finding : findings) {
      EXPECT_EQ(finding.ruleID, c.ruleID);
      expectCleanText(finding.message);
      expectCleanText(finding.fix);
      std::string place = std::to_string(finding.line) + ":" + std::to_string(finding.column);
      got.push_back(place + " " + finding.message);
    }
    if (c.expected.empty()) {
      EXPECT_TRUE(got.empty()) << (got.empty() ? "" : got.front());
      missed.insert(c.ruleID);
      continue;
    }
    triggered.insert(c.ruleID);
    ASSERT_EQ(got.size(), c.expected.size()) << (got.empty() ? "no findings" : got.front());
    for (std::size_t i = 0; i < got.size(); ++i) {
      // "@line" pins only the line, for messages that quote a parser's wording.
      if (c.expected[i].starts_with("@")) {
        EXPECT_EQ(std::to_string(findings[i].line), c.expected[i].substr(1)) << got[i];
      } else {
        EXPECT_EQ(got[i], c.expected[i]);
      }
    }
  }
  for (const auto& rule : builtInPack().rules) {
    EXPECT_TRUE(triggered.contains(rule.id)) << rule.id << " has no fixture that triggers it";
    EXPECT_TRUE(missed.contains(rule.id)) << rule.id << " has no near miss";
  }
}

// The regex rules' patterns, on the texts they must and must not flag.
TEST(RulePackContentTests, PatternRulesFlagWhatTheyMean) {
  struct Case {
    std::string ruleID;
    std::vector<std::string> flagged;
    std::vector<std::string> passed;
  };
  const std::vector<Case> cases = {
      {"claude-hook-matcher-invalid",
       {"*.ts", "+Edit", "Edit|*", "(*)", "Edit**", "mcp__++", "Edit)", "Bash(", "[Ee]dit|[abc"},
       {"*", "", "Edit", "Edit|Write", "Notebook.*", "mcp__github__.*", "(?i)bash", "(Edit|Write)", "[Ee]dit",
        "Edit\\)", "Bash(git:*)"}},
      {"claude-hook-matcher-permission-syntax",
       {"Bash(git:*)", "Bash(npm run test)", "Edit(src/**)", "mcp__github__create_issue(x)"},
       {"Bash", "Edit|Write", "(Edit|Write)", "mcp__.*", "Bash|Read(x"}},
      {"claude-bash-rule-space-wildcard",
       {"Bash(git *)", "Bash(npm run test*)", "Bash(docker compose *)", "Bash(git * --help)", "Bash(echo \"a*\" *)"},
       {"Bash(git:*)", "Bash(npm run test:*)", "Bash(ls)", "Bash", "Read(*)", "Bash(*)",
        // A star inside quotes is part of an exact command, never a wildcard.
        "Bash(git commit -m \"wip *\")", "Bash(find . -name '*.ts')", "Bash(echo \"unclosed *)",
        // A star with more of its word after it, or inside an option, is a glob the saved command passes on.
        "Bash(grep -r --include=*.go TODO .)", "Bash(find . -name *.sh)", "Bash(find src -name *.sh -type f)",
        "Bash(ls *.txt)", "Bash(rg -g=* x)",
        // An exact command Claude Code saved passes its stars on as they are.
        "Bash(find ~/projects -name *.sh -o -name *claude*)", "Bash(ls src/*.ts docs/*)", "Bash(cp build/* dist/)",
        "Bash(ls foo* bar)", "Bash(grep --include=*)"}},
      {"claude-permission-rule-matches-nothing",
       {"Bash()", "Bash(:*)", "Bash( :*)", "Bash(:*|sh::*)", "Bash(sh::*)", "Bash(npm:*|yarn:*)", "Bash(fi)",
        "Bash(done)", "Bash(then echo ok)", "Bash(esac:*)", "Bash(if:*)", "Bash(case:*)", "Bash(while:*)",
        "Bash(echo \"hi)", "Bash(git commit -m 'wip:*)", "Bash(echo it's)"},
       {"Bash(git status:*)", "Bash(ls)", "Bash", "Bash(git commit -m \"it's done\")", "Bash(ps aux | grep node)",
        "Bash(find . -name '*.ts')", "Bash(echo \\\"x)", "Bash(finder:*)", "Bash(done-check)", "Bash(iffy:*)",
        "Read(./fi)", "Bash(docker run --name \"a b\" x:*)"}},
      {"claude-agent-model-unknown",
       {"claude-3.5-sonnet", "gpt-4o", "sonnet-4", "Sonnet 4", "claude-sonnet-4.5", "o3", "claude sonnet",
        "claude-sonnet-4", "claude-opus-4", "claude-opus-4-2", "claude-haiku-4", "claude-sonnet-3-5", "claude-latest",
        "sonnetx", "claude-sonnet-4-5-latest"},
       {"sonnet",
        "opus",
        "haiku",
        "inherit",
        "opusplan",
        "sonnet[1m]",
        "claude-sonnet-4-5",
        "claude-opus-4-1-20250805",
        "claude-sonnet-4-0",
        "claude-opus-4-0",
        "claude-haiku-4-5",
        "claude-haiku-4-5-20251001",
        "claude-opus-4-5",
        "claude-sonnet-4-20250514",
        "claude-fable-5-0",
        "claude-3-7-sonnet-latest",
        "claude-3-5-haiku-20241022",
        "claude-sonnet-4@20250514",
        "us.anthropic.claude-sonnet-4-5-20250929-v1:0",
        "arn:aws:bedrock:us-east-1:123:inference-profile/x",
        ""}},
      {"claude-command-unfilled-placeholder",
       {"Fix issue $ISSUE_NUMBER now", "Input: ${TOOL_INPUT}", "$FILE\n", "Use $BRANCH_NAME.\n```\nx\n```\n"},
       {"Fix issue $ARGUMENTS", "Use $1 and $2", "$ARGUMENTS[0]", "`gh issue view $ISSUE`", "Set $GITHUB_TOKEN",
        "cost $5", "```bash\necho $ISSUE_NUMBER\n```\n", "N=$ISSUE", "${CLAUDE_SESSION_ID}", "$HOME/x", "\\$VAR",
        "$lower", "!`git log $REF`", "$API_KEY"}},
      {"opencode-shell-variable",
       {"${GITHUB_TOKEN}", "Bearer $API_TOKEN", "https://x.test/?key=${KEY}"},
       {"{env:GITHUB_TOKEN}", "costs $5", "5$", "$lower", "{file:~/.secrets/key}"}},
      {"gemini-settings-dotted-key",
       {"{\"ui.theme\": \"x\"}", "{\"general.vimMode\" : true}", "{\"tools.sandbox.enabled\": 1}",
        "{\"ui\": {\"footer.hideCWD\": true}}", "{\"security\": {\"auth.selectedType\": \"x\"}}"},
       {"{\"ui\": {\"theme\": \"x\"}}", "{\"fileName\": \"tools.md\"}", "{\"a\": \"ui.y\", \"b\": [\"tools.x\"]}",
        "{\"mcpServers\": {\"docs.example\": {}}}", "{\"modelConfigs\": {\"aliases\": {\"gemini-2.5-pro\": {}}}}"}},
      {"claude-md-link-instead-of-import",
       {"[AGENTS.md](AGENTS.md)\n", "# Project\n\nSee [AGENTS.md](./AGENTS.md).\n",
        "Read [the rules](docs/rules.md) first.\nAnd [setup](docs/setup.md#linux).\n"},
       {"@AGENTS.md\n", "See [AGENTS.md](AGENTS.md) and @AGENTS.md\n", "[docs](https://example.com/a.md)\n",
        "# Project\n\nSee [AGENTS.md](AGENTS.md).\n\n- Run `make test` before pushing.\n",
        "`[AGENTS.md](AGENTS.md)`\n"}},
      {"claude-deny-rule-search-tools",
       {"Grep(.env)", "Glob(**/secrets/*)", "LS(/etc)"},
       {"Read(./.env)", "Grep", "Bash(grep:*)", "WebFetch(domain:example.com)"}},
      {"secret-in-tracked-config",
       {"sk-ant-api03-" + std::string(40, 'A'), "sk-proj-" + std::string(40, 'b'), "ghp_" + std::string(36, 'c'),
        "github_pat_" + std::string(50, 'D'), "glpat-" + std::string(20, 'e'), "xoxb-1234567890-abcdef",
        "AKIAIOSFODNN7EXAMPLE", "AIza" + std::string(35, 'f'), "\"token\": \"ghp_" + std::string(36, 'g') + "\""},
       {"${GITHUB_TOKEN}", "$ANTHROPIC_API_KEY", "sk-ant-api03-short", "task-" + std::string(40, 'h'), "ghp_short",
        "akiaiosfodnn7example", "my-sk-" + std::string(40, 'i')}},
      {"generic-secret-in-tracked-config",
       {"\"Authorization\": \"Bearer 4f9c2a7e1b8d4c3fa6e0\"", "authorization: token 0123456789abcdefABCD",
        "\"Authorization: Basic dXNlcjpwYXNzd29yZDEyMw==\"", "\"--token\", \"a1b2c3d4e5f6g7h8i9\"",
        "--api-key=a1b2c3d4e5f6g7h8i9", "--access-token a1b2c3d4e5f6g7h8i9",
        "\"client_secret\": \"Zx9-Yw8_Vu7.Ts6~Rq5\"", "\"X-API-Key\": \"123e4567-e89b-12d3-a456-426614174000\"",
        "\"password\":\"hunter2hunter2hunter2\""},
       {"\"Authorization\": \"Bearer ${LINEAR_TOKEN}\"", "\"--token\", \"$DOCS_TOKEN\"",
        "\"API_KEY\": \"your-api-key-here\"", "\"API_KEY\": \"<your-api-key-1>\"",
        "\"token\": \"ghp_" + std::string(36, 'g') + "\"", "\"max_tokens\": \"40964096409640964096\"",
        "\"password\": \"short1\"", "\"secret_file\": \"/run/secrets/db_password1\"",
        "\"tokenizer\": \"cl100k_base12345678\"", "Bearer 4f9c2a7e1b8d4c3fa6e0"}},
      {"mcp-command-windows-path",
       {"C:\\Users\\ana\\tool.cmd", "d:/tools/server.exe", "\\\\build\\share\\server.exe"},
       {"/opt/tool", "npx", "db:migrate", "./bin/tool", "node C:\\tool.js"}},
      {"codex-mcp-env-placeholder",
       {"${GITHUB_TOKEN}", "Bearer ${TOKEN}", "$GITHUB_TOKEN"},
       {"ghp_x", "costs $5", "5$", "$", "a$b", "debug"}},
      {"codex-never-ask-full-access",
       {"approval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n",
        "sandbox_mode='danger-full-access'\nmodel = \"o3\"\napproval_policy='never'\n",
        "[profiles.full]\napproval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n"},
       {"approval_policy = \"never\"\n[profiles.full]\nsandbox_mode = \"danger-full-access\"\n",
        "approval_policy = \"on-request\"\nsandbox_mode = \"danger-full-access\"\n",
        "# approval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ruleID);
    const Rule* rule = builtInPack().rule(c.ruleID);
    ASSERT_TRUE(rule && rule->params && rule->params->pattern);
    auto pattern = Regex::compile(*rule->params->pattern, rule->params->caseInsensitive.value_or(false));
    ASSERT_TRUE(pattern.has_value());
    // A rule that passes over code flags a match outside it.
    const bool skipCode = rule->params->skipCode.value_or(false);
    const auto flags = [&](const std::string& text) {
      const auto code = skipCode ? markdownCode(text) : decltype(markdownCode(text)){};
      return std::ranges::any_of(pattern->allMatches(text), [&](const RegexMatch& match) {
        return std::ranges::none_of(
            code, [&](const auto& range) { return range.first <= match.begin && match.begin < range.second; });
      });
    };
    for (const auto& text : c.flagged) EXPECT_TRUE(flags(text)) << "should flag: " << text;
    for (const auto& text : c.passed) EXPECT_FALSE(flags(text)) << "should pass: " << text;
  }
}

// The rename-key fixes the pack offers rewrite only the key, and the file then
// passes its rule.
TEST(RulePackContentTests, RenameKeyFixesRewriteOnlyTheKey) {
  struct Case {
    std::string ruleID;
    FixtureFile file;
    std::optional<std::string> expected;
  };
  const std::string skill = std::string(home) + "/.claude/skills/review/SKILL.md";
  const std::vector<Case> cases = {
      {.ruleID = "claude-skill-allowed-tools-key",
       .file = {.path = skill,
                .contents = "---\nname: review\ndescription: Reviews diffs.\nallowedTools: Read, Grep\n---\nBody\n",
                .tools = {"claude-code"},
                .format = FileFormat::markdown},
       .expected = "---\nname: review\ndescription: Reviews diffs.\nallowed-tools: Read, Grep\n---\nBody\n"},
      {.ruleID = "claude-skill-allowed-tools-key",
       .file = {.path = std::string(home) + "/.claude/commands/ship.md",
                .contents = "---\r\nallowed_tools: Bash(git:*)\r\n---\r\nShip it.\r\n",
                .tools = {"claude-code"},
                .format = FileFormat::markdown},
       .expected = "---\r\nallowed-tools: Bash(git:*)\r\n---\r\nShip it.\r\n"},
      // Both spellings beside the right one: renaming would leave two keys of one name.
      {.ruleID = "claude-skill-allowed-tools-key",
       .file = {.path = skill,
                .contents = "---\nallowed-tools: Read\nallowedTools: Grep\n---\n",
                .tools = {"claude-code"},
                .format = FileFormat::markdown},
       .expected = std::nullopt},
  };
  int renameRules = 0;
  for (const auto& rule : builtInPack().rules) renameRules += rule.autofix == AutoFix::renameKey ? 1 : 0;
  EXPECT_EQ(renameRules, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.path);
    const Rule* rule = builtInPack().rule(c.ruleID);
    ASSERT_NE(rule, nullptr);
    EvaluationContext context;
    context.home = std::string(home);
    EXPECT_EQ(KeyRenamer{builtInPack()}.rename(*rule, sourceFile(c.file), context), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick
