/*
 * Checks the plans that copy one MCP server entry into another tool's configuration.
 * MCPSyncPlan::make takes the server's name, its definition, the target tool, the place of an
 * existing entry and the home folder, and returns either ordered steps with the files they touch
 * or an error holding one message. Claude Code and Codex are changed through their own commands,
 * remove then add, while Cursor gets a SetJSON step that edits a file. Plans are compared as
 * values here and none is carried out.
 */
#include "LanternwickKit/Config/MCPSyncPlan.hpp"
#include "LanternwickKit/Tests/Support/MCPServers.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace lanternwick {
namespace {

using RunStep = MCPSyncPlan::Run;
using Existing = MCPSyncPlan::Existing;

const std::string home = "/home/u";

TEST(MCPSyncPlan, ClaudeCodeScopeFollowsWhereTheExistingEntryLives) {
  struct Case {
    std::string name;
    std::optional<Existing> existing;
    std::string scope;
    std::optional<std::string> cwd;
    std::string touched;
  };
  // The entry's place decides scope and folder. No entry, or one at the top of the user file,
  // gives user scope and no folder. The user file together with a project path gives local scope
  // in that project. A .mcp.json gives project scope, run from the folder that holds it: /work/app
  // for /work/app/.mcp.json.
  const Case cases[] = {
      {"no entry yet", std::nullopt, "user", std::nullopt, home + "/.claude.json"},
      {"under a project of the user file", Existing{home + "/.claude.json", "/work/app"}, "local", "/work/app",
       home + "/.claude.json"},
      {"a project's .mcp.json", Existing{"/work/app/.mcp.json", std::nullopt}, "project", "/work/app",
       "/work/app/.mcp.json"},
      {"the user file", Existing{home + "/.claude.json", std::nullopt}, "user", std::nullopt, home + "/.claude.json"},
  };
  MCPDefinition definition = remoteServer("https://mcp.example.com/mcp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = MCPSyncPlan::make("docs", definition, "claude-code", c.existing, home);
    ASSERT_TRUE(plan.has_value()) << plan.error().message;
    std::string json = R"({"type":"http","url":"https://mcp.example.com/mcp"})";
    // The old entry is removed before the new one is added, in the same scope and folder. The last
    // member of Run marks a step whose failure is tolerated: true for remove, since there may be
    // no entry yet, and false for add.
    std::vector<MCPSyncPlan::Step> steps = {
        RunStep{{"claude", "mcp", "remove", "-s", c.scope, "docs"}, c.cwd, true},
        RunStep{{"claude", "mcp", "add-json", "-s", c.scope, "docs", json}, c.cwd, false},
    };
    EXPECT_EQ(plan->target, "claude-code");
    EXPECT_EQ(plan->steps, steps);
    EXPECT_EQ(plan->touches, std::vector<std::string>{c.touched});
  }
}

TEST(MCPSyncPlan, EntriesWriteEachToolsReferenceForm) {
  MCPDefinition stdio =
      localServer("npx", {"-y", "${env:PKG}", "${env:V:-1}"}, {{"TOKEN", "${env:GH}"}, {"B", "${X}"}});
  MCPDefinition sse = remoteServer("https://h/sse", {{"X-Team", "${TEAM}"}});
  sse.type = "sse";
  sse.bearerTokenEnvVar = "TOKEN";
  sse.envHeaders = {{"X-Key", "API_KEY"}};
  MCPDefinition bare = localServer("srv");
  struct Case {
    std::string name;
    JSONValue::Object entry;
    std::string expected;
  };
  // Claude Code entries use ${NAME} and Cursor entries ${env:NAME}, so ${env:PKG} turns into
  // ${PKG} for the first and ${X} into ${env:X} for the second. A reference with a default,
  // ${env:V:-1}, passes through both unchanged. The bearer token and envHeaders hold bare variable
  // names and come out as ordinary headers containing references. The type is written for Claude
  // Code and left out for Cursor.
  const Case cases[] = {
      {"claude stdio", MCPSyncPlan::claudeCodeEntry(stdio),
       R"({"args":["-y","${PKG}","${env:V:-1}"],"command":"npx","env":{"B":"${X}","TOKEN":"${GH}"},"type":"stdio"})"},
      {"cursor stdio", MCPSyncPlan::cursorEntry(stdio),
       R"({"args":["-y","${env:PKG}","${env:V:-1}"],"command":"npx","env":{"B":"${env:X}","TOKEN":"${env:GH}"}})"},
      {"claude sse", MCPSyncPlan::claudeCodeEntry(sse),
       R"({"headers":{"Authorization":"Bearer ${TOKEN}","X-Key":"${API_KEY}","X-Team":"${TEAM}"},"type":"sse","url":"https://h/sse"})"},
      {"cursor sse", MCPSyncPlan::cursorEntry(sse),
       R"({"headers":{"Authorization":"Bearer ${env:TOKEN}","X-Key":"${env:API_KEY}","X-Team":"${env:TEAM}"},"url":"https://h/sse"})"},
      {"claude bare command keeps an empty args list", MCPSyncPlan::claudeCodeEntry(bare),
       R"({"args":[],"command":"srv","type":"stdio"})"},
      {"cursor with no command", MCPSyncPlan::cursorEntry(MCPDefinition{}), R"({"args":[],"command":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compact text has sorted keys, so the order in which the entry's members were filled in
    // doesn't matter.
    EXPECT_EQ(JSONValue::object(c.entry).compactText(), c.expected);
  }
}

TEST(MCPSyncPlan, CodexArgumentsFromTheDefinition) {
  // The value is exactly Bearer and one reference, which is what lets the header become a
  // --bearer-token-env-var option. The lower-case header name is recognised too.
  MCPDefinition bearer = remoteServer("https://h/mcp?x=${Q}", {{"authorization", "Bearer ${env:GH_TOKEN}"}});
  MCPDefinition tokenField = remoteServer("https://h/mcp");
  tokenField.bearerTokenEnvVar = "API";
  tokenField.envHeaders = {{"X-Ignored", "V"}};
  struct Case {
    std::string name;
    MCPDefinition definition;
    std::vector<std::string> add;
  };
  // The --env pairs come before the -- and the server's command after it, so codex can't take -y
  // or -weird for an option of its own. Remote servers use --url and have no --. For the token it
  // is the variable's name, API, that is passed and not its value.
  const Case cases[] = {
      {"env sorted, then the command line",
       localServer("npx", {"-y", "pkg"}, {{"B", "2"}, {"A", "1"}}),
       {"codex", "mcp", "add", "docs", "--env", "A=1", "--env", "B=2", "--", "npx", "-y", "pkg"}},
      {"a command starting with a hyphen stays after --",
       localServer("-weird"),
       {"codex", "mcp", "add", "docs", "--", "-weird"}},
      {"a one-variable bearer header",
       bearer,
       {"codex", "mcp", "add", "docs", "--url", "https://h/mcp?x=${Q}", "--bearer-token-env-var", "GH_TOKEN"}},
      {"the token field; env headers dropped",
       tokenField,
       {"codex", "mcp", "add", "docs", "--url", "https://h/mcp", "--bearer-token-env-var", "API"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = MCPSyncPlan::make("docs", c.definition, "codex", Existing{home + "/.codex/config.toml", {}}, home);
    ASSERT_TRUE(plan.has_value()) << plan.error().message;
    std::vector<MCPSyncPlan::Step> steps = {RunStep{{"codex", "mcp", "remove", "docs"}, std::nullopt, true},
                                            RunStep{c.add, std::nullopt, false}};
    EXPECT_EQ(plan->steps, steps);
    EXPECT_EQ(plan->touches, std::vector<std::string>{home + "/.codex/config.toml"});
  }
}

TEST(MCPSyncPlan, CursorEditsAnMCPJSONFile) {
  MCPDefinition definition = localServer("srv", {"${A}"});
  struct Case {
    std::string name;
    std::optional<Existing> existing;
    std::string path;
    std::optional<std::string> projectRoot = std::nullopt;
  };
  // An existing entry is edited where it lies; without one the file under home is used. The plan's
  // projectRoot comes from Existing's third member: the second row sets just the first two and
  // leaves projectRoot empty, while the third row gives /work/app and gets it back.
  const Case cases[] = {
      {"no entry: the user's file", std::nullopt, home + "/.cursor/mcp.json"},
      {"the project's file", Existing{"/work/app/.cursor/mcp.json", "/work/app"}, "/work/app/.cursor/mcp.json"},
      {"the file of the project it was found in", Existing{"/work/app/.cursor/mcp.json", "/work/app", "/work/app"},
       "/work/app/.cursor/mcp.json", "/work/app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = MCPSyncPlan::make("docs", definition, "cursor", c.existing, home);
    ASSERT_TRUE(plan.has_value()) << plan.error().message;
    // One step is enough: setting the entry also replaces an old one, so no remove step comes
    // before it.
    std::vector<MCPSyncPlan::Step> steps = {MCPSyncPlan::SetJSON{c.path, "docs", MCPSyncPlan::cursorEntry(definition)}};
    EXPECT_EQ(plan->steps, steps);
    EXPECT_EQ(plan->touches, std::vector<std::string>{c.path});
    EXPECT_EQ(plan->target, "cursor");
    EXPECT_EQ(plan->projectRoot, c.projectRoot);
  }
}

MCPDefinition sseServer(std::string url) {
  MCPDefinition definition = remoteServer(std::move(url));
  definition.type = "sse";
  return definition;
}

TEST(MCPSyncPlan, RefusalsTouchNothing) {
  const std::string unsafeClaude =
      "Its name starts with a hyphen or holds a control character, so Lanternwick can't pass it to Claude Code's "
      "mcp command safely.";
  const std::string unsafeCodex =
      "Its name starts with a hyphen or holds a control character, so Lanternwick can't pass it to Codex's mcp "
      "command safely.";
  struct Case {
    std::string name;
    std::string server;
    MCPDefinition definition;
    std::string target;
    std::optional<Existing> existing;
    std::string message;
  };
  // A leading hyphen would make a name or address read as an option, so -s, --help and --config=x
  // are refused, as are an empty name and one with a newline. For Codex a header passes only as
  // Bearer with a single reference, hence the refusal of ${A}${B}. Its env values must be literal:
  // A is fine, but TOKEN holding ${GH} stops the whole plan. For Cursor the whole file name must
  // match, so my-mcp.json fails although it ends in mcp.json.
  const Case cases[] = {
      {"unsupported tool", "docs", localServer("x"), "gemini-cli", std::nullopt,
       "Lanternwick can't change gemini-cli's MCP servers."},
      {"claude managed file", "docs", localServer("x"), "claude-code",
       Existing{"/etc/claude-code/managed-mcp.json", {}},
       "That Claude Code entry is in a managed file Lanternwick doesn't change."},
      {"codex project config", "docs", localServer("x"), "codex", Existing{"/work/app/.codex/config.toml", {}},
       "That Codex entry is in a project config. Codex's mcp command only changes ~/.codex/config.toml."},
      {"codex other header", "docs", remoteServer("https://h", {{"X-Api-Key", "${K}"}}), "codex", std::nullopt,
       "It sends a `X-Api-Key` header, and Codex's mcp command can't set headers. Add it to ~/.codex/config.toml by "
       "hand."},
      {"codex bearer with two references", "docs", remoteServer("https://h", {{"Authorization", "Bearer ${A}${B}"}}),
       "codex", std::nullopt,
       "It sends a `Authorization` header, and Codex's mcp command can't set headers. Add it to ~/.codex/config.toml "
       "by hand."},
      {"codex env from the shell", "docs", localServer("x", {}, {{"A", "1"}, {"TOKEN", "${GH}"}}), "codex",
       std::nullopt,
       "Its `TOKEN` comes from your shell, and Codex's mcp command can't pass variables through. Add `env_vars` in "
       "~/.codex/config.toml by hand."},
      {"codex nothing to copy", "docs", MCPDefinition{}, "codex", std::nullopt,
       "It has no command or address to copy."},
      {"codex event stream", "docs", sseServer("https://h/sse"), "codex", std::nullopt,
       "It's an SSE server, and Codex only connects to local servers and streamable HTTP ones."},
      {"cursor file not named mcp.json", "docs", localServer("x"), "cursor", Existing{"/work/app/my-mcp.json", {}},
       "That Cursor entry isn't in an mcp.json file."},
      {"claude hyphen name", "-s", localServer("x"), "claude-code", std::nullopt, unsafeClaude},
      {"claude empty name", "", localServer("x"), "claude-code", std::nullopt, unsafeClaude},
      {"claude control character", "do\ncs", localServer("x"), "claude-code", std::nullopt, unsafeClaude},
      {"codex hyphen name", "--help", localServer("x"), "codex", std::nullopt, unsafeCodex},
      {"codex address with a hyphen", "docs", remoteServer("--config=x"), "codex", std::nullopt, unsafeCodex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = MCPSyncPlan::make(c.server, c.definition, c.target, c.existing, home);
    // Has to be fatal, because calling error() on an expected that holds a value is undefined
    // behaviour.
    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(plan.error().message, c.message);
  }
}

TEST(MCPSyncPlan, SupportedToolsAndHashing) {
  EXPECT_EQ(MCPSyncPlan::supportedTools(), (std::set<std::string>{"claude-code", "codex", "cursor"}));
  auto a = MCPSyncPlan::make("docs", localServer("x"), "codex", std::nullopt, home);
  auto b = MCPSyncPlan::make("docs", localServer("x"), "codex", std::nullopt, home);
  auto c = MCPSyncPlan::make("docs", localServer("y"), "codex", std::nullopt, home);
  ASSERT_TRUE(a && b && c);
  // a and b come from separate calls yet count as one element. c differs in its command, which
  // ends up in the add step, so two plans remain.
  std::unordered_set<MCPSyncPlan> plans = {*a, *b, *c};
  EXPECT_EQ(plans.size(), 2u);
}

}  // namespace
}  // namespace lanternwick

namespace lanternwick {
namespace {

// Every command a plan runs is the one `commandFor` names, so a copy it
// can't run is known before it is offered.
TEST(MCPSyncPlan, EachRunStartsWithTheCommandItsToolNeeds) {
  // A plain command with a literal argument and no env or headers, so none of the refusals for a
  // single tool applies.
  MCPDefinition definition;
  definition.command = "npx";
  definition.args = {"pkg"};
  for (const std::string& target : MCPSyncPlan::supportedTools()) {
    SCOPED_TRACE(target);
    const auto plan = MCPSyncPlan::make("docs", definition, target, std::nullopt, "/home/u");
    ASSERT_TRUE(plan);
    const std::optional<std::string> command = MCPSyncPlan::commandFor(target);
    // Tells plans that start a program from ones that just edit a file. Cursor's plan has a
    // SetJSON step and no Run, so commandFor must give nullopt for it; a mismatch in either
    // direction fails the check after the loop.
    bool runs = false;
    for (const auto& step : plan->steps) {
      if (const auto* run = std::get_if<MCPSyncPlan::Run>(&step)) {
        runs = true;
        // Compares a string with an optional. An empty optional equals no string, so a tool that
        // runs something but names no command fails here.
        EXPECT_EQ(run->arguments.front(), command);
      }
    }
    EXPECT_EQ(runs, command.has_value());
  }
  EXPECT_EQ(MCPSyncPlan::commandFor("zed"), std::nullopt);
}

}  // namespace
}  // namespace lanternwick
