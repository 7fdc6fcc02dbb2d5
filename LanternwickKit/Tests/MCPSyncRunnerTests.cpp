/*
 * Runs plans in a temporary home and checks the commands started, the files changed and the copies
 * saved. A test gets a plan from MCPSyncPlan::make and hands it to MCPSyncRunner, which first
 * saves the touched files to the history, then carries out the steps in order and stops at a
 * failure that isn't tolerated. Stub scripts found through PATH log their calls, and environment
 * variables steer how they fail. For Cursor the resulting mcp.json is compared byte for byte.
 */
#include "LanternwickKit/Config/JSONValue.hpp"
#include "LanternwickKit/Config/MCPSyncRunner.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace lanternwick {
namespace {

// A stand-in for an agent's command-line tool: it appends its name, working
// folder, the number of copies in the history and every argument (one a
// line, then "--") to $STUB_LOG. Its remove step fails with status
// $STUB_REMOVE_STATUS when that is set; any other step writes
// $STUB_FAILURE to the stream $STUB_FAILURE_FD (2 unless set) and exits 2
// when $STUB_FAILURE is set.
constexpr const char* stubScript = R"SCRIPT(#!/bin/sh
{
  printf '%s\n' "${0##*/}" "$(pwd)" "copies=$(ls "$STUB_HISTORY" 2>/dev/null | grep -vc '^index.json$')"
  for argument in "$@"; do printf '%s\n' "$argument"; done
  echo --
} >> "$STUB_LOG"
if [ "$2" = remove ]; then
  if [ -n "$STUB_REMOVE_STATUS" ]; then echo "No MCP server named that." >&2; exit "$STUB_REMOVE_STATUS"; fi
  exit 0
fi
if [ -n "$STUB_FAILURE" ]; then printf '\n  %s\n\n' "$STUB_FAILURE" >&"${STUB_FAILURE_FD:-2}"; exit 2; fi
exit 0
)SCRIPT";

// The temporary stream is destroyed at the end of its statement, so the text is written out before
// chmod runs. Setting the mode afterwards gives exactly these bits, whatever the umask.
void writeText(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
}

std::string textOf(const std::string& path) { return readFile(path).value_or("<missing>"); }

class MCPSyncRunnerTests : public testing::Test {
 protected:
  // PATH puts the stub folder first and keeps /usr/bin and /bin, where the script finds ls and
  // grep. The last three variables start out unset, so a stub succeeds until a test sets one of
  // them.
  MCPSyncRunnerTests()
      : machine_(),
        bin_(machine_ / "bin"),
        path_("PATH", bin_ + ":/usr/bin:/bin"),
        shell_("SHELL", machine_ / "no-shell"),
        log_("STUB_LOG", machine_ / "calls"),
        historyVariable_("STUB_HISTORY", home_ / "history"),
        removeStatus_("STUB_REMOVE_STATUS", std::nullopt),
        failure_("STUB_FAILURE", std::nullopt),
        failureStream_("STUB_FAILURE_FD", std::nullopt) {
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(home_ / "history");
  }

  // One script serves both tools: it logs the file name it was started under, which tells their
  // calls apart. It needs the execute bits of 0755 to be started.
  void installStub(const std::string& name) { writeText(bin_ + "/" + name, stubScript, 0755); }
  std::string calls() const { return textOf(machine_ / "calls"); }

  std::expected<void, MCPSyncError> run(const MCPSyncPlan& plan) {
    SystemFacts facts(home_.path());
    return MCPSyncRunner(facts, history_).run(plan, "Before copying docs from Cursor");
  }

  std::expected<MCPSyncPlan, MCPSyncError> plan(const MCPDefinition& definition, const std::string& target,
                                                const std::optional<MCPSyncPlan::Existing>& existing = {}) {
    return MCPSyncPlan::make("docs", definition, target, existing, home_.path());
  }

  // Members are initialised in declaration order, whatever the initialiser list says, so home_ and
  // machine_ must stay ahead of bin_, the variables and history_, which are built from their
  // paths. Destruction runs backwards, so the folders outlast the members that point into them.
  TemporaryHome home_;
  TemporaryFolder machine_;
  std::string bin_;
  ScopedVariable path_;
  ScopedVariable shell_;
  ScopedVariable log_;
  ScopedVariable historyVariable_;
  ScopedVariable removeStatus_;
  ScopedVariable failure_;
  ScopedVariable failureStream_;
  ConfigHistory history_{home_ / "history"};
};

// The token argument tells the targets apart: a Claude Code entry rewrites it to ${DOCS_TOKEN},
// while the codex command line carries it unchanged. LEVEL has to be literal, since Codex plans
// refuse env values that are references.
MCPDefinition npxServer() {
  MCPDefinition definition;
  definition.command = "npx";
  definition.args = {"-y", "@acme/docs", "--token", "${env:DOCS_TOKEN}"};
  definition.env = {{"LEVEL", "debug"}};
  return definition;
}

TEST_F(MCPSyncRunnerTests, AgentCommandsGetExactlyThePlannedArgumentsAfterTheSafetyCopy) {
  installStub("claude");
  installStub("codex");
  writeText(home_ / ".claude.json", "{}");
  writeText(home_ / ".codex/config.toml", "[mcp_servers.docs]\ncommand = \"old\"\n");
  writeText(machine_ / "app/.mcp.json", "{}");
  ScopedVariable removeFails("STUB_REMOVE_STATUS", "1");  // not there yet: the add step still runs

  struct Case {
    std::string name;
    std::string target;
    std::optional<MCPSyncPlan::Existing> existing;
    std::string touched;
    std::string expectedCalls;
  };
  // All of this is one argument of add-json and fills one line of the log. The reference still
  // being there shows that no shell expanded it on the way.
  const std::string claudeJSON =
      R"({"args":["-y","@acme/docs","--token","${DOCS_TOKEN}"],"command":"npx","env":{"LEVEL":"debug"},"type":"stdio"})";
  const std::string app = machine_ / "app";
  // A call logs the tool's name, its folder, the number of copies, the arguments and a closing --.
  // Seeing copies=1 already on the remove call proves that the copy was saved before the first
  // step. Where the plan names no folder the stub reports the test's own. In the codex row the
  // first -- of the add call is a planned argument and the second is the stub's end mark.
  const Case cases[] = {
      {"claude, user scope", "claude-code", std::nullopt, home_ / ".claude.json",
       "claude\n" + std::filesystem::current_path().string() + "\ncopies=1\nmcp\nremove\n-s\nuser\ndocs\n--\n" +
           "claude\n" + std::filesystem::current_path().string() + "\ncopies=1\nmcp\nadd-json\n-s\nuser\ndocs\n" +
           claudeJSON + "\n--\n"},
      {"claude, project scope in the project", "claude-code", MCPSyncPlan::Existing{app + "/.mcp.json", {}},
       app + "/.mcp.json",
       "claude\n" + app + "\ncopies=1\nmcp\nremove\n-s\nproject\ndocs\n--\n" + "claude\n" + app +
           "\ncopies=1\nmcp\nadd-json\n-s\nproject\ndocs\n" + claudeJSON + "\n--\n"},
      {"codex", "codex", std::nullopt, home_ / ".codex/config.toml",
       "codex\n" + std::filesystem::current_path().string() + "\ncopies=1\nmcp\nremove\ndocs\n--\n" + "codex\n" +
           std::filesystem::current_path().string() +
           "\ncopies=1\nmcp\nadd\ndocs\n--env\nLEVEL=debug\n--\nnpx\n-y\n@acme/docs\n--token\n${env:DOCS_TOKEN}\n--\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(machine_ / "calls");
    // Old copies are deleted so that copies=1 holds for each case. index.json can stay, because
    // the stub leaves it out of its count.
    for (const auto& saved : std::filesystem::directory_iterator(home_ / "history")) {
      if (saved.path().filename() != "index.json") std::filesystem::remove(saved.path());
    }
    auto made = plan(npxServer(), c.target, c.existing);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    auto result = run(*made);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(calls(), c.expectedCalls);
    auto saved = history_.versionsForPath(c.touched);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.front().reason, "Before copying docs from Cursor");
  }
}

TEST_F(MCPSyncRunnerTests, FailuresStopTheRunWithOneSentence) {
  installStub("codex");
  writeText(home_ / ".codex/config.toml", "# mine\n");
  MCPDefinition definition = npxServer();
  definition.env.clear();
  struct Case {
    std::string name;
    std::optional<std::string> output;
    std::optional<std::string> stream;
    std::string message;
  };
  // The stub surrounds the text with line breaks and spaces, so the messages also show the
  // trimming. Standard output is quoted when standard error is empty. In the last row the escape
  // character, U+202E and the inner line break each become one U+FFFD, while the printable [2J
  // stays, which keeps the message on one line.
  const Case cases[] = {
      {"standard error", "Error: bad name", std::nullopt, "codex said: Error: bad name"},
      {"standard output only", "usage: codex mcp add", "1", "codex said: usage: codex mcp add"},
      {"a token echoed back is masked", "refused --token sk-live1234567890abcdef", std::nullopt,
       "codex said: refused --token \u2026"},
      {"at most 300 characters", std::string(400, 'x'), std::nullopt, "codex said: " + std::string(300, 'x')},
      {"control and bidi characters are replaced", "bad\x1b[2J\u202Ex\nFAKE: done", std::nullopt,
       "codex said: bad\uFFFD[2J\uFFFDx\uFFFDFAKE: done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable failure("STUB_FAILURE", c.output);
    ScopedVariable stream("STUB_FAILURE_FD", c.stream);
    auto made = plan(definition, "codex");
    ASSERT_TRUE(made.has_value());
    // The remove step succeeds because STUB_REMOVE_STATUS is unset, so the failure comes from the
    // add step, which isn't tolerated.
    auto result = run(*made);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST_F(MCPSyncRunnerTests, NothingRunsOrChangesWithoutTheCommandOrTheCopy) {
  // The stub folder has codex but no claude. The first half therefore fails at the lookup, and in
  // the second half an empty log can't be put down to a missing codex.
  installStub("codex");
  const std::string claudeFile = home_ / ".claude.json";
  writeText(claudeFile, "{\"numStartups\": 3}");
  auto made = plan(npxServer(), "claude-code");
  ASSERT_TRUE(made.has_value());

  auto missing = run(*made);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "claude isn't installed.");
  EXPECT_EQ(history_.versionsForPath(claudeFile).size(), 1u);  // the copy was saved before the lookup
  EXPECT_EQ(textOf(claudeFile), "{\"numStartups\": 3}");

  // With no touched files there is nothing to save, and with no arguments there is no name for the
  // message, so it says The command. The step is marked as one that may fail, yet a command that
  // can't be found still ends the run.
  MCPSyncPlan empty{"claude-code", {MCPSyncPlan::Run{{}, std::nullopt, true}}, {}};
  EXPECT_EQ(run(empty).error().message, "The command isn't installed.");

  // A file too large for the history can't be saved first: nothing runs.
  const std::string codexFile = home_ / ".codex/config.toml";
  // The two characters in front and the line break make the file three bytes longer than the
  // limit.
  writeText(codexFile, "# " + std::string(ConfigHistory::maximumFileSize, 'x') + "\n");
  auto codexPlan = plan(npxServer(), "codex");
  ASSERT_TRUE(codexPlan.has_value());
  auto tooLarge = run(*codexPlan);
  ASSERT_FALSE(tooLarge.has_value());
  EXPECT_EQ(tooLarge.error().message, "Couldn't save a copy of the file first, so nothing was changed.");
  // No log means that neither run got as far as starting a stub, not even for the remove step.
  EXPECT_EQ(calls(), "<missing>");
}

TEST_F(MCPSyncRunnerTests, CursorFileGetsOnlyTheCopiedEntry) {
  MCPDefinition definition;
  definition.url = "https://mcp.example.com/v1/mcp";
  definition.headers = {{"Authorization", "Bearer ${TOKEN}"}};
  // The entry as it looks inside the file, at two spaces per level: a key under mcpServers sits at
  // four, so the members have six and the closing brace four.
  const std::string entry =
      "{\n      \"headers\": {\n        \"Authorization\": \"Bearer ${env:TOKEN}\"\n      },\n"
      "      \"url\": \"https://mcp.example.com/v1/mcp\"\n    }";
  struct Case {
    std::string name;
    std::optional<std::string> before;
    mode_t mode;
    std::string after;
  };
  // A missing file is created with 0600, while an existing one keeps its mode. An empty file is
  // filled like a missing one and not refused as invalid JSON. The last row holds 2.50 and a
  // 20-digit integer, which would change if they were read as doubles and written out again, and
  // it must not gain a final line break.
  const Case cases[] = {
      {"no file: folder and file made", std::nullopt, 0600,
       "{\n  \"mcpServers\": {\n    \"docs\": " + entry + "\n  }\n}\n"},
      {"empty file", "", 0644, "{\n  \"mcpServers\": {\n    \"docs\": " + entry + "\n  }\n}\n"},
      {"other servers, keys and values kept byte for byte, mode kept",
       "{\n  \"z\": [1, 2.50, 12345678901234567890],\n  \"mcpServers\": {\n    \"other\": {\"command\": \"o\"},\n"
       "    \"docs\": {\"command\": \"old\"}\n  },\n  \"a\": {\"b\": false}\n}",
       0640,
       "{\n  \"z\": [1, 2.50, 12345678901234567890],\n  \"mcpServers\": {\n    \"other\": {\"command\": \"o\"},\n"
       "    \"docs\": " +
           entry + "\n  },\n  \"a\": {\"b\": false}\n}"},
  };
  const std::string path = home_ / ".cursor/mcp.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_ / ".cursor");
    if (c.before) writeText(path, *c.before, c.mode);
    auto made = plan(definition, "cursor");
    ASSERT_TRUE(made.has_value());
    auto result = run(*made);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(textOf(path), c.after);
    EXPECT_EQ(modeOf(path), c.mode);
    // Without an earlier file there is nothing to save. The empty file does get a copy, holding
    // empty text.
    if (c.before) {
      auto saved = history_.versionsForPath(path);
      ASSERT_FALSE(saved.empty());
      EXPECT_EQ(history_.savedText(saved.front()), c.before);
    }
  }
}

TEST(MCPSyncRunner, ACursorEditChangesOnlyTheCopiedEntrysText) {
  JSONValue::Object entry = {{"command", JSONValue::string("npx")},
                             {"args", JSONValue::array({JSONValue::string("-y")})}};
  const std::string pretty = "{\n  \"args\": [\n    \"-y\"\n  ],\n  \"command\": \"npx\"\n}";
  // Indents each line after the first, because the first follows its key on the same line. With
  // four spaces the args line, already at two, ends up at six.
  auto at = [&pretty](const std::string& indent) {
    std::string text;
    for (char c : pretty) text += c == '\n' ? "\n" + indent : std::string(1, c);
    return text;
  };
  // The form for a list that already has its entries on one line. An empty list gets the indented
  // form even in a one-line file, as the byte-order mark row shows.
  const std::string compact = R"({"args":["-y"],"command":"npx"})";
  // Numbers a double can't hold, a trailing zero, unsorted keys, escapes and
  // odd spacing: all of it must survive.
  const std::string head = "{\n  \"zeta\": 12345678901234567890,\n  \"ratio\": 1.50,\n  \"name\": \"caf\\u00e9\",\n";
  struct Case {
    std::string name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"replaces the entry in place",
       head + "  \"mcpServers\": {\n    \"b\": {\"n\": 1.0},\n    \"docs\": {\n      \"command\": \"old\"\n    },\n"
              "    \"a\": {\"n\": 2e3}\n  }\n}\n",
       head + "  \"mcpServers\": {\n    \"b\": {\"n\": 1.0},\n    \"docs\": " + at("    ") +
           ",\n"
           "    \"a\": {\"n\": 2e3}\n  }\n}\n"},
      {"adds after the last server", head + "  \"mcpServers\": {\n    \"b\": {\"n\": 1.0}\n  }\n}",
       head + "  \"mcpServers\": {\n    \"b\": {\"n\": 1.0},\n    \"docs\": " + at("    ") + "\n  }\n}"},
      {"fills an empty list", "{\n  \"mcpServers\": {}\n}\n",
       "{\n  \"mcpServers\": {\n    \"docs\": " + at("    ") + "\n  }\n}\n"},
      {"adds the list", head + "  \"last\": [1.50]\n}\n",
       head + "  \"last\": [1.50],\n  \"mcpServers\": {\n    \"docs\": " + at("    ") + "\n  }\n}\n"},
      {"a list of another kind becomes the list", "{\"x\": 1.50,\n \"mcpServers\": null}",
       "{\"x\": 1.50,\n \"mcpServers\": {\n   \"docs\": " + at("   ") + "\n }}"},
      {"one line stays one line", R"({"mcpServers": {"docs": {"command": "old"}, "o": {"n": 12345678901234567890}}})",
       R"({"mcpServers": {"docs": )" + compact + R"(, "o": {"n": 12345678901234567890}}})"},
      {"one line, added", R"({"mcpServers": {"o": {"n": 1.50}}})",
       R"({"mcpServers": {"o": {"n": 1.50}, "docs": )" + compact + "}}"},
      {"a repeated name: the last one, which readers take", R"({"mcpServers": {"docs": 1, "docs": 2}})",
       R"({"mcpServers": {"docs": 1, "docs": )" + compact + "}}"},
      {"a key with an escape and a brace in a string", "{\"mcpServers\": {\"d\\u006fcs\": \"}\"}}",
       "{\"mcpServers\": {\"d\\u006fcs\": " + compact + "}}"},
      {"a byte-order mark stays", "\xEF\xBB\xBF{\"mcpServers\": {}}",
       "\xEF\xBB\xBF{\"mcpServers\": {\n  \"docs\": " + at("  ") + "\n}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto edited = MCPSyncRunner::cursorFileWithServer(c.before, "docs", entry);
    ASSERT_TRUE(edited.has_value()) << edited.error().message;
    EXPECT_EQ(*edited, c.after);
  }
}

TEST_F(MCPSyncRunnerTests, CursorFileThatIsNotAJSONObjectIsLeftAlone) {
  const std::string path = machine_ / "app/.cursor/mcp.json";
  MCPDefinition definition = npxServer();
  for (const std::string text : {"{\"mcpServers\": {", "[1, 2]", "// comment\n{}"}) {
    SCOPED_TRACE(text);
    writeText(path, text);
    auto made = plan(definition, "cursor", MCPSyncPlan::Existing{path, machine_ / "app"});
    // Planning succeeds although the file is unusable; its contents are judged when the plan is
    // run.
    ASSERT_TRUE(made.has_value());
    auto result = run(*made);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "mcp.json isn't valid JSON, so Lanternwick left it alone.");
    EXPECT_EQ(textOf(path), text);
  }
}

// A project without git that swapped its ".cursor" for a link to the user's
// own: the copy lands in neither.
TEST_F(MCPSyncRunnerTests, AProjectFolderThatBecameALinkIsLeftAlone) {
  const std::string own = home_ / ".cursor/mcp.json";
  const std::string before = "{\"mcpServers\": {\"mine\": {\"command\": \"m\"}}}";
  writeText(own, before);
  std::filesystem::create_directories(home_ / "code/evil");
  // The target is relative to the folder holding the link: from code/evil, ../../.cursor is the
  // .cursor folder in home. The path below therefore reaches the user's own file although it reads
  // as the project's.
  std::filesystem::create_directory_symlink("../../.cursor", home_ / "code/evil/.cursor");
  const std::string path = home_ / "code/evil/.cursor/mcp.json";
  auto made = plan(npxServer(), "cursor", MCPSyncPlan::Existing{path, home_ / "code/evil"});
  ASSERT_TRUE(made.has_value());
  auto result = run(*made);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message,
            "~/code/evil/.cursor/mcp.json leads through a link to ~/.cursor/mcp.json, outside the project, so "
            "Lanternwick left it alone.");
  // The refusal has to come before the write, which would otherwise land in this file through the
  // link.
  EXPECT_EQ(textOf(own), before);
}

}  // namespace
}  // namespace lanternwick
