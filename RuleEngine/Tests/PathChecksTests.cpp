/*
 * Checks from the bottom up how a path or command written in a config file becomes a hit. The
 * first tests call the helpers directly: taking a file's folder, resolving a path, splitting a
 * shell line and finding the program or script it runs. The later ones run a whole rule through
 * CheckRun, where the selector picks values, the helpers turn them into a path or name, and
 * recorded facts answer in place of the disk and the PATH. Files and answers have to be set before
 * run is called. The recorded calls are compared as well, so a needless question fails a test just
 * as a wrong hit does.
 */
#include "RuleEngine/Engine/PathChecks.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"
#include "RuleEngine/Tests/Support/RuleCheckRun.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

using namespace std::string_literals;

// --- Paths -------------------------------------------------------------------------------

TEST(FolderOfFile, IsTheTextBeforeTheLastSlash) {
  struct Case {
    std::string path;
    std::string expected;
  };
  // The cut is purely textual: p/q/ gives p/q because nothing follows its last slash. A file
  // directly under the root keeps "/" instead of an empty text, and a path with no slash gives
  // ".".
  const Case cases[] = {
      {"/p/a.json", "/p"}, {"/a.json", "/"}, {"a.json", "."}, {"", "."}, {"p/q/", "p/q"}, {"/p/q/r.md", "/p/q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folderOfFile(c.path), c.expected);
  }
}

TEST(ResolvePath, ExpandsHomeVariablesAndRelativePathsAndPassesOverWhatItCannotResolve) {
  const std::optional<std::string> none;
  struct Case {
    std::string text;
    // Empty for a file outside any project; variables and relative paths that need the root then
    // have nothing to resolve against.
    std::optional<std::string> projectRoot;
    RelativeTo relativeTo;
    std::optional<std::string> expected;
  };
  const std::optional<std::string> project = "/work/proj"s;
  // A variable's name runs as far as it can. In $HOME-old the hyphen ends the name, which gives
  // /home/u-old, but $HOME2, $HOME_DIR and $HOME followed by a letter outside ASCII name other
  // variables and are passed over. Only "~" alone or before a slash means home, so ~user/x is an
  // ordinary relative path that needs a project. Text that a shell would still expand, such as
  // backquotes or a star, gives no path, because the result would be a guess.
  const Case cases[] = {
      // Home.
      {"~", none, RelativeTo::project, "/home/u"},
      {"~/bin/tool", none, RelativeTo::project, "/home/u/bin/tool"},
      {"~user/x", project, RelativeTo::project, "/work/proj/~user/x"},
      {"~user/x", none, RelativeTo::project, none},
      // Variables.
      {"$HOME/bin/tool", none, RelativeTo::project, "/home/u/bin/tool"},
      {"${HOME}/bin/tool", none, RelativeTo::project, "/home/u/bin/tool"},
      {"${userHome}/x", none, RelativeTo::project, "/home/u/x"},
      {"$HOME-old/x", none, RelativeTo::project, "/home/u-old/x"},
      {"$HOME", none, RelativeTo::project, "/home/u"},
      {"${env:HOME}/x", none, RelativeTo::project, none},
      {"$HOMEBREW_PREFIX/bin/x", none, RelativeTo::project, none},
      {"$HOME_DIR/x", project, RelativeTo::project, none},
      {"$HOME2/x", project, RelativeTo::project, none},
      {"$HOME\u00e9/x", project, RelativeTo::project, none},
      {"$CLAUDE_PROJECT_DIR/.claude/hooks/a.sh", project, RelativeTo::project, "/work/proj/.claude/hooks/a.sh"},
      {"${workspaceFolder}/scripts/a.sh", project, RelativeTo::project, "/work/proj/scripts/a.sh"},
      {"$GEMINI_PROJECT_DIR/a", project, RelativeTo::project, "/work/proj/a"},
      {"${DEVIN_PROJECT_DIR}/a", project, RelativeTo::project, "/work/proj/a"},
      {"$ROOT_WORKSPACE_PATH/a", project, RelativeTo::project, "/work/proj/a"},
      {"${workspaceFolder}/scripts/a.sh", none, RelativeTo::projectOrFile, none},
      {"/opt/workspaceFolder/x", none, RelativeTo::project, none},
      {"/opt/workspaceFolder/x", project, RelativeTo::project, "/opt/workspaceFolder/x"},
      {"$OTHER/x", project, RelativeTo::project, none},
      {"`pwd`/x", project, RelativeTo::project, none},
      {"/hooks/*.sh", project, RelativeTo::project, none},
      // Relative paths in each mode.
      {"scripts/a.sh", none, RelativeTo::project, none},
      {"scripts/a.sh", project, RelativeTo::project, "/work/proj/scripts/a.sh"},
      {"scripts/a.sh", none, RelativeTo::projectOrFile, "/work/proj/.claude/scripts/a.sh"},
      {"scripts/a.sh", project, RelativeTo::projectOrFile, "/work/proj/scripts/a.sh"},
      {"scripts/a.sh", project, RelativeTo::file, "/work/proj/.claude/scripts/a.sh"},
      {"../x", none, RelativeTo::file, "/work/proj/x"},
      {"/a/../b", none, RelativeTo::project, "/b"},
      // A NUL would cut the path short.
      {"/bin/x\0y"s, project, RelativeTo::project, none},
      {"~/\0"s, project, RelativeTo::project, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " (" + std::string(toText(c.relativeTo)) + (c.projectRoot ? ", in a project)" : ")"));
    PathContext context;
    context.home = "/home/u";
    context.filePath = "/work/proj/.claude/settings.json";
    // Left alone when the case has no root, so the resolver sees the same state as for a user's
    // own file.
    if (c.projectRoot) context.projectRoot = *c.projectRoot;
    context.relativeTo = c.relativeTo;
    // For scripts/a.sh, project mode needs a root and otherwise gives nothing, project-or-file
    // falls back to the folder of filePath, and file uses that folder even when a root is known.
    EXPECT_EQ(resolvePath(c.text, context), c.expected);
  }
}

TEST(ResolvePath, ResolvesAgainstTheRootFolderForAFilePathWithoutFolder) {
  PathContext context;
  context.home = "/home/u";
  // folderOfFile gives "." for such a name, but the resolved path is still expected to be
  // absolute, hence the leading slash in the result.
  context.filePath = "settings.json";
  context.relativeTo = RelativeTo::file;
  EXPECT_EQ(resolvePath("scripts/a.sh", context), "/scripts/a.sh");
}

TEST(RelativeTo, ReadsTheTwoOtherModesAndTakesProjectForAnythingElse) {
  EXPECT_EQ(relativeToFromText("project-or-file"), RelativeTo::projectOrFile);
  EXPECT_EQ(relativeToFromText("file"), RelativeTo::file);
  EXPECT_EQ(relativeToFromText("project"), RelativeTo::project);
  // The match is case-sensitive, and an unknown text raises no error, so a misspelled mode in a
  // rule behaves as project.
  EXPECT_EQ(relativeToFromText("File"), RelativeTo::project);
  EXPECT_EQ(relativeToFromText(std::nullopt), RelativeTo::project);
}

// --- Command lines -------------------------------------------------------------------------

TEST(ShellWords, SplitsTheFirstCommandIntoWords) {
  struct Case {
    std::string line;
    std::vector<std::string> expected;
  };
  // Quotes group text without ending a word, so ab"c d"e is the single word abc de, and a quoted
  // empty text is a word of its own, unlike no text at all. The separators ; | and && end the
  // command only outside quotes. A line break merely separates words. An unclosed quote runs to
  // the end of the line, and a lone backslash at the end is dropped. Variables stay as written,
  // because expanding them is left to resolvePath.
  const Case cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"  lead and trail  ", {"lead", "and", "trail"}},
      {"\"my tool\" --x", {"my tool", "--x"}},
      {"'a\\b'", {"a\\b"}},
      {"\"a\\\"b\"", {"a\"b"}},
      {"a\\ b", {"a b"}},
      {"ab\"c d\"e", {"abc de"}},
      {"\"\"", {""}},
      {"a '' b", {"a", "", "b"}},
      {"a; b", {"a"}},
      {"a|b", {"a"}},
      {"a && b", {"a"}},
      {"x \"a;b\" 'c|d'", {"x", "a;b", "c|d"}},
      {"a\nb\r\nc\td", {"a", "b", "c", "d"}},
      {"a\u3000b", {"a", "b"}},
      {"\"unclosed", {"unclosed"}},
      {"trailing\\", {"trailing"}},
      {"$EDITOR", {"$EDITOR"}},
      {"", {}},
      {";", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(shellWords(c.line), c.expected);
  }
}

TEST(CommandTarget, FindsTheProgramPathOrTheScriptHandedToAnInterpreter) {
  struct Case {
    std::string line;
    // The flag is true when the target is itself the program being run, and false when it is a
    // script that an interpreter reads. The executable check depends on this difference.
    std::optional<CommandTarget> expected;
  };
  const std::optional<CommandTarget> none;
  const Case cases[] = {
      {"node server.js", CommandTarget{"server.js", false}},
      {"uv run tools/build.py", CommandTarget{"tools/build.py", false}},
      {"python -m somemodule", none},
      {"bash -c 'echo hi > x.sh'", none},
      {"node --eval x.js", none},
      {"FOO=1 ./run.sh --fast", CommandTarget{"./run.sh", true}},
      {"npx some-server", none},
      {"env FOO=1 exec /usr/local/bin/x --y", CommandTarget{"/usr/local/bin/x", true}},
      {"env -i /x", none},
      {"/usr/bin/python3 ~/a.py", CommandTarget{"~/a.py", false}},
      {"/usr/bin/bash/ x.sh", CommandTarget{"x.sh", false}},
      {"bash ~/hooks/check.sh", CommandTarget{"~/hooks/check.sh", false}},
      {"node --inspect app.MJS", CommandTarget{"app.MJS", false}},
      {"deno run --allow-net main.ts", CommandTarget{"main.ts", false}},
      {"node", none},
      {"node --inspect", none},
      {"~/bin/tool arg", CommandTarget{"~/bin/tool", true}},
      {"FOO=1 BAR=2", none},
      {"./a=b.sh", CommandTarget{"./a=b.sh", true}},
      {"AWS_SECRET_ACCESS_KEY=wJal/K7M/bPx ./deploy.sh", CommandTarget{"./deploy.sh", true}},
      {"KEY=a/b bash ~/x.sh", CommandTarget{"~/x.sh", false}},
      {"_A1=x/y=z ./go", CommandTarget{"./go", true}},
      {"1A=x ./go", none},
      {"\"$CLAUDE_PROJECT_DIR\"/.claude/hooks/a.sh && echo",
       CommandTarget{"$CLAUDE_PROJECT_DIR/.claude/hooks/a.sh", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(commandTarget(c.line), c.expected);
  }
}

// --- The checks ------------------------------------------------------------------------

constexpr std::string_view settingsPath = "/work/proj/.claude/settings.json";

// Files of Claude Code in the project "/work/proj" unless another root (or
// none) is given, in a pack without tools.
struct CheckRun : RuleCheckRun {
  using RuleCheckRun::RuleCheckRun;

  // This hides the add of the base, which takes a whole SourceFile, so the call inside has to be
  // qualified. Passing nullopt as the root makes the file one outside any project.
  void add(std::string path, std::string contents, std::optional<std::string> projectRoot = "/work/proj") {
    RuleCheckRun::add(
        SourceFile{std::move(path), std::move(contents), std::nullopt, {"claude"}, std::move(projectRoot)});
  }
};

// Going through Value escapes quotes and backslashes, so a Windows path in a test case survives
// being placed in JSON text.
std::string jsonQuoted(std::string_view text) { return Value::string(std::string(text)).jsonText(); }

std::vector<std::string> details(const std::vector<Hit>& hits) {
  std::vector<std::string> out;
  // at throws when a hit carries no detail, so a missing message value fails the test instead of
  // reading as empty text.
  for (const Hit& hit : hits) out.push_back(hit.values.at("detail"));
  return out;
}

TEST(PathChecks, AnswerEachFileStatusAsTheCheckKindRequires) {
  struct Case {
    const char* name;
    const char* check;
    // Chooses between a value that is the path itself and one that is a command line whose target
    // has to be found first.
    bool extractCommand;
    FileStatus answer;
    std::string expectedDetail;  // empty: no hit
  };
  const FileStatus missing = FileStatus::missing(), folder = FileStatus::directory(), runnable = FileStatus::file(true),
                   plain = FileStatus::file(false);
  // path-exists is content with anything that is there, even a folder. executable also objects to
  // a folder and to a plain file, with one exception: for bash ~/hooks/check.sh a plain file gives
  // no hit, because bash reads the script and the script needs no executable bit.
  const Case cases[] = {
      {"missing path", "path-exists", false, missing, "`~/hooks/check.sh` doesn't exist"},
      {"folder path", "path-exists", false, folder, ""},
      {"executable path", "path-exists", false, runnable, ""},
      {"plain file path", "path-exists", false, plain, ""},
      {"missing program", "executable", false, missing, "`~/hooks/check.sh` doesn't exist"},
      {"folder program", "executable", false, folder, "`~/hooks/check.sh` is a folder, not a script"},
      {"executable program", "executable", false, runnable, ""},
      {"plain file program", "executable", false, plain, "`~/hooks/check.sh` isn't executable"},
      {"missing script", "executable", true, missing, "`~/hooks/check.sh` doesn't exist"},
      {"folder script", "executable", true, folder, "`~/hooks/check.sh` is a folder, not a script"},
      {"executable script", "executable", true, runnable, ""},
      {"script without the executable bit", "executable", true, plain, ""},
      {"missing script, existence only", "path-exists", true, missing, "`~/hooks/check.sh` doesn't exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun run(c.check, c.extractCommand ? R"({"select":"hooks[*].command","extract":"command"})"
                                           : R"({"select":"hooks[*].command"})");
    const std::string command = c.extractCommand ? "bash ~/hooks/check.sh" : "~/hooks/check.sh";
    run.add(std::string(settingsPath), "{\"hooks\": [{\"command\": " + jsonQuoted(command) + "}]}");
    // The answer is stored under the resolved path, so an error in expanding "~" would miss it.
    run.facts->files["/home/u/hooks/check.sh"] = c.answer;

    const auto hits = run.run();
    // Exactly one question is expected in each case, including those that end without a hit.
    EXPECT_EQ(run.facts->calls(), (std::vector<RecordingFacts::Call>{{"fileStatus", "/home/u/hooks/check.sh"}}));
    if (c.expectedDetail.empty()) {
      EXPECT_TRUE(hits.empty());
      continue;
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, settingsPath);
    EXPECT_EQ(hits[0].location, (SourceLocation{1, 24}));  // the value, not its key
    // The whole map is compared, so adding or dropping a message value fails here. For a command
    // line, value keeps the full text while path holds only the script found in it.
    EXPECT_EQ(hits[0].values, (std::map<std::string, std::string>{{"detail", c.expectedDetail},
                                                                  {"value", command},
                                                                  {"path", "~/hooks/check.sh"},
                                                                  {"resolved", "/home/u/hooks/check.sh"},
                                                                  {"key", "hooks[0].command"}}));
  }
}

TEST(PathChecks, PassOverValuesThatNameNoPathToAskAbout) {
  CheckRun run("path-exists", R"({"select":"hooks[*].command"})");
  run.add(std::string(settingsPath),
          R"({"hooks": [{"command": ""}, {"command": 3}, {"command": "${env:HOME}/x"},)"
          R"( {"command": "$HOMEBREW_PREFIX/bin/x"},)"
          R"( {"command": "/opt/*/x"}, {"command": "/bin/a\u0000b"}, {"other": "/x"}, {"command": "/gone"}]})");
  const auto hits = run.run();
  EXPECT_EQ(details(hits), std::vector<std::string>{"`/gone` doesn't exist"});
  // No answer was set for /gone, and a path without an answer counts as missing.
  EXPECT_EQ(run.facts->calls(), (std::vector<RecordingFacts::Call>{{"fileStatus", "/gone"}}));
}

TEST(PathChecks, ResolveAgainstTheFileOrItsProjectAsTheRuleSays) {
  struct Case {
    const char* name;
    std::string params;
    std::optional<std::string> projectRoot;
    std::vector<RecordingFacts::Call> expected;
  };
  // The file lies in /home/u/.claude even where the root is /work/proj, so the path asked about
  // shows which of the two folders was used. An empty list means that the value was passed over
  // without a question.
  const Case cases[] = {
      {"user file, project-relative", R"({"select":"p"})", std::nullopt, {}},
      {"user file, project-or-file",
       R"({"select":"p","relativeTo":"project-or-file"})",
       std::nullopt,
       {{"fileStatus", "/home/u/.claude/skills/x"}}},
      {"project file, project-relative", R"({"select":"p"})", "/work/proj", {{"fileStatus", "/work/proj/skills/x"}}},
      {"project file, file-relative",
       R"({"select":"p","relativeTo":"file"})",
       "/work/proj",
       {{"fileStatus", "/home/u/.claude/skills/x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun run("path-exists", c.params);
    run.add("/home/u/.claude/settings.json", R"({"p": "skills/x"})", c.projectRoot);
    // The hits are ignored because only the question asked matters here.
    run.run();
    EXPECT_EQ(run.facts->calls(), c.expected);
  }
}

TEST(PathChecks, ReadTheFrontMatterOfMarkdownAndNothingOfUnparsedOrPlainFiles) {
  CheckRun run("path-exists", R"({"select":"script"})");
  run.add("/work/proj/a.md", "---\nname: a\nscript: /gone/a.sh\n---\nBody\n");
  run.add("/work/proj/b.md", "script: /gone/b.sh\n");
  // The trailing comma makes this file fail to parse. It gives no hits, and the file added last is
  // still checked.
  run.add("/work/proj/c.json", "{\"script\": \"/gone/c.sh\",}");
  run.add("/work/proj/d.txt", "/gone/d.sh");
  run.add("/work/proj/e.json", "{\"script\": \"/gone/e.sh\"}");
  const auto hits = run.run();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].path, "/work/proj/a.md");
  EXPECT_EQ(hits[0].location, (SourceLocation{3, 9}));
  EXPECT_EQ(hits[1].path, "/work/proj/e.json");
}

TEST(PathChecks, CheckTheWholeDocumentWhenTheSelectorIsMissingOrInvalid) {
  // The second selector has an open bracket and doesn't parse, and it is treated just like a
  // missing one.
  for (const char* params : {"{}", R"({"select":"a["})"}) {
    SCOPED_TRACE(params);
    CheckRun run("path-exists", params);
    // The document is a single string, so selecting the whole of it gives a value that can be
    // checked as a path.
    run.add("/work/proj/paths.json", "\"/gone\"");
    EXPECT_EQ(details(run.run()), std::vector<std::string>{"`/gone` doesn't exist"});
  }
}

TEST(CommandOnPath, AsksThePathOrThePATHAsTheCommandIsWritten) {
  struct Case {
    const char* name;
    std::string command;
    std::map<std::string, FileStatus> files;
    std::set<std::string, std::less<>> onPath;
    // The questions expected, in order; an empty list means that the command was passed over
    // without asking.
    std::vector<RecordingFacts::Call> asked;
    std::string expectedDetail;
  };
  // Only the first word counts. With a slash in it, it is resolved and asked about as a file;
  // without one, it is looked up on the PATH. Unlike commandTarget, this check doesn't step over
  // env, so env FOO=1 node x.js asks about env itself. A single letter, a colon and a slash or
  // backslash mark a Windows drive, while db:migrate is an ordinary name and is looked up.
  const Case cases[] = {
      {"name on the PATH", "mytool --x", {}, {"mytool"}, {{"isOnPath", "mytool"}}, ""},
      {"name not on the PATH", "mytool --x", {}, {}, {{"isOnPath", "mytool"}}, "`mytool` isn't on your PATH"},
      {"missing path", "~/bin/tool -v", {}, {}, {{"fileStatus", "/home/u/bin/tool"}}, "`~/bin/tool` doesn't exist"},
      {"folder path",
       "~/bin/tool",
       {{"/home/u/bin/tool", FileStatus::directory()}},
       {},
       {{"fileStatus", "/home/u/bin/tool"}},
       "`~/bin/tool` is a folder"},
      {"plain file path",
       "./bin/tool",
       {{"/work/proj/bin/tool", FileStatus::file(false)}},
       {},
       {{"fileStatus", "/work/proj/bin/tool"}},
       "`./bin/tool` isn't executable"},
      {"executable path",
       "./bin/tool",
       {{"/work/proj/bin/tool", FileStatus::file(true)}},
       {},
       {{"fileStatus", "/work/proj/bin/tool"}},
       ""},
      {"env is the command", "env FOO=1 node x.js", {}, {}, {{"isOnPath", "env"}}, "`env` isn't on your PATH"},
      {"a variable", "$EDITOR", {}, {}, {}, ""},
      {"first of a list", "a; b", {}, {"a"}, {{"isOnPath", "a"}}, ""},
      {"quoted name with a space", "\"my tool\" x", {}, {}, {{"isOnPath", "my tool"}}, "`my tool` isn't on your PATH"},
      {"empty first word", "'' x", {}, {}, {}, ""},
      {"NUL in the name", "my\0tool"s, {}, {}, {}, ""},
      {"unresolvable path", "$OTHER/bin/x", {}, {}, {}, ""},
      // Windows paths of a shared file name programs of another machine; read
      // as shell lines they would lose their backslashes.
      {"Windows drive path", "C:\\Users\\me\\AppData\\Roaming\\npm\\tool.cmd", {}, {}, {}, ""},
      {"Windows path with slashes", "d:/tools/server.exe --stdio", {}, {}, {}, ""},
      {"Windows network path", "\\\\build\\share\\server.exe", {}, {}, {}, ""},
      {"colon inside a name", "db:migrate", {}, {}, {{"isOnPath", "db:migrate"}}, "`db:migrate` isn't on your PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun run("command-on-path", R"({"select":"mcpServers.*.command"})");
    run.add(std::string(settingsPath), "{\"mcpServers\": {\"fs\": {\"command\": " + jsonQuoted(c.command) + "}}}");
    // A path that a case doesn't list stays without an answer and so counts as missing.
    for (const auto& [path, status] : c.files) run.facts->files[path] = status;
    run.facts->commandsOnPath = c.onPath;

    const auto hits = run.run();
    EXPECT_EQ(run.facts->calls(), c.asked);
    if (c.expectedDetail.empty()) {
      EXPECT_TRUE(hits.empty());
      continue;
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].location, (SourceLocation{1, 35}));
    // A hit implies a first word, so front has something to return. The splitter also removes
    // quotes, which is why the value for "my tool" x is expected to be my tool.
    std::string firstWord = shellWords(c.command).front();
    EXPECT_EQ(
        hits[0].values,
        (std::map<std::string, std::string>{
            {"detail", c.expectedDetail}, {"value", firstWord}, {"key", "mcpServers.fs.command"}, {"name", "fs"}}));
  }
}

TEST(CommandOnPath, LeavesTheNameEmptyForAShortKeyPath) {
  CheckRun run("command-on-path", R"({"select":"command"})");
  run.add(std::string(settingsPath), R"({"command": "nothere"})");
  const auto hits = run.run();
  ASSERT_EQ(hits.size(), 1u);
  // The key path has a single part here, so there is no server name such as fs to take from it.
  // The entry must still be present, since at would throw without it.
  EXPECT_EQ(hits[0].values.at("name"), "");
  EXPECT_EQ(hits[0].values.at("key"), "command");
}

TEST(PathChecks, JoinHitsInFileOrderAndValueOrder) {
  CheckRun run("command-on-path", R"({"select":"a | b"})");
  // The file writes b before a, but the hits follow the order of the selector's alternatives, a
  // and then b. Files keep the order in which they were added, so 2.json comes before 1.json and
  // nothing is sorted by path.
  run.add("/work/proj/2.json", R"({"b": "two-b", "a": "two-a"})");
  run.add("/work/proj/1.json", R"({"a": "one-a"})");
  std::vector<std::string> values;
  for (const Hit& hit : run.run()) values.push_back(hit.path + ":" + hit.values.at("value"));
  EXPECT_EQ(values, (std::vector<std::string>{"/work/proj/2.json:two-a", "/work/proj/2.json:two-b",
                                              "/work/proj/1.json:one-a"}));
}

}  // namespace
}  // namespace lanternwick
