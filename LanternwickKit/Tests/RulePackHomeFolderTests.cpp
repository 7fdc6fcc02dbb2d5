// The built-in pack end to end on a realistic home folder: Claude Code, Codex,
// Cursor and Gemini CLI set up, and two projects, written to disk and found
// through the pack's own paths.

#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// What the machine says about the home folder: files are read from disk, the
// commands and git answers come from tables.
class HomeFacts final : public FactProvider {
 public:
  std::set<std::string> commands;
  std::map<std::string, GitFileStatus> git;

  FileStatus fileStatus(std::string_view path) const override {
    std::error_code error;
    auto status = std::filesystem::status(std::string(path), error);
    if (error || !std::filesystem::exists(status)) return FileStatus::missing();
    if (std::filesystem::is_directory(status)) return FileStatus::directory();
    return FileStatus::file(::access(std::string(path).c_str(), X_OK) == 0);
  }
  bool isOnPath(std::string_view command) const override { return commands.contains(std::string(command)); }
  GitFileStatus gitStatus(std::string_view path) const override {
    auto found = git.find(std::string(path));
    return found == git.end() ? GitFileStatus::notInRepository() : found->second;
  }
};

void writeFile(const std::string& path, const std::string& contents, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << contents;
  if (executable) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }
}

TEST(RulePackContentTests, RealisticHomeFolderGivesExactlyTheExpectedFindings) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string h = folder.path();
  const std::string shopRoot = h + "/code/shop";
  const std::string apiRoot = h + "/code/api";
  const std::string anthropicKey = "sk-ant-api03-" + std::string(40, 'Q');

  // name -> contents; "*" at the front of a name marks an executable script.
  const std::vector<std::pair<std::string, std::string>> files = {
      // Claude Code, user level
      {".claude/settings.json",
       "{\n"
       "  \"permissions\": {\n"
       "    \"allow\": [\"Bash(npm run test:*)\", \"Bash(git *)\",\n"
       "              \"Bash(git commit -m \\\"wip *\\\")\"],\n"
       "    \"deny\": [\"Read(./.env)\"]\n"
       "  },\n"
       "  \"hooks\": {\n"
       "    \"PostToolUse\": [\n"
       "      {\"matcher\": \"Edit|Write\", \"hooks\": [{\"type\": \"command\", \"command\": "
       "\"~/.claude/hooks/format.sh\"}]}\n"
       "    ],\n"
       "    \"PreToolUse\": [\n"
       "      {\"matcher\": \"Bash(rm:*)\", \"hooks\": [{\"type\": \"command\", \"command\": "
       "\"~/.claude/hooks/guard.sh\"}]}\n"
       "    ],\n"
       "    \"Notification\": [\n"
       "      {\"hooks\": [{\"type\": \"command\", \"command\": \"notify-send Claude\"}]}\n"
       "    ]\n"
       "  }\n"
       "}\n"},
      {"*.claude/hooks/format.sh", "#!/bin/sh\nprettier --write \"$1\"\n"},
      {".claude/hooks/guard.sh", "#!/bin/sh\nexit 0\n"},
      {".claude/CLAUDE.md", "Answer briefly.\n@~/.claude/style.md\n"},
      {".claude/style.md", "Use British spelling.\n"},
      {".claude/skills/review/SKILL.md",
       "---\nname: review\ndescription: Reviews the staged diff.\nallowedTools: Read, Grep\n---\nReview the diff.\n"},
      {".claude/commands/ship.md", "---\ndescription: Ship the release\nRuns the checks first.\n---\nShip it.\n"},
      {".claude.json",
       "{\n"
       "  \"numStartups\": 12,\n"
       "  \"mcpServers\": {\n"
       "    \"github\": {\"command\": \"npx\", \"args\": [\"-y\", \"@modelcontextprotocol/server-github\"]}\n"
       "  },\n"
       "  \"projects\": {\n"
       "    \"" +
           shopRoot +
           "\": {\n"
           "      \"mcpServers\": {\"postgres\": {\"command\": \"pg-mcp\"}}\n"
           "    }\n"
           "  }\n"
           "}\n"},
      // Codex
      {".codex/config.toml",
       "model = \"gpt-5-codex\"\napproval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n\n"
       "[mcp_servers.github]\ncommand = \"npx\"\n"
       "args = [\"-y\", \"@modelcontextprotocol/server-github\"]\n"
       "env = { GITHUB_PERSONAL_ACCESS_TOKEN = \"${GITHUB_TOKEN}\" }\n"},
      {".codex/AGENTS.md", "Run the tests before you say you're done.\n"},
      // Cursor
      {".cursor/mcp.json",
       "{\n  // pinned\n  \"mcpServers\": {\n"
       "    \"github\": {\"command\": \"npx\", \"args\": [\"-y\", \"@modelcontextprotocol/server-github@0.6.2\"]}\n"
       "  }\n}\n"},
      {".cursor/hooks.json",
       "{\"version\": 1, \"hooks\": {\"afterFileEdit\": [{\"command\": \"./hooks/format.sh\"}]}}\n"},
      // Gemini CLI
      {".gemini/settings.json",
       "{\n  // kept from an old version\n  \"theme\": \"GitHub\",\n  \"selectedAuthType\": \"oauth-personal\",\n"
       "  \"ui\": {\"hideTips\": true}\n}\n"},
      {".gemini/GEMINI.md", "Follow @./conventions.md everywhere.\n"},
      // Project shop: committed bypass mode, personal settings not ignored, a committed key, old Cursor rules,
      // servers under a key Cursor doesn't read, rule settings without their opening line and in two blocks.
      {"code/shop/.git/HEAD", "ref: refs/heads/main\n"},
      {"code/shop/AGENTS.md", "Use pnpm.\nRun pnpm test before committing.\n"},
      {"code/shop/CLAUDE.md", "@AGENTS.md\n"},
      {"code/shop/.claude/settings.json", "{\"permissions\": {\"defaultMode\": \"bypassPermissions\"}}\n"},
      {"code/shop/.claude/settings.local.json", "{\"permissions\": {\"allow\": [\"Bash(pnpm test:*)\"]}}\n"},
      {"code/shop/.mcp.json",
       "{\n  \"mcpServers\": {\n    \"anthropic-docs\": {\n      \"command\": \"npx\",\n"
       "      \"env\": {\"ANTHROPIC_API_KEY\": \"" +
           anthropicKey + "\"}\n    }\n  }\n}\n"},
      {"code/shop/.cursorrules", "Prefer small components.\n"},
      {"code/shop/.cursor/mcp.json",
       "{\"servers\": {\"github\": {\"url\": \"https://api.githubcopilot.com/mcp/\"}}}\n"},
      {"code/shop/.cursor/rules/style.mdc",
       "description: House style\nglobs: src/**/*.tsx\n---\nPrefer small components.\n"},
      {"code/shop/.cursor/rules/tests.mdc",
       "---\ndescription: Tests\n---\n\n---\nglobs: src/**/*.test.ts\n---\nUse Vitest.\n"},
      // Project api: instructions that drifted apart, broken Gemini settings, an HTTP server in the project's
      // Cursor file (not compared with the user's own), a Windows command and a bearer token committed, tracked
      // personal settings in bypass mode, a Cursor rule that doesn't read, Windsurf rule settings at the end.
      {"code/api/.git/HEAD", "ref: refs/heads/main\n"},
      {"code/api/AGENTS.md", "Use uv.\nKeep handlers thin.\n"},
      {"code/api/CLAUDE.md", "Use pip.\nKeep handlers thin.\n"},
      {"code/api/GEMINI.md", "Read @docs/api.md first.\n"},
      {"code/api/docs/api.md", "# API\n"},
      {"code/api/.gemini/settings.json", "{\n  \"model\": {\"name\": \"gemini-4-neon\"}\n  \"ui\": {}\n}\n"},
      {"code/api/.cursor/mcp.json",
       "{\"mcpServers\": {\"github\": {\"url\": \"https://api.githubcopilot.com/mcp/\"}}}\n"},
      {"code/api/.mcp.json",
       "{\n  \"mcpServers\": {\n    \"api-docs\": {\n      \"command\": "
       "\"C:\\\\Users\\\\dev\\\\AppData\\\\Roaming\\\\npm\\\\api-docs.cmd\",\n"
       "      \"headers\": {\"Authorization\": \"Bearer 9d8c7b6a5f4e3d2c1b0a\"}\n    }\n  }\n}\n"},
      {"code/api/.claude/settings.local.json", "{\"permissions\": {\"defaultMode\": \"bypassPermissions\"}}\n"},
      {"code/api/.cursor/rules/db.mdc",
       "---\ndescription: Database access\nUse the repository layer.\n---\nNo raw SQL.\n"},
      {"code/api/.windsurf/rules/handlers.md", "Keep handlers thin.\n\n---\ntrigger: always_on\n---\n"},
  };

  std::vector<SourceFile> sources;
  for (const auto& [name, contents] : files) {
    bool executable = name.starts_with("*");
    std::string relative = executable ? name.substr(1) : name;
    std::string path = h + "/" + relative;
    writeFile(path, contents, executable);
    if (relative.find("/.git/") != std::string::npos) continue;
    auto classified = classify(path, h, {shopRoot, apiRoot});
    if (!classified) continue;  // not a configuration file (scripts, imported docs)
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    sources.push_back(SourceFile{path, text.str(), classified->format, classified->tools, classified->projectRoot});
  }

  auto shared = std::make_shared<HomeFacts>();
  HomeFacts& facts = *shared;
  facts.commands = {"npx", "node", "uvx"};
  for (const auto& tracked : {"/AGENTS.md", "/CLAUDE.md", "/.claude/settings.json", "/.mcp.json", "/.cursorrules"}) {
    facts.git[shopRoot + tracked] = GitFileStatus::tracked();
    facts.git[apiRoot + tracked] = GitFileStatus::tracked();
  }
  facts.git[shopRoot + "/.claude/settings.local.json"] = GitFileStatus::untracked(false);
  facts.git[apiRoot + "/.claude/settings.local.json"] = GitFileStatus::tracked();

  std::vector<Finding> findings = evaluatePack(builtInPack(), h, sources, shared, {}, std::nullopt);
  std::vector<std::string> got;
  for (const auto& finding : findings) {
    expectCleanText(finding.message);
    expectCleanText(finding.fix);
    if (finding.ruleID == "claude-hook-command-missing") {
      EXPECT_EQ(finding.fix, "Check the path in `hooks.PreToolUse[0].hooks[0].command` (it resolves to " + h +
                                 "/.claude/hooks/guard.sh). Make a script executable with `chmod +x`, or run it "
                                 "through its interpreter, as in `bash script.sh`.");
    }
    std::string path = finding.path.starts_with(h) ? "~" + finding.path.substr(h.size()) : finding.path;
    got.push_back(std::string(toText(finding.severity)) + " " + finding.ruleID + " " + path + ":" +
                  std::to_string(finding.line) + ":" + std::to_string(finding.column) + " " + finding.message);
  }
  const std::vector<std::string> expected = {
      "error mcp-command-not-found ~/.claude.json:8:46 `pg-mcp` isn't on your PATH, so the postgres MCP server can't "
      "start.",
      "error claude-hook-command-missing ~/.claude/settings.json:12:74 `~/.claude/hooks/guard.sh` isn't executable, so "
      "this hook fails every time its event fires.",
      "error gemini-settings-unreadable ~/code/api/.gemini/settings.json:3:3 settings.json isn't valid JSON (Expected "
      "',' or '}' but found '\"'. Is a comma missing?). Gemini CLI reports a settings error and leaves these settings "
      "out.",
      "error secret-in-tracked-config ~/code/shop/.mcp.json:5:37 A token that starts `sk-ant-a\u2026` is in a file git "
      "tracks, so everyone who can read the repository can use it.",
      "warning claude-front-matter-unreadable ~/.claude/commands/ship.md:3:1 The front matter of this file isn't valid "
      "YAML (Expected \"key: value\" but found \"Runs the checks first.\"), so Claude Code can't read the settings in "
      "it, the `description` among them.",
      "warning claude-hook-matcher-permission-syntax ~/.claude/settings.json:12:19 The matcher `Bash(rm:*)` is written "
      "like a permission rule. Hook matchers are matched against the tool name alone, so this one never matches and "
      "the hook never runs.",
      "warning claude-skill-allowed-tools-key ~/.claude/skills/review/SKILL.md:4:1 Claude Code reads the tools a skill "
      "or command may use from `allowed-tools`; `allowedTools` is ignored, so those tools still ask for permission.",
      "warning codex-never-ask-full-access ~/.codex/config.toml:2:1 `approval_policy = \"never\"` together with "
      "`sandbox_mode = \"danger-full-access\"` lets Codex run every command without asking and outside the sandbox, "
      "with full access to your files and network.",
      "warning codex-mcp-env-placeholder ~/.codex/config.toml:8:40 "
      "`mcp_servers.github.env.GITHUB_PERSONAL_ACCESS_TOKEN` is `${GITHUB_TOKEN}`, but Codex passes the values of an "
      "MCP server's `env` on as written, so the server gets this text instead of the variable's value.",
      "warning gemini-md-missing-import ~/.gemini/GEMINI.md:1:8 `@./conventions.md` points to a file that doesn't "
      "exist, so Gemini CLI imports nothing for it.",
      "warning claude-bypass-permissions-committed ~/code/api/.claude/settings.local.json:1:33 "
      "`permissions.defaultMode` is `bypassPermissions` in a file the repository tracks, so Claude Code starts without "
      "permission prompts for everyone who opens the project.",
      "warning claude-settings-local-not-ignored ~/code/api/.claude/settings.local.json:1:1 `settings.local.json` "
      "holds your own permissions and settings for this project, but it is committed to git.",
      "warning cursor-rule-front-matter-unreadable ~/code/api/.cursor/rules/db.mdc:3:1 The front matter of this rule "
      "file doesn't read (Expected \"key: value\" but found \"Use the repository layer.\"). Cursor takes "
      "`description`, `globs` and `alwaysApply` from it, so the rule may not be applied when you expect.",
      "warning mcp-command-windows-path ~/code/api/.mcp.json:4:18 The command "
      "`C:\\Users\\dev\\AppData\\Roaming\\npm\\api-docs.cmd` is a Windows path, so this MCP server can't start on "
      "Linux.",
      "warning generic-secret-in-tracked-config ~/code/api/.mcp.json:5:44 A credential that starts `9d8c7b6a\u2026` is "
      "written in a file git tracks, so everyone who can read the repository can use it.",
      "warning rule-file-front-matter-at-end ~/code/api/.windsurf/rules/handlers.md:3:1 The settings at the end of "
      "this rule file aren't read: settings count only at the very top of the file, so the agent takes them for part "
      "of the rule's text.",
      "warning claude-bypass-permissions-committed ~/code/shop/.claude/settings.json:1:33 `permissions.defaultMode` is "
      "`bypassPermissions` in a file the repository tracks, so Claude Code starts without permission prompts for "
      "everyone who opens the project.",
      "warning claude-settings-local-not-ignored ~/code/shop/.claude/settings.local.json:1:1 `settings.local.json` "
      "holds your own permissions and settings for this project, but it isn't covered by .gitignore.",
      "warning cursor-mcp-servers-key ~/code/shop/.cursor/mcp.json:1:2 Cursor reads MCP servers only from "
      "`mcpServers`, so the servers under `servers` are never loaded.",
      "warning rule-file-front-matter-unopened ~/code/shop/.cursor/rules/style.mdc:1:1 The settings at the top of this "
      "rule file aren't opened by a `---` line, so they aren't read as settings: the agent takes them for part of the "
      "rule's text and doesn't apply the rule as they say.",
      "warning rule-file-front-matter-twice ~/code/shop/.cursor/rules/tests.mdc:1:1 This rule file has two blocks of "
      "settings one after the other; only the first is read as settings, and the second becomes part of the rule's "
      "text.",
      "info mcp-server-differs-across-tools ~/.claude.json:4:5 The github MCP server in Claude Code differs from the "
      "one in Cursor: Claude Code runs `npx -y @modelcontextprotocol/server-github`; Cursor runs `npx -y "
      "@modelcontextprotocol/server-github@0.6.2`.",
      "info claude-commands-folder ~/.claude/commands/ship.md:1:1 `ship.md` is a custom command in "
      "`.claude/commands/`, where Claude Code kept commands before they became skills. It still runs as a command, "
      "but a skill can do everything a command does and more: keep its own files beside it, and be used by Claude "
      "when the task calls for it.",
      "info claude-bash-rule-space-wildcard ~/.claude/settings.json:3:39 `Bash(git *)` has a `*` that isn't the `:*` "
      "suffix. Claude Code before 2.1.0 reads only a final `:*` as a wildcard in a Bash rule, so there this rule "
      "matches only a command written with a literal star.",
      "info mcp-server-differs-across-tools ~/.codex/config.toml:5:14 The github MCP server in Codex differs from the "
      "one in Cursor: Codex runs `npx -y @modelcontextprotocol/server-github`; Cursor runs `npx -y "
      "@modelcontextprotocol/server-github@0.6.2`.",
      "info mcp-server-differs-across-tools ~/.cursor/mcp.json:4:5 The github MCP server in Cursor differs from the "
      "one in Claude Code, Codex: Cursor runs `npx -y @modelcontextprotocol/server-github@0.6.2`; Claude Code runs "
      "`npx -y @modelcontextprotocol/server-github`; Codex runs `npx -y @modelcontextprotocol/server-github`.",
      "info gemini-settings-old-layout ~/.gemini/settings.json:3:3 `theme` is a top-level setting of Gemini CLI's old "
      "settings layout; current versions keep it inside a group such as `general`, `ui` or `tools`.",
      "info gemini-settings-old-layout ~/.gemini/settings.json:4:3 `selectedAuthType` is a top-level setting of Gemini "
      "CLI's old settings layout; current versions keep it inside a group such as `general`, `ui` or `tools`.",
      "info agents-claude-md-drift ~/code/api/AGENTS.md:1:1 AGENTS.md has 2 lines and CLAUDE.md has 2 lines, and they "
      "don't match. Codex, Cursor and OpenCode follow AGENTS.md while Claude Code follows CLAUDE.md, so the agents "
      "work from different instructions.",
      "info cursorrules-replaced ~/code/shop/.cursorrules:1:1 `.cursorrules` is Cursor's old single-file rules format. "
      "Cursor has deprecated it in favour of rule files in `.cursor/rules` and AGENTS.md.",
  };
  EXPECT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "finding " << i;
  }
}

}  // namespace
}  // namespace lanternwick
