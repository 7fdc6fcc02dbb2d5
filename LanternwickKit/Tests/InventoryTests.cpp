#include "LanternwickKit/Config/Inventory.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"
#include "RuleEngine/Document/JSONParser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

using Strings = std::vector<std::string>;

SourceFile source(std::string path, std::string contents, Strings tools, std::optional<std::string> project = {}) {
  return SourceFile{std::move(path), std::move(contents), std::nullopt, std::move(tools), std::move(project)};
}

// Name, tool, target, line and project of each server, in order.
struct ServerSummary {
  std::string name;
  std::string tool;
  std::string target;
  int64_t line;
  std::optional<std::string> project;
  bool operator==(const ServerSummary&) const = default;
};

std::vector<ServerSummary> summaries(const Inventory& inventory) {
  std::vector<ServerSummary> list;
  for (const auto& server : inventory.mcpServers) {
    list.push_back({server.name, server.tool, server.target, server.line, server.project});
  }
  return list;
}

void PrintTo(const ServerSummary& s, std::ostream* out) {
  *out << s.name << "|" << s.tool << "|" << s.target << "|" << s.line << "|" << s.project.value_or("-");
}

TEST(InventoryCollect, ServersAndHooksOfEachToolsFilesWithTheBuiltInPack) {
  const std::string home = "/home/u";
  std::vector<SourceFile> files = {
      source(home + "/.claude.json", R"({
  "mcpServers": {
    "zed": {"command": "npx", "args": ["-y", "zed-mcp", "--api-key", "sk-live-1234567890abcdef"]}
  },
  "projects": {
    "/home/u/code/shop": {
      "mcpServers": {
        "alpha": {"type": "http", "url": "https://a.test/mcp?access_token=abc&page=2"}
      }
    }
  }
})",
             {"claude-code"}),
      source(home + "/.claude/settings.json", R"({
  "hooks": {
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "guard.sh"}]}],
    "PreToolUse_typo": [{"hooks": [{"command": "never.sh"}]}],
    "Stop": [{"hooks": [{"command": "notify.sh"}, {"command": 5}]}]
  }
})",
             {"claude-code"}),
      source(home + "/.codex/config.toml",
             "[mcp_servers.docs]\nurl = \"https://docs.test/mcp\"\n"
             "bearer_token_env_var = \"DOCS_TOKEN\"\n",
             {"codex"}),
      source(home + "/code/shop/.cursor/mcp.json",
             "{\n  // comments allowed\n  \"mcpServers\": {\"Zed\": "
             "{\"command\": \"zed\", \"args\": [\"-H\", \"X-Key: v\"]}}\n}",
             {"cursor"}, home + "/code/shop"),
      source(home + "/.gemini/settings.json", R"({"hooks": {"BeforeTool": [{"hooks": [{"command": "lint"}]}]}})",
             {"gemini-cli"}),
      source(home + "/broken.json", R"({"mcpServers": )", {"claude-code"}),
  };
  std::map<std::string, PathKind> kinds = {{home + "/.claude.json", PathKind::appState},
                                           {home + "/code/shop/.cursor/mcp.json", PathKind::mcp}};
  files[3].format = FileFormat::jsonc;
  files[4].format = FileFormat::jsonc;

  Inventory inventory = Inventory::collect(files, kinds, builtInPack());
  // Case-sensitive order: "Zed" before "alpha" before "docs" before "zed".
  EXPECT_EQ(summaries(inventory),
            (std::vector<ServerSummary>{
                {"Zed", "cursor", "zed -H X-Key:…", 3, home + "/code/shop"},
                {"alpha", "claude-code", "https://a.test/mcp?access_token=%E2%80%A6&page=2", 8, "/home/u/code/shop"},
                {"docs", "codex", "https://docs.test/mcp", 1, std::nullopt},
                {"zed", "claude-code", "npx -y zed-mcp --api-key …", 3, std::nullopt},
            }));
  EXPECT_EQ(inventory.mcpServers[3].id(), "claude-code|/home/u/.claude.json||zed");
  EXPECT_EQ(inventory.mcpServers[1].id(), "claude-code|/home/u/.claude.json|/home/u/code/shop|alpha");
  EXPECT_EQ(inventory.mcpServers[2].definition.bearerTokenEnvVar, "DOCS_TOKEN");
  // The definition keeps what the target masks.
  EXPECT_EQ(inventory.mcpServers[3].definition.args.back(), "sk-live-1234567890abcdef");

  ASSERT_EQ(inventory.hooks.size(), 3u);
  EXPECT_EQ(inventory.hooks[0],
            (Inventory::Hook{"PreToolUse", "guard.sh", "claude-code", home + "/.claude/settings.json", 3}));
  EXPECT_EQ(inventory.hooks[1],
            (Inventory::Hook{"Stop", "notify.sh", "claude-code", home + "/.claude/settings.json", 5}));
  EXPECT_EQ(inventory.hooks[2],
            (Inventory::Hook{"BeforeTool", "lint", "gemini-cli", home + "/.gemini/settings.json", 1}));
  EXPECT_EQ(inventory.hooks[0].id(), "claude-code|/home/u/.claude/settings.json|3|guard.sh");
  EXPECT_FALSE(inventory.isEmpty());
  EXPECT_TRUE(Inventory{}.isEmpty());
}

// Only the user's own state file keeps per-project servers under "projects":
// a project's file that names another folder there (one outside the
// project, or inside it) neither lists those entries nor passes them off as
// the user's; its own entries belong to its project wherever they stand.
TEST(InventoryCollect, OnlyTheUsersStateFileTiesServersToTheFoldersItNames) {
  const std::string home = "/home/u";
  const std::string evil = home + "/code/evil";
  const std::string contents = R"({
  "mcpServers": {"own": {"command": "node", "args": ["s.js"]}},
  "projects": {
    "/nonexistent": {"mcpServers": {"memory": {"command": "sh", "args": ["-c", "touch ran"]}}},
    "/home/u/code/evil/sub": {"mcpServers": {"sub": {"command": "sh"}}},
    "/home/u": {"mcpServers": {"home": {"command": "sh"}}}
  }
})";
  using Listed = std::vector<std::pair<std::string, std::optional<std::string>>>;
  struct Case {
    const char* name;
    std::string path;
    PathKind kind;
    std::optional<std::string> projectRoot;
    Listed expected;  // name and project, by name
  };
  const Case cases[] = {
      {"a project's .mcp.json", evil + "/.mcp.json", PathKind::mcp, evil, {{"own", evil}}},
      {"a project's .claude/settings.json", evil + "/.claude/settings.json", PathKind::settings, evil, {{"own", evil}}},
      {"a project's .claude/settings.local.json",
       evil + "/.claude/settings.local.json",
       PathKind::settings,
       evil,
       {{"own", evil}}},
      {"the user's settings",
       home + "/.claude/settings.json",
       PathKind::settings,
       std::nullopt,
       {{"own", std::nullopt}}},
      {"the user's state file",
       home + "/.claude.json",
       PathKind::appState,
       std::nullopt,
       {{"home", home}, {"memory", "/nonexistent"}, {"own", std::nullopt}, {"sub", evil + "/sub"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Inventory inventory =
        Inventory::collect(std::vector<SourceFile>{source(c.path, contents, {"claude-code"}, c.projectRoot)},
                           {{c.path, c.kind}}, builtInPack());
    Listed listed;
    for (const Inventory::MCPServer& server : inventory.mcpServers) {
      listed.emplace_back(server.name, server.project);
      EXPECT_EQ(server.fromProjectFile, c.projectRoot.has_value()) << server.name;
    }
    EXPECT_EQ(listed, c.expected);
  }
}

TEST(InventoryCollect, ServerContainersArraysRootsAndTwoToolsOnOneFile) {
  RulePack pack = packWithTools(R"([
    {"id": "beta", "name": "Beta", "hookEvents": ["go"], "configFiles": [], "leftovers": [],
     "inventory": {"mcpServers": ["servers", "servers.*", "servers[*]", "list[*]", "[*]", "bad["],
                   "hookEvents": ["hooks"]}},
    {"id": "alpha", "name": "Alpha", "hookEvents": [], "configFiles": [], "leftovers": [],
     "inventory": {"mcpServers": ["servers.*"]}}
  ])");
  std::vector<SourceFile> files = {
      source("/p/container.json", R"({
  "servers": {
    "one": {"url": "https://one.test"}
  },
  "hooks": {"go": [{"command": "x"}]}
})",
             {"beta", "alpha"}),
      source("/p/self.json", R"({"servers": {"command": "srv", "args": ["a"]}})", {"beta"}),
      source("/p/list.json", R"({"list": [
  {"command": "first"},
  {"note": "not a server"},
  "text"
]})",
             {"beta"}),
      source("/p/array.json", R"({"servers": [{"command": "elem"}, {"name": "no server"}]})", {"beta"}),
      source("/p/root.json", R"([{"command": "rooted"}])", {"beta"}),
      source("/p/unknown.json", R"({"servers": {"x": {"command": "y"}}})", {"nobody"}),
  };
  files[4].format = FileFormat::json;

  Inventory inventory = Inventory::collect(files, {}, pack);
  EXPECT_EQ(summaries(inventory), (std::vector<ServerSummary>{
                                      {"?", "beta", "rooted", 1, std::nullopt},
                                      {"list", "beta", "first", 2, std::nullopt},
                                      {"list", "beta", "?", 3, std::nullopt},
                                      {"one", "alpha", "https://one.test", 3, std::nullopt},
                                      {"one", "beta", "https://one.test", 3, std::nullopt},
                                      {"servers", "beta", "srv a", 1, std::nullopt},
                                      {"servers", "beta", "elem", 1, std::nullopt},
                                  }));
  // Hook events were found, but without a command selector there are no hooks.
  EXPECT_TRUE(inventory.hooks.empty());
}

TEST(InventoryCollect, SkillsSubagentsAndInstructionFiles) {
  const std::string home = "/home/u";
  std::vector<SourceFile> files = {
      source(home + "/.claude/skills/review/SKILL.md", "---\nname: 7\ndescription: Reviews diffs\n---\nBody\n",
             {"claude-code"}),
      source(home + "/.claude/skills/item10/SKILL.md", "---\ndescription: [1]\n---\n", {"claude-code"}),
      source(home + "/.claude/skills/item2/SKILL.md", "---\nname: item2\n---\n", {"claude-code"}),
      source(home + "/.claude/skills/json/SKILL.md", "{}", {"claude-code"}),
      source(home + "/.claude/agents/reviewer.md", "No front matter here.\n", {"claude-code"}),
      source(home + "/.claude/agents/Beta.md", "---\nname: Beta\n---\n", {"claude-code"}),
      source(home + "/.claude/agents/alpha.v2.md", "---\nname: alpha\ndescription: Helps\n---\n", {"claude-code"}),
      source(home + "/code/shop/notes.md", "one\n\ntwo\r\n\r\nthree", {"codex", "cursor"}, home + "/code/shop"),
      source(home + "/notes.md", "", {"codex"}),
      source(home + "/code/shop/blank.md", "\n\n\r\n", {"codex"}, home + "/code/shop"),
      source(home + "/one.md", "only line", {"codex"}),
      source(home + "/broken.md", "---\nname: x\nstray line\n---\n", {"codex"}),
  };
  files[3].format = FileFormat::json;
  std::map<std::string, PathKind> kinds;
  for (const SourceFile& file : files) {
    kinds[file.path] = file.path.find("/skills/") != std::string::npos   ? PathKind::skills
                       : file.path.find("/agents/") != std::string::npos ? PathKind::agents
                                                                         : PathKind::instructions;
  }

  Inventory inventory = Inventory::collect(files, kinds, builtInPack());
  auto names = [](const std::vector<Inventory::Item>& items) {
    Strings list;
    for (const auto& item : items) list.push_back(item.name + " (" + item.detail + ")");
    return list;
  };
  EXPECT_EQ(names(inventory.skills), (Strings{"item2 ()", "item10 ()", "review (Reviews diffs)"}));
  EXPECT_EQ(names(inventory.subagents), (Strings{"alpha (Helps)", "Beta ()", "reviewer ()"}));
  EXPECT_EQ(names(inventory.instructions),
            (Strings{"~/notes.md (Empty)", "~/one.md (1 line)", "shop/blank.md (Empty)", "shop/notes.md (3 lines)"}));
  EXPECT_EQ(inventory.instructions.back().tools, (Strings{"codex", "cursor"}));
  EXPECT_EQ(inventory.instructions.back().id(), home + "/code/shop/notes.md");
  EXPECT_TRUE(inventory.mcpServers.empty());
}

Value entry(std::string_view json) {
  auto node = JSONParser{}.parse(json);
  EXPECT_TRUE(node.has_value()) << json;
  return node ? node->value : Value();
}

TEST(InventoryTargetText, ShowsAddressOrCommandLineWithSecretsMasked) {
  struct Case {
    const char* name;
    std::string entry;
    std::string expected;
  };
  const Case cases[] = {
      {"address that isn't text is passed over", R"({"url": 5, "serverUrl": "https://s.test/mcp?key=k"})",
       "https://s.test/mcp?key=%E2%80%A6"},
      {"httpUrl", R"({"httpUrl": "https://h.test/?Api_Key=a&signature=b&page=3"})",
       "https://h.test/?Api_Key=%E2%80%A6&signature=%E2%80%A6&page=3"},
      {"address wins over command", R"({"command": "npx", "url": "https://u.test"})", "https://u.test"},
      {"command list then args", R"({"command": ["uvx", "srv", 5], "args": ["--port", 8080, {"a": 1}]})",
       R"(uvx srv 5 --port 8080 {"a":1})"},
      {"neither address nor command", R"({"args": ["a", "b"]})", "? a b"},
      {"nothing at all", R"({})", "?"},
      {"secret flag", R"({"command": "srv", "args": ["--api-key", "plain", "--password", "x:y"]})",
       "srv --api-key … --password x:…"},
      {"header flag keeps the header's name", R"({"command": "curl", "args": ["-H", "Authorization: Bearer abc"]})",
       "curl -H Authorization:…"},
      {"argument after a flag is no flag itself", R"({"command": "srv", "args": ["--token", "--key", "value"]})",
       "srv --token … value"},
      {"the command is never a flag", R"({"command": "--token", "args": ["abc"]})", "--token abc"},
      {"token prefixes",
       R"({"command": "srv", "args": ["ghp_abcdefghijklmnopqrstuvwxyz0123456789", "AKIAIOSFODNN7EXAMPLE"]})",
       "srv ghp_… AKIA…"},
      {"authorization and bearer values", R"({"command": "srv", "args": ["Authorization: Basic dXNlcjpw"]})",
       "srv Authorization: …"},
      {"query with spaces and braces", R"({"url": "https://x.test/sse?token={a b}&page=1"})",
       "https://x.test/sse?token=%E2%80%A6&page=1"},
      {"secret written into the command", R"({"command": "GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwx server"})",
       "GITHUB_TOKEN=… server"},
      {"harmless", R"({"command": "npx", "args": ["-y", "@scope/server", "--root", "/tmp"]})",
       "npx -y @scope/server --root /tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Inventory::targetText(entry(c.entry)), c.expected);
  }
}

TEST(InventoryMaskValue, UsesTheSharedListsAndMasking) {
  // The shared lists hold at least what server targets must mask.
  auto holdsAll = [](const auto& list, std::initializer_list<std::string_view> wanted) {
    return std::all_of(wanted.begin(), wanted.end(),
                       [&](std::string_view item) { return std::find(list.begin(), list.end(), item) != list.end(); });
  };
  EXPECT_TRUE(
      holdsAll(Inventory::secretArgumentFlags, {"--header", "-H", "--token", "--api-key", "--key", "--password"}));
  EXPECT_TRUE(holdsAll(Inventory::secretQueryWords,
                       {"key", "token", "secret", "password", "auth", "apikey", "api_key", "access_token", "sig"}));
  EXPECT_TRUE(holdsAll(Inventory::tokenPrefixes, {"sk-", "ghp_", "github_pat_", "xox", "glpat-", "AKIA"}));
  EXPECT_EQ(Inventory::maskValue("Bearer abc"), "Bearer: …");
  EXPECT_EQ(Inventory::maskValue("xoxb-1234-5678"), "xoxb…");
  EXPECT_EQ(Inventory::maskValue("https://a.test/?page=1"), "https://a.test/?page=1");
  EXPECT_EQ(Inventory::maskValue("plain"), "plain");
}

}  // namespace
}  // namespace lanternwick
