#include "LanternwickKit/Config/MCPChecker.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Tests/Support/FakeMCPServer.hpp"
#include "LanternwickKit/Tests/Support/LoopbackHTTPServer.hpp"
#include "LanternwickKit/Tests/Support/MCPServers.hpp"
#include "LanternwickKit/Tests/Support/ProcessGroups.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace lanternwick {

void PrintTo(const MCPCheckResult& result, std::ostream* out) {
  const char* kinds[] = {"ok", "failed", "cannotCheck", "needsSignIn"};
  *out << kinds[static_cast<int>(result.kind)] << " \"" << result.message << "\" " << result.server.value_or("-") << " "
       << result.version.value_or("-") << " " << (result.tools ? std::to_string(*result.tools) : "-");
}

namespace {

using Kind = MCPCheckResult::Kind;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

MCPCheckResult ok(std::optional<std::string> name, std::optional<std::string> version,
                  std::optional<int64_t> tools) {
  return MCPCheckResult::passed(std::move(name), std::move(version), tools);
}

TEST(MCPCheckerMessages, AreSingleLinesOfCompactJSONInFixedOrder) {
  EXPECT_EQ(MCPChecker::initializeMessage(1),
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
            R"("capabilities":{},"clientInfo":{"name":"Lanternwick","version":"1.0"}}})");
  EXPECT_EQ(MCPChecker::initializedNotification(), R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  EXPECT_EQ(MCPChecker::toolsListRequest(), R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})");
}

TEST(MCPCheckerMessages, ResponseLineIsFoundByItsIdText) {
  struct Case {
    std::string name;
    std::string output;
    int id;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"after a log line", "starting\n{\"id\":1,\"result\":{}}\n", 1, "{\"id\":1,\"result\":{}}"},
      {"a space after the colon", "{\"id\": 2}\n", 2, "{\"id\": 2}"},
      {"an id of 10 also answers 1", "{\"id\":10}\n", 1, "{\"id\":10}"},
      {"a partial last line counts", "{\"id\":1", 1, "{\"id\":1"},
      {"carriage return and line feed end a line", "{\"id\":1}\r\n{\"x\":2}\n", 1, "{\"id\":1}"},
      {"the answer after a log line ended with both", "starting\r\n{\"id\":1,\"result\":{}}\r\n", 1,
       "{\"id\":1,\"result\":{}}"},
      {"another id", "{\"id\":2}\n", 1, std::nullopt},
      {"nothing yet", "", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPChecker::responseLine(c.output, c.id), c.line);
  }
}

TEST(MCPCheckerMessages, HandshakeIsTheFirstResultObject) {
  using Handshake = MCPChecker::Handshake;
  struct Case {
    std::string name;
    std::string text;
    std::optional<Handshake> handshake;
  };
  const Case cases[] = {
      {"plain", R"({"id":1,"result":{"serverInfo":{"name":"n","version":"2"}}})", Handshake{"n", "2"}},
      {"event stream", "event: message\ndata: {\"result\":{\"serverInfo\":{\"name\":\"s\"}}}\n\n",
       Handshake{"s", std::nullopt}},
      {"spaces and a carriage return around it", " \t{\"result\":{}}\r\n", Handshake{}},
      {"after a log line ended with a carriage return and a line feed",
       "listening on stdio\r\n{\"result\":{\"serverInfo\":{\"name\":\"w\"}}}\r\n", Handshake{"w", std::nullopt}},
      {"non-text name and version dropped", R"({"result":{"serverInfo":{"name":5,"version":"1"}}})",
       Handshake{std::nullopt, "1"}},
      {"first result wins, after junk", "junk\n{\"error\":{}}\n{\"result\":{\"serverInfo\":{\"name\":\"a\"}}}\n"
                                        "{\"result\":{\"serverInfo\":{\"name\":\"b\"}}}",
       Handshake{"a", std::nullopt}},
      {"error only", R"({"id":1,"error":{"code":-1}})", std::nullopt},
      {"result of another kind", R"({"result":[]})", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPChecker::parseHandshake(c.text), c.handshake);
  }
}

// A machine whose PATH holds the fake server (as "fake-mcp") and nothing of
// the user's: the login shell is missing, so the app's PATH is used.
class MCPCheckerTest : public testing::Test {
 protected:
  MCPCheckerTest()
      : bin_(machine_ / "bin"), path_("PATH", bin_ + ":/usr/bin:/bin"), shell_("SHELL", machine_ / "no-shell"),
        pidFile_("FAKE_PID_FILE", machine_ / "pid"), noProxy_("no_proxy", std::string("127.0.0.1")) {
    std::filesystem::create_directories(bin_);
    EXPECT_TRUE(writeFakeMCPServer(bin_ + "/fake-mcp"));
  }

  MCPCheckResult check(const MCPDefinition& definition, const std::optional<std::string>& project = std::nullopt,
                       double timeout = 2) {
    SystemFacts facts(home_.path());
    return MCPChecker(facts, timeout).check(definition, project);
  }

  // True when the last server started has left nothing running and no zombie.
  bool serverGone(double seconds = 10) {
    auto text = readFile(machine_ / "pid");
    if (!text) return true;
    return groupGoneAndNoZombies(std::stol(*text), seconds);
  }

  TemporaryHome home_;
  TemporaryFolder machine_;
  std::string bin_;
  ScopedVariable path_;
  ScopedVariable shell_;
  ScopedVariable pidFile_;
  ScopedVariable noProxy_;  // the test's servers are reached directly even where a proxy is configured
};

TEST_F(MCPCheckerTest, LocalServersThatAnswer) {
  std::filesystem::create_directories(home_ / "bin");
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
  const Case cases[] = {
      {"found on the PATH", localServer("fake-mcp", {"ok"}), std::nullopt, ok("fake", "1.2.3", 3)},
      {"a log line first", localServer("fake-mcp", {"log-first"}), std::nullopt, ok("fake", "1.2.3", 3)},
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
    std::filesystem::remove(machine_ / "pid");
  }
}

TEST_F(MCPCheckerTest, LocalServersThatCannotBeCheckedOrFail) {
  writeText(bin_ + "/broken", "#!/no/such/interpreter\n");
  ::chmod((bin_ + "/broken").c_str(), 0755);
  writeText(bin_ + "/plain", "not a program\n");
  const std::string needs = ", which is set in your shell, so Lanternwick can't see it.";
  struct Case {
    std::string name;
    MCPDefinition definition;
    MCPCheckResult expected;
  };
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
      {"not executable", localServer(bin_ + "/plain"), MCPCheckResult::failure("`" + bin_ + "/plain` doesn't exist or can't run.")},
      {"not on the PATH", localServer("lw-no-such-server"), MCPCheckResult::failure("`lw-no-such-server` isn't on your PATH.")},
      {"exits silently", localServer("fake-mcp", {"exit-silently"}), MCPCheckResult::failure("It exited before answering.")},
      {"exits with an error, token masked", localServer("fake-mcp", {"exit-with-error"}),
       MCPCheckResult::failure("It exited: boom: the key sk-l\u2026 was refused")},
      {"never answers", localServer("fake-mcp", {"silent"}),
       MCPCheckResult::failure("It started but didn't answer within 2 seconds.")},
      {"answers on standard error", localServer("fake-mcp", {"answer-on-stderr"}),
       MCPCheckResult::failure("It started but didn't answer within 2 seconds.")},
      {"answers with an error", localServer("fake-mcp", {"not-mcp"}),
       MCPCheckResult::failure("It answered, but not with an MCP handshake.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.definition), c.expected);
    EXPECT_TRUE(serverGone());
    std::filesystem::remove(machine_ / "pid");
  }

  MCPCheckResult launch = check(localServer("broken"));
  EXPECT_EQ(launch.kind, Kind::failed);
  EXPECT_TRUE(launch.message.starts_with("Couldn't start it: ")) << launch.message;
}

TEST_F(MCPCheckerTest, SlowEndingsLeaveNothingBehind) {
  // A server that never answers the tools list passes without a count once
  // its 5 seconds are up; one that ignores SIGTERM is killed with its helper.
  EXPECT_EQ(check(localServer("fake-mcp", {"no-tools"})), ok("fake", "1.2.3", std::nullopt));
  EXPECT_TRUE(serverGone());
  EXPECT_EQ(check(localServer("fake-mcp", {"ignore-term"})), ok("fake", "1.2.3", 3));
  EXPECT_TRUE(serverGone(15));
}

TEST_F(MCPCheckerTest, RemoteServersOverHTTP) {
  LoopbackHTTPServer server;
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
  elsewhere.route("/mcp", {200, answer});
  ScopedVariable token("LW_TEST_TOKEN", "sk-live1234567890");
  ScopedVariable host("LW_TEST_PATH", "/mcp");

  MCPDefinition withToken = remoteServer(server.url("${LW_TEST_PATH}"), {{"X-Team", "blue"}});
  withToken.bearerTokenEnvVar = "LW_TEST_TOKEN";
  MCPDefinition alsoCommand = remoteServer(server.url("/mcp"));
  alsoCommand.command = "fake-mcp";
  MCPDefinition missing = remoteServer(server.url("/mcp"), {{"X-A", "${LW_NOPE_B}"}});
  missing.bearerTokenEnvVar = "LW_NOPE_A";
  const std::string notHTTP = "Its address isn't an http or https address, so Lanternwick can't check it.";
  struct Case {
    std::string name;
    MCPDefinition definition;
    MCPCheckResult expected;
  };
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
      {"redirect to another origin", remoteServer(server.url("/away")), MCPCheckResult::failure("It answered with HTTP 302.")},
      {"address variable", remoteServer("${LW_NOPE}/mcp"),
       MCPCheckResult::unchecked("Its address uses a variable Lanternwick can't see.")},
      {"headers from the shell", missing,
       MCPCheckResult::unchecked("It needs LW_NOPE_A, LW_NOPE_B, which is set in your shell, so Lanternwick can't see it.")},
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

TEST_F(MCPCheckerTest, UnreachableServerNamesTheReason) {
  // Nothing listens on port 1; the address carries a token that must not show.
  MCPCheckResult result = check(remoteServer("http://127.0.0.1:1/mcp?token=sk-live1234567890"));
  EXPECT_EQ(result.kind, Kind::failed);
  EXPECT_TRUE(result.message.starts_with("Couldn't reach it: ")) << result.message;
  EXPECT_EQ(result.message.find("sk-live1234567890"), std::string::npos) << result.message;
}

TEST_F(MCPCheckerTest, EventStreamsAnswerWithTheirHead) {
  LoopbackHTTPServer server;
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
  EXPECT_EQ(check(missing), MCPCheckResult::unchecked("It uses a variable Lanternwick can't see."));
  EXPECT_EQ(check(file).kind, Kind::cannotCheck);

  auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().method, "GET");
  EXPECT_EQ(requests.front().header("Accept"), "text/event-stream");
  EXPECT_EQ(requests.front().header("MCP-Protocol-Version"), std::nullopt);
}

}  // namespace
}  // namespace lanternwick
