/*
 * Runs a table-driven set of GoogleTest cases against MCPChecker, from the JSON-RPC text it sends
 * and recognises up to whole checks of local processes and HTTP servers. The pure message tests
 * need no setup. The others share a fixture that builds a temporary home and a bin folder with a
 * fake server on the PATH, then passes a definition through check() and compares the whole result.
 * For local servers, serverGone() then follows the process id the fake server wrote to confirm
 * that nothing is left running. Remote cases use loopback HTTP servers whose recorded requests are
 * inspected after the checks. A definition checked with a project folder follows stricter variable
 * rules than one checked without.
 */
#include "LanternwickKit/Config/MCPChecker.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ChildProcess.hpp"
#include "LanternwickKit/Tests/Support/FakeMCPServer.hpp"
#include "LanternwickKit/Tests/Support/LoopbackHTTPServer.hpp"
#include "LanternwickKit/Tests/Support/MCPServers.hpp"
#include "LanternwickKit/Tests/Support/ProcessGroups.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace lanternwick {

// GoogleTest finds this through the namespace of its argument, so it has to stay in lanternwick
// and outside the unnamed namespace; otherwise a failed comparison would not use it. Absent
// optionals print as a dash: a pass with only a name reads: ok "" fake - -.
void PrintTo(const MCPCheckResult& result, std::ostream* out) {
  // The enumeration's numeric value is the index here, so these names must stay in the order of
  // its values, and a new kind needs a new entry or the lookup runs past the end.
  const char* kinds[] = {"ok", "failed", "cannotCheck", "needsSignIn"};
  *out << kinds[static_cast<int>(result.kind)] << " \"" << result.message << "\" " << result.server.value_or("-") << " "
       << result.version.value_or("-") << " " << (result.tools ? std::to_string(*result.tools) : "-");
}

namespace {

using Kind = MCPCheckResult::Kind;

// The stream is a temporary that is flushed and closed at the end of the statement, so the file is
// complete before the caller changes its mode or runs it.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// Shorthand for the expected value of a passing check. An argument of std::nullopt states that the
// detail must be absent, which is different from an empty text or a count of 0.
MCPCheckResult ok(std::optional<std::string> name, std::optional<std::string> version, std::optional<int64_t> tools) {
  return MCPCheckResult::passed(std::move(name), std::move(version), tools);
}

// The comparison is on the exact text, so key order and spacing count as well as content. Messages
// to a local server are separated by line feeds, so one inside a message would split it in two.
TEST(MCPCheckerMessages, AreSingleLinesOfCompactJSONInFixedOrder) {
  EXPECT_EQ(MCPChecker::initializeMessage(1),
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
            R"("capabilities":{},"clientInfo":{"name":"Lanternwick","version":"1.0"}}})");
  // A notification carries no id, and so no answer to it is expected.
  EXPECT_EQ(MCPChecker::initializedNotification(), R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  // The list request uses id 2 while initialize uses 1, which lets the two answers be told apart
  // on the same output.
  EXPECT_EQ(MCPChecker::toolsListRequest(), R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})");
}

TEST(MCPCheckerMessages, TheResponseIsTheJSONRPCAnswerWithThatIdExactly) {
  struct Case {
    std::string name;
    std::string line;
    bool answers;
  };
  const Case cases[] = {
      {"a result", R"({"jsonrpc":"2.0","id":1,"result":{}})", true},
      {"an error", R"({"jsonrpc":"2.0","id":1,"error":{"code":-1,"message":"no"}})", true},
      {"spaces and a carriage return around it", " {\"id\": 1, \"result\": {}}\r", true},
      {"the id written as 1.0", R"({"id":1.0,"result":{}})", true},
      {"a notification holding the id", R"({"jsonrpc":"2.0","method":"log","params":{"id":1},"result":{}})", false},
      {"a JSON log line holding the id", R"({"level":"info","id":1,"msg":"handling"})", false},
      {"the id nested in the result", R"({"id":2,"result":{"id":1}})", false},
      {"an id of 10", R"({"id":10,"result":{}})", false},
      {"the id as text", R"({"id":"1","result":{}})", false},
      {"no id", R"({"result":{}})", false},
      {"a request with the id", R"({"id":1,"method":"ping"})", false},
      {"not JSON", "listening on \"id\":1", false},
      {"cut short", R"({"id":1,"result":)", false},
      {"an array", R"([{"id":1,"result":{}}])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPChecker::responseTo(c.line, 1).has_value(), c.answers);
  }
  // The id is a parameter: the same function picks out the answer to the tools request when asked
  // for 2.
  EXPECT_TRUE(MCPChecker::responseTo(R"({"id":2,"result":{"tools":[]}})", 2));
}

// Checks how whole output, possibly with log lines or event-stream framing around it, is reduced
// to one reply. Equality covers kind, handshake and message together, so a refusal that also
// carried a server name would fail.
TEST(MCPCheckerMessages, TheReplyToInitializeIsTheFirstResponseToIdOne) {
  using Reply = MCPChecker::Reply;
  using Handshake = MCPChecker::Handshake;
  auto handshake = [](std::optional<std::string> name, std::optional<std::string> version) {
    return Reply{Reply::Kind::handshake, Handshake{std::move(name), std::move(version)}, {}};
  };
  struct Case {
    std::string name;
    std::string text;
    // No value means that no response to id 1 was found, as with empty text or an answer to id 2.
    // A default Reply{} is something else: there was a response to id 1, but its result is not an
    // object, as with an empty array.
    std::optional<Reply> reply;
  };
  const Case cases[] = {
      {"plain", R"({"id":1,"result":{"serverInfo":{"name":"n","version":"2"}}})", handshake("n", "2")},
      {"event stream", "event: message\ndata: {\"id\":1,\"result\":{\"serverInfo\":{\"name\":\"s\"}}}\n\n",
       handshake("s", std::nullopt)},
      {"non-text name and version dropped", R"({"id":1,"result":{"serverInfo":{"name":5,"version":"1"}}})",
       handshake(std::nullopt, "1")},
      {"log lines first",
       "{\"method\":\"log\",\"params\":{\"id\":1}}\n{\"msg\":\"x\",\"id\":1}\n"
       "{\"id\":1,\"result\":{\"serverInfo\":{\"name\":\"a\"}}}\n",
       handshake("a", std::nullopt)},
      {"after a log line ended with a carriage return and a line feed",
       "listening on stdio\r\n{\"id\":1,\"result\":{\"serverInfo\":{\"name\":\"w\"}}}\r\n",
       handshake("w", std::nullopt)},
      {"an error: its message", R"({"id":1,"error":{"code":-32602,"message":"Unsupported protocol version"}})",
       Reply{Reply::Kind::refusal, {}, "Unsupported protocol version"}},
      {"an error without a message", R"({"id":1,"error":{"code":-1}})", Reply{Reply::Kind::refusal, {}, ""}},
      {"a result of another kind", R"({"id":1,"result":[]})", Reply{}},
      {"a response to another request", R"({"id":2,"result":{}})", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPChecker::firstInitializeReply(c.text), c.reply);
  }
}

// A machine whose PATH holds the fake server (as "fake-mcp") and nothing of
// the user's: the login shell is missing, so the app's PATH is used.
class MCPCheckerTests : public testing::Test {
 protected:
  // Members are initialised in the order they are declared, not the order written here: machine_
  // must exist before bin_, and bin_ before path_, which puts it at the front of the PATH.
  MCPCheckerTests()
      : bin_(machine_ / "bin"),
        path_("PATH", bin_ + ":/usr/bin:/bin"),
        shell_("SHELL", machine_ / "no-shell"),
        noProxy_("no_proxy", std::string("127.0.0.1")) {
    // The folder has to exist before the fake server is written into it.
    std::filesystem::create_directories(bin_);
    // A constructor cannot use the ASSERT macros, because they return from the function, so a
    // failed write is recorded and the test still goes on.
    EXPECT_TRUE(writeFakeMCPServer(bin_ + "/fake-mcp"));
  }

  // A local server is told where to write its process id through its own
  // env: nothing else of the test's environment reaches it.
  MCPCheckResult check(MCPDefinition definition, const std::optional<std::string>& project = std::nullopt,
                       double timeout = 2) {
    // Only definitions without an address get the entry, since a remote check starts no process to
    // report. try_emplace keeps a value the test set itself, and the definition is a copy, so the
    // table it came from is unchanged.
    if (!definition.url) definition.env.try_emplace("FAKE_PID_FILE", machine_ / "pid");
    // Built anew for each check, after the test has set its variables, and pointed at the
    // temporary home instead of the real one.
    SystemFacts facts(home_.path());
    return MCPChecker(facts, timeout).check(definition, project);
  }

  // True when the last server started has left nothing running and no zombie.
  bool serverGone(double seconds = 10) {
    // No file means that no server got far enough to write its id, as with a missing command, and
    // this counts as gone. A file left by an earlier case would be read as this one's, so the
    // loops over local servers remove it after each case.
    auto text = readFile(machine_ / "pid");
    if (!text) return true;
    return groupGoneAndNoZombies(std::stol(*text), seconds);
  }

  TemporaryHome home_;
  // Holds bin, the project folders and the files the fake server writes, so it must be declared
  // before the members whose initialisers build paths from it.
  TemporaryFolder machine_;
  std::string bin_;
  ScopedVariable path_;
  // Names a file that is never created, which is what makes the login shell unusable.
  ScopedVariable shell_;
  ScopedVariable noProxy_;  // the test's servers are reached directly even where a proxy is configured
};

// Covers the ways a command can be found and the noise that may surround a good answer. All cases
// expect the same version and 3 tools; the name varies where the fake server reports something
// about its surroundings, such as the folder it runs in.
TEST_F(MCPCheckerTests, LocalServersThatAnswer) {
  std::filesystem::create_directories(home_ / "bin");
  // A second copy under the temporary home gives the ~/bin case a program to find; this folder is
  // not on the PATH, so the case can pass only by expanding the tilde.
  std::filesystem::copy_file(bin_ + "/fake-mcp", home_ / "bin/fake-mcp");
  ScopedVariable who("LW_TEST_WHO", "from-the-app");
  const std::string project = machine_ / "project";
  std::filesystem::create_directories(project);
  struct Case {
    std::string name;
    MCPDefinition definition;
    std::optional<std::string> project;
    MCPCheckResult expected;
  };
  // In the env case, MODE is an entry of the definition, so the argument ${MODE} becomes
  // log-first, while ${env:LW_TEST_WHO} is taken from the app and becomes the name from-the-app.
  // In the two folder cases the server reports its working directory as its name: the project if
  // it exists, otherwise the folder of the test process.
  const Case cases[] = {
      {"found on the PATH", localServer("fake-mcp", {"ok"}), std::nullopt, ok("fake", "1.2.3", 3)},
      {"a log line first", localServer("fake-mcp", {"log-first"}), std::nullopt, ok("fake", "1.2.3", 3)},
      {"JSON log lines holding id 1 first", localServer("fake-mcp", {"log-json-first"}), std::nullopt,
       ok("fake", "1.2.3", 3)},
      {"answer ends in CR LF", localServer("fake-mcp", {"crlf"}), std::nullopt, ok("fake", "1.2.3", 3)},
      {"a path from the home folder", localServer("~/bin/fake-mcp", {"ok"}), std::nullopt, ok("fake", "1.2.3", 3)},
      {"an absolute path", localServer(bin_ + "/fake-mcp"), std::nullopt, ok("fake", "1.2.3", 3)},
      {"env from the app; arguments see the entries",
       localServer("fake-mcp", {"${MODE}"}, {{"FAKE_NAME", "${env:LW_TEST_WHO}"}, {"MODE", "log-first"}}), std::nullopt,
       ok("from-the-app", "1.2.3", 3)},
      {"runs in the project", localServer("fake-mcp", {"where"}), project, ok("fake", project, 3)},
      {"a missing project: the app's folder", localServer("fake-mcp", {"where"}), machine_ / "gone",
       ok("fake", std::filesystem::current_path().string(), 3)},
      {"a helper left running", localServer("fake-mcp", {"grandchild"}), std::nullopt, ok("fake", "1.2.3", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.definition, c.project), c.expected);
    EXPECT_TRUE(serverGone());
    // Without this, a later case that starts no server would be judged by this case's process id.
    std::filesystem::remove(machine_ / "pid");
  }
}

// Separates two outcomes. A definition that lacks something the app cannot see is reported as
// unchecked, which says nothing against the server; one that was tried and went wrong is a failure
// with its reason.
TEST_F(MCPCheckerTests, LocalServersThatCannotBeCheckedOrFail) {
  // The file exists and is made executable, but its interpreter does not exist, so the system
  // refuses to run it. That reaches the launch error, which is a different path from a command
  // that cannot be found.
  writeText(bin_ + "/broken", "#!/no/such/interpreter\n");
  ::chmod((bin_ + "/broken").c_str(), 0755);
  // Left without the executable bit on purpose: it exists, yet must be reported in the same words
  // as a missing path.
  writeText(bin_ + "/plain", "not a program\n");
  const std::string needs = ", which is set in your shell, so Lanternwick can't see it.";
  struct Case {
    std::string name;
    MCPDefinition definition;
    MCPCheckResult expected;
  };
  // A default does not excuse a variable in env: ${LW_NOPE_B:-x} is still listed next to
  // LW_NOPE_A. Entries of env do not see each other either, so B asking for ${A} is reported
  // although A is set beside it. The 2 seconds in the timeout messages are the default limit of
  // check().
  const Case cases[] = {
      {"no command", MCPDefinition{}, MCPCheckResult::unchecked("It has no command to run.")},
      {"empty command", localServer(""), MCPCheckResult::unchecked("It has no command to run.")},
      {"env from the shell", localServer("fake-mcp", {}, {{"K", "${LW_NOPE_A}-${LW_NOPE_B:-x}"}}),
       MCPCheckResult::unchecked("It needs LW_NOPE_A, LW_NOPE_B" + needs)},
      {"env from a neighbour entry", localServer("fake-mcp", {}, {{"A", "1"}, {"B", "${A}"}}),
       MCPCheckResult::unchecked("It needs A" + needs)},
      {"command variable", localServer("${LW_NOPE}/srv"),
       MCPCheckResult::unchecked("Its command uses a variable Lanternwick can't see.")},
      {"argument variable", localServer("fake-mcp", {"ok", "${LW_NOPE}"}),
       MCPCheckResult::unchecked("Its arguments use a variable Lanternwick can't see.")},
      {"missing path", localServer("/no/such/server"),
       MCPCheckResult::failure("`/no/such/server` doesn't exist or can't run.")},
      {"not executable", localServer(bin_ + "/plain"),
       MCPCheckResult::failure("`" + bin_ + "/plain` doesn't exist or can't run.")},
      {"not on the PATH", localServer("lw-no-such-server"),
       MCPCheckResult::failure("`lw-no-such-server` isn't on your PATH.")},
      {"exits silently", localServer("fake-mcp", {"exit-silently"}),
       MCPCheckResult::failure("It exited before answering.")},
      {"exits with an error, token masked", localServer("fake-mcp", {"exit-with-error"}),
       MCPCheckResult::failure("It exited: boom: the key sk-l\u2026 was refused")},
      {"never answers", localServer("fake-mcp", {"silent"}),
       MCPCheckResult::failure("It started but didn't answer within 2 seconds.")},
      {"answers on standard error", localServer("fake-mcp", {"answer-on-stderr"}),
       MCPCheckResult::failure("It started but didn't answer within 2 seconds.")},
      {"answers with a result that isn't an object", localServer("fake-mcp", {"not-mcp"}),
       MCPCheckResult::failure("It answered, but not with an MCP handshake.")},
      {"refuses to start", localServer("fake-mcp", {"refuse"}),
       MCPCheckResult::failure("It refused to start: Unsupported protocol version")},
      {"output made fit to show, its own env value masked",
       localServer("fake-mcp", {"exit-with-tricks"}, {{"FAKE_SECRET", "hunter2-plain"}}),
       MCPCheckResult::failure("It exited: bad \uFFFD[31mred\uFFFD[0m \uFFFDtxt.exe got \u2026")},
      {"floods its output with lines", localServer("fake-mcp", {"flood"}),
       MCPCheckResult::failure("It wrote too much without answering.")},
      {"floods its output with one line", localServer("fake-mcp", {"flood-line"}),
       MCPCheckResult::failure("It wrote too much without answering.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.definition), c.expected);
    EXPECT_TRUE(serverGone());
    std::filesystem::remove(machine_ / "pid");
  }

  // Kept out of the table because the text after the prefix is the reason for the failed launch,
  // so only the kind and the prefix are compared.
  MCPCheckResult launch = check(localServer("broken"));
  EXPECT_EQ(launch.kind, Kind::failed);
  EXPECT_TRUE(launch.message.starts_with("Couldn't start it: ")) << launch.message;
}

// The values come from the app's environment, and the server or the check itself repeats them in a
// message. Masking has to work from the list of values filled in, because nothing in their form
// gives them away.
TEST_F(MCPCheckerTests, ValuesTheCheckFilledInAreMaskedWhereverItsOutputShowsThem) {
  // Plain words, no secret's shape: only knowing where they came from hides them.
  ScopedVariable secret("LW_TEST_AWS_SECRET", std::string("wJalrXUtnFEMI-plain"));
  ScopedVariable part("LW_TEST_PART", std::string("hunter22"));
  struct Case {
    std::string name;
    MCPDefinition definition;
    MCPCheckResult expected;
  };
  // Only the filled-in part is hidden: user:${env:LW_TEST_PART}@db reaches the server as
  // user:hunter22@db and is shown as user:…@db, so the text written in the definition stays
  // readable. The last case starts no process; there the check's own message contains the value.
  const Case cases[] = {
      {"an argument echoed on standard error",
       localServer("fake-mcp", {"exit-with-arguments", "0", "--secret", "${LW_TEST_AWS_SECRET}"}),
       MCPCheckResult::failure("It exited: got: --secret \u2026")},
      {"part of an argument", localServer("fake-mcp", {"exit-with-arguments", "0", "user:${env:LW_TEST_PART}@db"}),
       MCPCheckResult::failure("It exited: got: user:\u2026@db")},
      {"the command's path", localServer("/no/such/${LW_TEST_AWS_SECRET}/server"),
       MCPCheckResult::failure("`/no/such/\u2026/server` doesn't exist or can't run.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.definition), c.expected);
    EXPECT_TRUE(serverGone());
    std::filesystem::remove(machine_ / "pid");
  }
}

// The handshake alone decides that a check passes, and the tool count is an extra. The wait for
// the list has its own limit, so it is not cut off by the 2 seconds given for the answer.
TEST_F(MCPCheckerTests, SlowEndingsLeaveNothingBehind) {
  // A server that never answers the tools list passes without a count once
  // its 5 seconds are up; one that ignores SIGTERM is killed with its helper.
  EXPECT_EQ(check(localServer("fake-mcp", {"no-tools"})), ok("fake", "1.2.3", std::nullopt));
  EXPECT_TRUE(serverGone());
  EXPECT_EQ(check(localServer("fake-mcp", {"ignore-term"})), ok("fake", "1.2.3", 3));
  // A longer wait than usual, because a server that ignores SIGTERM ends only after the grace
  // period has run out and it is killed.
  EXPECT_TRUE(serverGone(15));
}

// A helper in a session of its own is no longer in the server's process group, so a signal to the
// group misses it and serverGone() would not notice it. The test therefore looks for the helper by
// its own process id.
TEST_F(MCPCheckerTests, AHelperThatLeftTheGroupIsEndedToo) {
  EXPECT_EQ(check(localServer("fake-mcp", {"escape"})), ok("fake", "1.2.3", 3));
  EXPECT_TRUE(serverGone());
  auto helper = readFile(machine_ / "pid.helper");
  // Fatal, because the value is read just below and reading an empty optional is undefined.
  ASSERT_TRUE(helper);
  const long pid = std::stol(*helper);
  bool gone = false;
  // Polls the process table until the helper is missing or the grace period plus 3 seconds has
  // passed. Each pass assumes it is gone and takes that back if a live entry has its id. A zombie
  // counts as gone, since it has already ended and only waits to be collected.
  for (auto start = TestClock::now(); !gone && secondsSince(start) < ChildProcess::killGraceSeconds + 3;) {
    gone = true;
    for (const ProcessInfo& process : processes()) {
      if (process.pid == pid && process.state != 'Z') gone = false;
    }
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << "the helper in its own session is still running";
}

// Compares the complete environment the server reports with the expected one, so a variable too
// many fails as surely as one too few.
TEST_F(MCPCheckerTests, ALocalServerSeesOnlyTheFixedVariablesAndItsOwn) {
  // A relative PATH folder would name a folder of the project the server runs in.
  ScopedVariable path("PATH", "node_modules/.bin:" + bin_ + ":/usr/bin:/bin");
  ScopedVariable user("USER", std::string("ada"));
  ScopedVariable logName("LOGNAME", std::string("ada"));
  ScopedVariable terminal("TERM", std::string("xterm-256color"));
  ScopedVariable language("LANG", std::string("en_GB.UTF-8"));
  // Set only to be absent from the result: the definition does not mention it, so it must not
  // reach the server. LW_TEST_WHO likewise may show up only as the value of WHO.
  ScopedVariable token("LW_TEST_TOKEN", std::string("sk-live1234567890"));
  ScopedVariable who("LW_TEST_WHO", std::string("from-the-app"));
  const std::string envFile = machine_ / "env";
  MCPDefinition server = localServer("fake-mcp", {"env"}, {{"FAKE_ENV_FILE", envFile}, {"WHO", "${LW_TEST_WHO}"}});
  // Fatal, since the file read below is written by the server during this check.
  ASSERT_EQ(check(server), ok("fake", "1.2.3", 3));

  std::string absoluteFolders;
  // Rebuilds the PATH the server should get from the app's own folder list, in the same order but
  // without relative entries, so node_modules/.bin drops out.
  for (const std::string& folder : SystemFacts(home_.path()).pathDirectories()) {
    if (!folder.starts_with('/')) continue;
    absoluteFolders += (absoluteFolders.empty() ? "" : ":") + folder;
  }
  // The colon at the end requires at least one more folder after these three, which shows that the
  // app's list holds more than the PATH variable set above.
  ASSERT_TRUE(absoluteFolders.starts_with(bin_ + ":/usr/bin:/bin:"));
  std::map<std::string, std::string> seen;
  std::istringstream lines(readFile(envFile).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first equals sign only, so A=b=c gives the name A and the value b=c. Lines
    // without one are skipped.
    std::size_t equals = line.find('=');
    if (equals != std::string::npos) seen[line.substr(0, equals)] = line.substr(equals + 1);
  }
  const std::map<std::string, std::string> expected = {
      {"FAKE_ENV_FILE", envFile},
      {"FAKE_PID_FILE", machine_ / "pid"},
      {"HOME", home_.path()},
      {"LANG", "en_GB.UTF-8"},
      {"LOGNAME", "ada"},
      {"PATH", absoluteFolders},
      {"SHELL", machine_ / "no-shell"},
      {"TERM", "xterm-256color"},
      {"USER", "ada"},
      {"WHO", "from-the-app"},
  };
  // Both sides are sorted maps, so the order in which the server printed its variables does not
  // matter.
  EXPECT_EQ(seen, expected);
}

// One flood is made of many lines and the other of a single endless line, so a limit that is
// applied only to finished lines would not be enough. Both memory and time are bounded.
TEST_F(MCPCheckerTests, AFloodingServerIsStoppedWithinItsMemoryLimit) {
  // The peak resident size is measured from here: writing 5 to clear_refs
  // resets it.
  std::ofstream("/proc/self/clear_refs") << "5";
  // Finds a line such as "VmRSS:   20480 kB" and reads 20480: std::stol skips the leading spaces
  // and stops at the unit. A key that is not there gives 0.
  auto kibibytes = [](std::string_view key) {
    std::istringstream status(readFile("/proc/self/status").value_or(""));
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with(key)) return std::stol(line.substr(key.size()));
    }
    return 0L;
  };
  // Read after the reset and before the first check, so the difference from the later peak is what
  // the two checks added.
  const long before = kibibytes("VmRSS:");
  auto start = TestClock::now();
  // The limit is raised to 10 seconds so that running into it would break the 8-second bound
  // below; with the default of 2, two timeouts would still fit under that bound.
  EXPECT_EQ(check(localServer("fake-mcp", {"flood-line"}), std::nullopt, 10),
            MCPCheckResult::failure("It wrote too much without answering."));
  EXPECT_EQ(check(localServer("fake-mcp", {"flood"}), std::nullopt, 10),
            MCPCheckResult::failure("It wrote too much without answering."));
  const double seconds = secondsSince(start);
  const long peak = kibibytes("VmHWM:");
  std::cout << "flooding servers: peak resident size " << peak / 1024 << " MiB, " << (peak - before) / 1024
            << " MiB above the start, both checks in " << seconds << " s\n";
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed memory in its quarantine (256 MB), so the
  // resident size follows the bytes allocated, not those kept: the time is
  // the measure here (a check that keeps reading runs to its limit).
  (void)before;
#else
  // The values are in KiB, so the bound is 49152 KiB, or 48 MiB, for both floods together.
  EXPECT_LT(peak - before, 48 * 1024);
#endif
  EXPECT_LT(seconds, 8);  // well within the limit: the flood ends the check, not the clock
  EXPECT_TRUE(serverGone());
}

// The variable is set throughout, so a refusal here cannot come from its being missing: it comes
// from the definition belonging to a project. Each place where a variable can be named is tried,
// for local and remote servers alike.
TEST_F(MCPCheckerTests, AProjectsDefinitionNeverGetsTheAppsVariables) {
  LoopbackHTTPServer server;
  const std::string answer = R"({"jsonrpc":"2.0","id":1,"result":{"serverInfo":{"name":"remote","version":"9"}}})";
  server.route("/mcp", {200, answer});
  ScopedVariable token("LW_TEST_TOKEN", std::string("sk-live1234567890"));
  const std::string project = machine_ / "project";
  std::filesystem::create_directories(project);

  // Uses the variable twice, in the address and in a header, while the message must name it once.
  MCPDefinition tokenInAddress = remoteServer(server.url("/${LW_TEST_TOKEN}"), {{"X-Token", "${LW_TEST_TOKEN}"}});
  MCPDefinition bearer = remoteServer(server.url("/mcp"));
  bearer.bearerTokenEnvVar = "LW_TEST_TOKEN";
  MCPDefinition headerFromVariable = remoteServer(server.url("/mcp"));
  // This maps a header to the name of a variable, without the ${} form, so looking for
  // placeholders in the text would not be enough to find it.
  headerFromVariable.envHeaders = {{"X-Token", "LW_TEST_TOKEN"}};
  MCPDefinition stream = remoteServer(server.url("/${LW_TEST_TOKEN}"));
  stream.type = "sse";
  auto uses = [](const std::string& names) {
    return MCPCheckResult::unchecked("It comes from a file in the project and uses " + names +
                                     ", which Lanternwick never fills in from your environment for a project's "
                                     "server.");
  };
  struct Case {
    std::string name;
    MCPDefinition definition;
    MCPCheckResult expected;
  };
  // Defaults are allowed because they are written in the project's file: with LW_NOPE unset, MODE
  // becomes ok, the argument ${MODE} becomes ok, and the name becomes project. HOME is refused
  // when an entry asks for it, although a local server receives HOME anyway.
  const Case cases[] = {
      {"address and header", tokenInAddress, uses("LW_TEST_TOKEN")},
      {"bearer token variable", bearer, uses("LW_TEST_TOKEN")},
      {"header from a variable", headerFromVariable, uses("LW_TEST_TOKEN")},
      {"event stream address", stream, uses("LW_TEST_TOKEN")},
      {"arguments", localServer("fake-mcp", {"ok", "--key=${LW_TEST_TOKEN}"}), uses("LW_TEST_TOKEN")},
      {"command", localServer("${LW_TEST_TOKEN}/fake-mcp"), uses("LW_TEST_TOKEN")},
      {"env passed on under another name",
       localServer("fake-mcp", {"ok"}, {{"T", "${LW_TEST_TOKEN}"}, {"A", "${HOME}"}}), uses("HOME, LW_TEST_TOKEN")},
      {"its own entries and defaults are its own",
       localServer("fake-mcp", {"${MODE}"}, {{"MODE", "${LW_NOPE:-ok}"}, {"FAKE_NAME", "${LW_NOPE2:-project}"}}),
       ok("project", "1.2.3", 3)},
      {"an address without variables is checked", remoteServer(server.url("/mcp")), ok("remote", "9", std::nullopt)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.definition, project), c.expected);
  }
  // The same definitions from a file of the user's own take the variables.
  EXPECT_EQ(check(tokenInAddress), MCPCheckResult::failure("It answered with HTTP 404."));
  // Looks at what was really sent, not only at the results: a refused definition must not have
  // made a request first.
  for (const auto& request : server.requests()) {
    SCOPED_TRACE(request.method + " " + request.path);
    if (request.path == "/sk-live1234567890") continue;  // the user's own file, checked last
    EXPECT_EQ(request.path, "/mcp");
    for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find("sk-live"), std::string::npos) << name;
  }
  // Confirms that the request skipped in the loop did take place and came last.
  EXPECT_EQ(server.requests().back().path, "/sk-live1234567890");
}

// Each route stands for one way a server can respond, and the table ties it to a result.
// Afterwards the first recorded request is examined in detail, so the case that carries a token
// and a custom header must stay at the top of the table.
TEST_F(MCPCheckerTests, RemoteServersOverHTTP) {
  LoopbackHTTPServer server;
  // A second server has another port and so is another origin, although the host is the same.
  LoopbackHTTPServer elsewhere;
  const std::string answer = R"({"jsonrpc":"2.0","id":1,"result":{"serverInfo":{"name":"remote","version":"9"}}})";
  server.route("/mcp", {200, answer, {{"Content-Type", "application/json"}}});
  server.route("/events", {200, "event: message\ndata: " + answer + "\n\n", {{"Content-Type", "text/event-stream"}}});
  server.route("/empty", {200, ""});
  server.route("/login", {401, ""});
  server.route("/forbidden", {403, ""});
  server.route("/broken", {500, "oops"});
  server.route("/moved", {307, "", {{"Location", server.url("/mcp")}}});
  server.route("/away", {302, "", {{"Location", elsewhere.url("/mcp")}}});
  // Gives a proper handshake, so if the redirect were followed the case would pass with a name
  // instead of reporting HTTP 302.
  elsewhere.route("/mcp", {200, answer});
  server.route("/refuse",
               {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Unsupported protocol version"}})"});
  ScopedVariable token("LW_TEST_TOKEN", "sk-live1234567890");
  ScopedVariable host("LW_TEST_PATH", "/mcp");

  // The variable supplies the path: ${LW_TEST_PATH} becomes /mcp, which the recorded request must
  // show.
  MCPDefinition withToken = remoteServer(server.url("${LW_TEST_PATH}"), {{"X-Team", "blue"}});
  withToken.bearerTokenEnvVar = "LW_TEST_TOKEN";
  MCPDefinition alsoCommand = remoteServer(server.url("/mcp"));
  alsoCommand.command = "fake-mcp";
  // One variable is missing from a header and another from the bearer token; a single message has
  // to name both.
  MCPDefinition missing = remoteServer(server.url("/mcp"), {{"X-A", "${LW_NOPE_B}"}});
  missing.bearerTokenEnvVar = "LW_NOPE_A";
  const std::string notHTTP = "Its address isn't an http or https address, so Lanternwick can't check it.";
  struct Case {
    std::string name;
    MCPDefinition definition;
    MCPCheckResult expected;
  };
  // An empty body with status 200 still passes, but without name or version. 401 and 403 both ask
  // for a sign-in, while other error codes are failures that quote the number. An address with
  // another scheme or without a host is unchecked, not failed, because no request can be made.
  const Case cases[] = {
      {"JSON answer, variables and token", withToken, ok("remote", "9", std::nullopt)},
      {"an address wins over a command", alsoCommand, ok("remote", "9", std::nullopt)},
      {"event-stream answer", remoteServer(server.url("/events")), ok("remote", "9", std::nullopt)},
      {"empty answer", remoteServer(server.url("/empty")), ok(std::nullopt, std::nullopt, std::nullopt)},
      {"401", remoteServer(server.url("/login")), MCPCheckResult::signIn()},
      {"403", remoteServer(server.url("/forbidden")), MCPCheckResult::signIn()},
      {"500", remoteServer(server.url("/broken")), MCPCheckResult::failure("It answered with HTTP 500.")},
      {"404", remoteServer(server.url("/nothing")), MCPCheckResult::failure("It answered with HTTP 404.")},
      {"redirect within the origin", remoteServer(server.url("/moved")), ok("remote", "9", std::nullopt)},
      {"redirect to another origin", remoteServer(server.url("/away")),
       MCPCheckResult::failure("It answered with HTTP 302.")},
      {"a JSON-RPC error", remoteServer(server.url("/refuse")),
       MCPCheckResult::failure("It refused to start: Unsupported protocol version")},
      {"address variable", remoteServer("${LW_NOPE}/mcp"),
       MCPCheckResult::unchecked("Its address uses a variable Lanternwick can't see.")},
      {"headers from the shell", missing,
       MCPCheckResult::unchecked(
           "It needs LW_NOPE_A, LW_NOPE_B, which is set in your shell, so Lanternwick can't see it.")},
      {"a file address", remoteServer("file:///etc/passwd"), MCPCheckResult::unchecked(notHTTP)},
      {"another scheme", remoteServer("ftp://example.com/mcp"), MCPCheckResult::unchecked(notHTTP)},
      {"no host", remoteServer("http:///mcp"), MCPCheckResult::unchecked(notHTTP)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.definition), c.expected);
  }
  EXPECT_TRUE(elsewhere.requests().empty());  // the token never left the origin

  auto requests = server.requests();
  // Fatal, because front() on an empty list is undefined.
  ASSERT_FALSE(requests.empty());
  const auto& first = requests.front();
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.path, "/mcp");
  EXPECT_EQ(first.body, MCPChecker::initializeMessage(1));
  EXPECT_EQ(first.header("Content-Type"), "application/json");
  EXPECT_EQ(first.header("Accept"), "application/json, text/event-stream");
  EXPECT_EQ(first.header("MCP-Protocol-Version"), "2025-06-18");
  EXPECT_EQ(first.header("Authorization"), "Bearer sk-live1234567890");
  EXPECT_EQ(first.header("X-Team"), "blue");
}

// A server that hands out a session id in its answer gets a DELETE with that id after the check,
// so that no session stays open on its side.
TEST_F(MCPCheckerTests, TheHTTPCheckEndsTheSessionItOpened) {
  LoopbackHTTPServer server;
  const std::string answer = R"({"jsonrpc":"2.0","id":1,"result":{"serverInfo":{"name":"remote","version":"9"}}})";
  server.route("/mcp", {200, answer, {{"Content-Type", "application/json"}, {"Mcp-Session-Id", "session-42"}}});
  server.route("/plain", {200, answer, {{"Content-Type", "application/json"}}});
  MCPDefinition definition = remoteServer(server.url("/mcp"), {{"Authorization", "Bearer abc123"}});
  EXPECT_EQ(check(definition), ok("remote", "9", std::nullopt));
  EXPECT_EQ(check(remoteServer(server.url("/plain"))), ok("remote", "9", std::nullopt));

  auto requests = server.requests();
  // Two requests for the server with a session, POST and DELETE, and one POST for the server
  // without. Fatal because the entries are read by index below.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[1].method, "DELETE");
  EXPECT_EQ(requests[1].path, "/mcp");
  EXPECT_EQ(requests[1].header("Mcp-Session-Id"), "session-42");
  // The DELETE must repeat the headers of the definition, or a server that requires authorization
  // would refuse to end the session.
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer abc123");
  EXPECT_EQ(requests[1].header("MCP-Protocol-Version"), "2025-06-18");
  // No session, nothing to end.
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].path, "/plain");
}

TEST_F(MCPCheckerTests, UnreachableServerNamesTheReason) {
  // Nothing listens on port 1; the address carries a token that must not show.
  MCPCheckResult result = check(remoteServer("http://127.0.0.1:1/mcp?token=sk-live1234567890"));
  EXPECT_EQ(result.kind, Kind::failed);
  EXPECT_TRUE(result.message.starts_with("Couldn't reach it: ")) << result.message;
  // The reason for a failed connection may quote the address, so the query value is searched for
  // in the complete message.
  EXPECT_EQ(result.message.find("sk-live1234567890"), std::string::npos) << result.message;
}

// For the type sse the check opens the stream with GET and judges by status and headers alone. A
// pass therefore has no name, version or tool count.
TEST_F(MCPCheckerTests, EventStreamsAnswerWithTheirHead) {
  LoopbackHTTPServer server;
  // Sends the head and then keeps the connection open without a body, so a check that waited for
  // the end of the response would run to its limit.
  server.route("/sse", {.status = 200, .headers = {{"Content-Type", "text/event-stream"}}, .holdOpenAfterHead = true});
  server.route("/login", {401, ""});
  MCPDefinition stream = remoteServer(server.url("/sse"));
  stream.type = "sse";
  MCPDefinition login = remoteServer(server.url("/login"));
  login.type = "sse";
  MCPDefinition missing = remoteServer(server.url("/sse"));
  missing.type = "sse";
  missing.bearerTokenEnvVar = "LW_NOPE";
  MCPDefinition file = remoteServer("file:///etc/passwd");
  file.type = "sse";

  auto start = TestClock::now();
  EXPECT_EQ(check(stream), ok(std::nullopt, std::nullopt, std::nullopt));
  EXPECT_LT(secondsSince(start), 10);  // well before the 15-second limit: the stream itself is never read
  EXPECT_EQ(check(login), MCPCheckResult::signIn());
  // The message for a stream does not name the variable, unlike the one for an ordinary remote
  // server.
  EXPECT_EQ(check(missing), MCPCheckResult::unchecked("It uses a variable Lanternwick can't see."));
  EXPECT_EQ(check(file).kind, Kind::cannotCheck);

  auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().method, "GET");
  EXPECT_EQ(requests.front().header("Accept"), "text/event-stream");
  // The absence is deliberate: this header goes with the POST form of the check and must not be
  // sent when opening a stream.
  EXPECT_EQ(requests.front().header("MCP-Protocol-Version"), std::nullopt);
}

}  // namespace
}  // namespace lanternwick
