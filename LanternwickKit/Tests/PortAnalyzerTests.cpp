/*
 * Checks how PortAnalyzer turns a snapshot of processes into a list of listening servers, with
 * their status, agent, project, CPU use and order. Most tests build records by hand and pass them
 * through the fixture, which makes a snapshot of them and hands it to an analyzer set up from one
 * small rule pack. The last two build real process chains, read them through LinuxProcessTable and
 * then rewrite the test's own record in the snapshot, so that it passes for a service manager. The
 * order of names is also tested on its own.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/LocalizedOrder.hpp"
#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/System/PortAnalyzer.hpp"
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

extern char** environ;

namespace lanternwick {
namespace {

constexpr std::uint32_t user = 1000;
// Time zero for the made-up processes. Parents and agents start here unless told otherwise,
// servers 100 seconds later, and the usual snapshot is taken at 200 seconds.
const Date epoch = Date(std::chrono::seconds(1'800'000'000));
const std::string home = "/home/dev";

// Each tool is recognised in a different way: by name, by path or by a piece of an argument. The
// first one has no process rule at all and so can't match, which shows that such an entry is
// passed over.
RulePack testPack() {
  ToolSpec claude;
  claude.id = "claude-code";
  claude.name = "Claude Code";
  claude.process = ProcessMatchSpec{};
  claude.process->names = std::vector<std::string>{"claude"};
  claude.process->environment = std::vector<std::string>{"CLAUDECODE"};
  claude.process->pidVariable = "CLAUDE_PID";

  ToolSpec codex;
  codex.id = "codex";
  codex.name = "Codex";
  codex.process = ProcessMatchSpec{};
  // The tilde stands for the home folder given to the analyzer, so this covers
  // /home/dev/.codex/bin/codex. The closing slash matters: /home/dev/.codex/binary must not match.
  codex.process->pathPrefixes = std::vector<std::string>{"~/.codex/bin/"};
  // Either variable alone is enough to point to the tool, even with an empty value.
  codex.process->environment = std::vector<std::string>{"CODEX_SANDBOX", "CODEX_MARK"};
  codex.process->pidVariable = "CODEX_PID";

  ToolSpec cursor;
  cursor.id = "cursor";
  cursor.name = "Cursor";
  cursor.process = ProcessMatchSpec{};
  cursor.process->argumentContains = std::vector<std::string>{"cursor-agent"};

  ToolSpec docsOnly;
  docsOnly.id = "docs";
  docsOnly.name = "Docs";

  RulePack pack;
  pack.version = "1.0.0";
  pack.published = "today";
  pack.defaults.protectedPorts = {5432};
  // The capital letter is deliberate input: the entry still has to cover a program called
  // python3.12, just as node covers node18.
  pack.defaults.devServerProcesses = {"node", "vite", "Python"};
  pack.defaults.protectedProcesses = {"postgres"};
  pack.defaults.protectedPathPrefixes = std::vector<std::string>{"/opt/protected/"};
  // The order counts, because a process that fits two tools belongs to the one listed first.
  pack.tools = {docsOnly, claude, codex, cursor};
  return pack;
}

ProcessRecord process(std::int32_t pid, std::int32_t ppid, std::string name, int startedAfter = 0) {
  ProcessRecord record;
  record.pid = pid;
  record.ppid = ppid;
  record.uid = user;
  record.name = std::move(name);
  record.startTime = epoch + std::chrono::seconds(startedAfter);
  return record;
}

// Starts 100 seconds after the epoch, later than a process with the default start, so such a
// process is old enough to have launched it. The address "*" stands for a socket on every address.
ProcessRecord server(std::int32_t pid, std::int32_t ppid, std::string name, std::vector<std::int64_t> ports = {3000}) {
  ProcessRecord record = process(pid, ppid, std::move(name), 100);
  for (std::int64_t port : ports) record.listeners.push_back({port, "*"});
  return record;
}

// Takes the first folder under /work/ as the project, so /work/shop/api gives the name shop and
// the path /work/shop. For /work/web there is no further slash; the count passed to substr is then
// huge and the name runs to the end. Other folders have no project.
std::optional<ProjectRef> resolveProject(const std::string& folder) {
  if (folder.starts_with("/work/")) {
    std::string name = folder.substr(6, folder.find('/', 6) - 6);
    return ProjectRef{"/work/" + name, name, std::nullopt};
  }
  return std::nullopt;
}

class PortAnalyzerTests : public testing::Test {
 protected:
  std::vector<DevServer> analyze(std::vector<ProcessRecord> records, const ProcessSnapshot* previous = nullptr,
                                 std::chrono::milliseconds takenAfter = std::chrono::milliseconds(200'000)) {
    FakeProcessTable table(std::move(records), user, epoch + takenAfter);
    // Only the variables that the pack's tools ask for are requested, as a real scan does, and
    // others in a record don't reach the analyzer.
    snapshot = table.snapshot(PortAnalyzer::environmentKeys(pack));
    return analyzer.analyze(snapshot, previous);
  }

  // Must stay above the analyzer, since members are set up in the order they are declared and the
  // analyzer is built from this pack.
  RulePack pack = testPack();
  // Port 9000 is protected only here and not in the pack, which gives the user's own list a case
  // to itself.
  PortAnalyzer analyzer{pack, {5432, 9000}, home, resolveProject};
  ProcessSnapshot snapshot;
};

// Each case puts one server, pid 500, among other processes. A protected port, name or path
// decides first. After that an agent that has ended makes the server orphaned, and a launch chain
// that leads to the first process or the user's service manager makes it detached; otherwise it is
// running. A service unit keeps it from being left behind, and so does being a program the pack
// doesn't know.
TEST_F(PortAnalyzerTests, GivesEachStatus) {
  using Status = DevServer::Status;
  struct Case {
    const char* name;
    std::vector<ProcessRecord> others;
    ProcessRecord server;
    Status status;
    std::optional<AgentLink> agent;
    // True for a program the pack names and also for an unknown one with a project or an agent. A
    // plain java listener has none of these.
    bool isDevServer;
  };
  // Replaces all three fields at once, so a case that gives only the environment also clears the
  // working folder and the program path.
  auto with = [](ProcessRecord record, std::map<std::string, std::string> environment,
                 std::optional<std::string> cwd = std::nullopt, std::optional<std::string> path = std::nullopt) {
    record.environment = std::move(environment);
    record.cwd = std::move(cwd);
    record.executablePath = std::move(path);
    return record;
  };
  const ProcessRecord systemd = process(1, 0, "systemd");
  // A process called systemd counts as the user's service manager when its parent is pid 1. The
  // one at pid 901, whose parent is this one, doesn't, and a server under it is still running.
  const ProcessRecord serviceManager = process(900, 1, "systemd");
  const ProcessRecord claudeAgent = process(300, 200, "claude");
  // Has the same pid as the agent above but starts 400 seconds after the server, so it can't have
  // launched it; the pid must have passed to a new process.
  const ProcessRecord lateClaude = process(300, 200, "claude", 500);
  // Called node like an ordinary server, so only its path shows that it is an agent.
  const ProcessRecord codexAgent = [] {
    ProcessRecord record = process(300, 200, "node");
    record.executablePath = "/home/dev/.codex/bin/codex";
    return record;
  }();
  // What is left when a variable names the tool but no usable pid: the agent is known, has no pid
  // and counts as ended.
  const AgentLink endedClaude{"claude-code", "Claude Code", std::nullopt, false};
  auto withArguments = [](ProcessRecord record, std::vector<std::string> arguments) {
    record.arguments = std::move(arguments);
    return record;
  };
  auto inSession = [](ProcessRecord record, std::int32_t session) {
    record.sessionID = session;
    return record;
  };
  auto asService = [](ProcessRecord record) {
    record.serviceUnit = "web.service";
    return record;
  };
  // "setsid nohup npm run dev &": npm's node runs "sh -c vite", which runs vite.
  // npm renames itself, but its program stays node.
  const ProcessRecord npm = [&] {
    // The new title has overwritten the arguments, so neither they nor the name tell what runs.
    // Only the program path still says node, and the chain has to be followed through that.
    ProcessRecord record = withArguments(process(300, 1, "npm run dev"), {"npm run dev", "", ""});
    record.executablePath = "/usr/bin/node";
    return record;
  }();
  const ProcessRecord npmNode = withArguments(process(300, 1, "node"), {"node", "/usr/bin/npm", "run", "dev"});
  // A shell with -c is a step of the launch and is looked through. A shell that runs a script
  // file, or a terminal's own shell, ends the search and the server stays running.
  const ProcessRecord shellCommand = withArguments(process(400, 300, "sh"), {"sh", "-c", "vite --port 3000"});

  // A pid variable counts only if its whole text is a number that fits a signed 32-bit pid. "+300"
  // gives 300, while "30a" and 2147483648, one above the limit, give none. A number that fits but
  // leads to no process, to a later one or to another tool's is kept in the link, marked as ended.
  // A matching ancestor goes before the variables: the server with CLAUDECODE set belongs to the
  // nearest agent above it, pid 300. An agent in the same session is accepted too, if it is older
  // than the server.
  const Case cases[] = {
      {"agent known by its variable, no pid",
       {systemd},
       with(server(500, 1, "node"), {{"CLAUDECODE", "1"}}),
       Status::orphaned,
       endedClaude,
       true},
      {"agent as an ancestor",
       {systemd, claudeAgent, process(400, 300, "zsh")},
       server(500, 400, "node"),
       Status::running,
       AgentLink{"claude-code", "Claude Code", 300, true},
       true},
      {"nearest matching ancestor wins",
       {systemd, process(200, 1, "claude"), codexAgent, process(400, 300, "bash")},
       with(server(500, 400, "ruby"), {{"CLAUDECODE", "1"}}),
       Status::running,
       AgentLink{"codex", "Codex", 300, true},
       true},
      {"pid variable names an older live agent",
       {systemd, claudeAgent},
       with(server(500, 1, "node"), {{"CLAUDECODE", "1"}, {"CLAUDE_PID", "300"}}),
       Status::running,
       AgentLink{"claude-code", "Claude Code", 300, true},
       true},
      {"pid variable with a plus sign",
       {systemd, claudeAgent},
       with(server(500, 1, "node"), {{"CLAUDECODE", "1"}, {"CLAUDE_PID", "+300"}}),
       Status::running,
       AgentLink{"claude-code", "Claude Code", 300, true},
       true},
      {"pid variable names an agent started after the server",
       {systemd, lateClaude},
       with(server(500, 1, "node"), {{"CLAUDECODE", "1"}, {"CLAUDE_PID", "300"}}),
       Status::orphaned,
       AgentLink{"claude-code", "Claude Code", 300, false},
       true},
      {"pid variable names another tool's process",
       {systemd, codexAgent},
       with(server(500, 1, "node"), {{"CLAUDECODE", "1"}, {"CLAUDE_PID", "300"}}),
       Status::orphaned,
       AgentLink{"claude-code", "Claude Code", 300, false},
       true},
      {"pid variable names no process",
       {systemd},
       with(server(500, 1, "node"), {{"CLAUDECODE", "1"}, {"CLAUDE_PID", "301"}}),
       Status::orphaned,
       AgentLink{"claude-code", "Claude Code", 301, false},
       true},
      {"pid variable with a letter",
       {systemd, claudeAgent},
       with(server(500, 1, "node"), {{"CLAUDECODE", "1"}, {"CLAUDE_PID", "30a"}}),
       Status::orphaned,
       endedClaude,
       true},
      {"pid variable beyond 32 bits",
       {systemd},
       with(server(500, 1, "node"), {{"CLAUDECODE", "1"}, {"CLAUDE_PID", "2147483648"}}),
       Status::orphaned,
       endedClaude,
       true},
      {"second variable of a tool",
       {systemd},
       with(server(500, 1, "node"), {{"CODEX_MARK", ""}}),
       Status::orphaned,
       AgentLink{"codex", "Codex", std::nullopt, false},
       true},
      {"parent is the first process", {systemd}, server(500, 1, "node"), Status::detached, std::nullopt, true},
      // "nohup npm run dev &" from an agent's shell: the shell has gone, the session stays.
      {"agent leads the server's session",
       {systemd, inSession(claudeAgent, 300)},
       inSession(with(server(500, 1, "node"), {{"CLAUDECODE", "1"}}), 300),
       Status::running,
       AgentLink{"claude-code", "Claude Code", 300, true},
       true},
      {"agent within the server's session, without its variables",
       {systemd, inSession(process(200, 1, "zsh"), 200), inSession(claudeAgent, 200)},
       inSession(server(500, 1, "node"), 200),
       Status::running,
       AgentLink{"claude-code", "Claude Code", 300, true},
       true},
      {"agent in the session started after the server",
       {systemd, inSession(lateClaude, 300)},
       inSession(with(server(500, 1, "node"), {{"CLAUDECODE", "1"}}), 300),
       Status::orphaned,
       endedClaude,
       true},
      {"agent in another session",
       {systemd, inSession(claudeAgent, 300)},
       inSession(server(500, 1, "node"), 200),
       Status::detached,
       std::nullopt,
       true},
      {"parent is the user's service manager",
       {systemd, serviceManager},
       server(500, 900, "vite"),
       Status::detached,
       std::nullopt,
       true},
      {"versioned program name",
       {systemd},
       with(server(500, 1, "x"), {}, std::nullopt, "/usr/bin/node18"),
       Status::detached,
       std::nullopt,
       true},
      {"entry written in capitals covers python3.12",
       {systemd},
       with(server(500, 900, "python3.12"), {}, std::nullopt, "/usr/bin/python3.12"),
       Status::running,
       std::nullopt,
       true},
      {"parent is a terminal multiplexer",
       {systemd, process(800, 1, "tmux: server")},
       server(500, 800, "node"),
       Status::running,
       std::nullopt,
       true},
      {"nested service manager is not the first process",
       {systemd, serviceManager, process(901, 900, "systemd")},
       server(500, 901, "node"),
       Status::running,
       std::nullopt,
       true},
      {"left behind through its launch chain",
       {systemd, npmNode, shellCommand},
       server(500, 400, "node"),
       Status::detached,
       std::nullopt,
       true},
      {"launch chain handed to the user's service manager",
       {systemd, serviceManager, withArguments(process(300, 900, "node"), {"node", "npm"}),
        withArguments(process(400, 300, "dash"), {"/bin/sh", "-ec", "vite"})},
       server(500, 400, "vite"),
       Status::detached,
       std::nullopt,
       true},
      {"launch chain still under its terminal's shell",
       {systemd, withArguments(process(200, 1, "zsh"), {"-zsh"}), withArguments(process(300, 200, "node"), {"node"}),
        shellCommand},
       server(500, 400, "node"),
       Status::running,
       std::nullopt,
       true},
      {"npm known by its program",
       {systemd, npm, shellCommand},
       server(500, 400, "node"),
       Status::detached,
       std::nullopt,
       true},
      {"a shell running a script is no launch step",
       {systemd, withArguments(process(400, 1, "sh"), {"sh", "start.sh"})},
       server(500, 400, "node"),
       Status::running,
       std::nullopt,
       true},
      {"a user service is never left behind",
       {systemd, serviceManager},
       asService(server(500, 900, "vite")),
       Status::running,
       std::nullopt,
       true},
      {"a user service with an ended agent's variable",
       {systemd},
       asService(with(server(500, 1, "node"), {{"CLAUDECODE", "1"}})),
       Status::running,
       endedClaude,
       true},
      {"found only through its project",
       {systemd},
       with(server(500, 1, "java"), {}, "/work/shop/api"),
       Status::running,
       std::nullopt,
       true},
      {"protected port beats an ended agent",
       {systemd},
       with(server(500, 1, "node", {5432}), {{"CLAUDECODE", "1"}}),
       Status::protected_,
       endedClaude,
       true},
      {"protected port given by the user",
       {systemd},
       server(500, 1, "node", {9000}),
       Status::protected_,
       std::nullopt,
       true},
      {"protected name", {systemd}, server(500, 1, "postgres", {5433}), Status::protected_, std::nullopt, false},
      {"protected path prefix",
       {systemd},
       with(server(500, 1, "node"), {}, std::nullopt, "/opt/protected/node"),
       Status::protected_,
       std::nullopt,
       true},
      {"unknown program without project or agent",
       {systemd},
       server(500, 1, "java"),
       Status::running,
       std::nullopt,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ProcessRecord> records = c.others;
    records.push_back(c.server);
    // The analyzer is the fixture's and serves all cases; only the snapshot is new each time.
    std::vector<DevServer> servers = analyze(records);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].process.pid, 500);
    // Compared as text so that a failure shows the status by name.
    EXPECT_EQ(toText(servers[0].status), toText(c.status));
    EXPECT_EQ(servers[0].agent, c.agent);
    EXPECT_EQ(servers[0].isDevServer, c.isDevServer);
    // Left behind has to agree with the status: true for orphaned and detached, false for the
    // other two.
    EXPECT_EQ(servers[0].isLeftBehind(), c.status == Status::orphaned || c.status == Status::detached);
  }
}

// A child joins its ancestor's row only when both hold the same port on the same address. The
// search goes up through processes without a socket, so a shell between the two doesn't split
// them. The joined child is listed as a sharer, and its further ports are added to the row.
TEST_F(PortAnalyzerTests, OneSocketHeldDownAChainIsOneServerShownWithItsHighestHolder) {
  struct Case {
    const char* name;
    std::vector<ProcessRecord> records;
    std::vector<std::int32_t> rows;  // pids, in list order
    std::vector<std::vector<std::int32_t>> sharers;
    std::vector<std::vector<std::int64_t>> ports;
  };
  // Replaces the listeners, so the worker's first socket has to be named again beside its second
  // one.
  auto listening = [](ProcessRecord record, std::vector<Listener> listeners) {
    record.listeners = std::move(listeners);
    return record;
  };
  const ProcessRecord systemd = process(1, 0, "systemd");
  // uvicorn --reload: the reloader and its "python3 -c" worker hold one socket.
  const ProcessRecord reloader = server(400, 1, "python3", {8016});
  const ProcessRecord worker = server(500, 400, "python3", {8016});
  const Case cases[] = {
      {"parent and child", {systemd, reloader, worker}, {400}, {{500}}, {{8016}}},
      {"through a process that holds nothing",
       {systemd, reloader, process(450, 400, "sh"), server(500, 450, "python3", {8016})},
       {400},
       {{500}},
       {{8016}}},
      {"the child's own sockets join the row",
       {systemd, reloader, listening(worker, {{8016, "*"}, {9229, "127.0.0.1"}})},
       {400},
       {{500}},
       {{8016, 9229}}},
      {"the same port on another address is another socket",
       {systemd, reloader, listening(worker, {{8016, "127.0.0.1"}})},
       {400, 500},
       {{}, {}},
       {{8016}, {8016}}},
      {"an agent holding the socket is no server",
       {systemd, listening(process(400, 1, "claude"), {{8016, "*"}}), worker},
       {500},
       {{}},
       {{8016}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DevServer> servers = analyze(c.records);
    // Fatal because the loop below uses the same index in the expected lists.
    ASSERT_EQ(servers.size(), c.rows.size());
    for (std::size_t index = 0; index < servers.size(); ++index) {
      EXPECT_EQ(servers[index].process.pid, c.rows[index]);
      std::vector<std::int32_t> sharers;
      for (const ProcessIdentity& sharer : servers[index].sharers) sharers.push_back(sharer.pid);
      EXPECT_EQ(sharers, c.sharers[index]);
      EXPECT_EQ(servers[index].ports, c.ports[index]);
    }
  }
}

// Every record but the last has exactly one reason to be left out, so a rule that stops working
// adds a row and the count shows it.
TEST_F(PortAnalyzerTests, LeavesOutOthersListenersAgentsAndSilentProcesses) {
  ProcessRecord otherUser = server(10, 1, "node");
  // Any user but the table's own is left out, and root is no exception.
  otherUser.uid = 0;
  ProcessRecord listeningAgent = server(11, 1, "claude");
  ProcessRecord agentByPath = server(12, 1, "node");
  agentByPath.executablePath = "/home/dev/.codex/bin/codex";
  ProcessRecord agentByArgument = server(13, 1, "node");
  agentByArgument.arguments = {"node", "/opt/cursor/cursor-agent/index.js"};
  ProcessRecord agentByFirstArgument = server(14, 1, "node");
  // The name is node and no path is set; only the file name of the first argument gives the agent
  // away.
  agentByFirstArgument.arguments = {"/usr/local/bin/claude", "--serve"};
  // Has a known name and a project folder but no listener, and without a port there is no server
  // to show.
  ProcessRecord silent = process(15, 1, "node");
  silent.cwd = "/work/web";
  std::vector<DevServer> servers = analyze(
      {otherUser, listeningAgent, agentByPath, agentByArgument, agentByFirstArgument, silent, server(16, 1, "vite")});
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].process.pid, 16);
}

TEST_F(PortAnalyzerTests, MatchesToolsInPackOrder) {
  ProcessRecord both = process(20, 1, "claude");
  // Fits the first tool by name and the second by path, so the pack's order has to decide.
  both.executablePath = "/home/dev/.codex/bin/claude";
  ASSERT_NE(analyzer.matchingTool(both), nullptr);
  EXPECT_EQ(analyzer.matchingTool(both)->id, "claude-code");
  ProcessRecord outside = process(21, 1, "node");
  outside.executablePath = "/home/dev/.codex/binary";
  // Differs from the pack's text only in its capitals, so arguments are compared with case.
  outside.arguments = {"node", "Cursor-Agent"};
  EXPECT_EQ(analyzer.matchingTool(outside), nullptr);
  // The union of the marker variables and the pid variables of the tools. The tool without a
  // process rule and the one matched by argument add nothing.
  EXPECT_EQ(PortAnalyzer::environmentKeys(pack),
            (std::set<std::string>{"CLAUDECODE", "CLAUDE_PID", "CODEX_MARK", "CODEX_PID", "CODEX_SANDBOX"}));
}

TEST_F(PortAnalyzerTests, FillsPortsCommandProjectAndAddress) {
  // Port 5173 comes twice, and the next line adds 3000 on a second address. The row has to show
  // each number once, lowest first, and the address in the browser uses the lowest.
  ProcessRecord vite = server(30, 1, "node", {5173, 3000, 5173});
  vite.listeners.push_back({3000, "::1"});
  // The command shown is the script's file name, as the interpreter's name would say little.
  vite.arguments = {"node", "/work/web/node_modules/.bin/vite"};
  vite.cwd = "/work/web/app";
  vite.environment = {{"CLAUDECODE", "1"}, {"UNASKED", "x"}};
  std::vector<DevServer> servers = analyze({vite});
  ASSERT_EQ(servers.size(), 1u);
  const DevServer& found = servers[0];
  EXPECT_EQ(found.ports, (std::vector<std::int64_t>{3000, 5173}));
  EXPECT_EQ(found.url(), "http://localhost:3000");
  EXPECT_EQ(found.command, "vite");
  EXPECT_EQ(found.project, (ProjectRef{"/work/web", "web", std::nullopt}));
  EXPECT_EQ(found.process.environment, (std::map<std::string, std::string>{{"CLAUDECODE", "1"}}));
  // The 100 seconds come from the server helper. Pid and start time together make the identity, so
  // a reused pid gets another one.
  EXPECT_EQ(found.id(), (ProcessIdentity{30, epoch + std::chrono::seconds(100)}));
  // Without a port there is nothing to open.
  EXPECT_EQ(DevServer{}.url(), std::nullopt);
}

// The share is CPU time used between two snapshots over the time between them. From 198 to 200
// seconds the counter goes from 5 to 9 billion nanoseconds: 4 seconds of work in 2 seconds, or 200
// percent. At 5.5 billion it is half a second in 2, or 25 percent.
TEST_F(PortAnalyzerTests, MeasuresCPUBetweenTwoReadingsOfTheSameProcess) {
  ProcessRecord busy = server(40, 1, "node");
  busy.cpuTimeNanos = 5'000'000'000;
  ProcessSnapshot previous = ProcessSnapshot::fromRecords({busy}, epoch + std::chrono::seconds(198), user);
  ProcessRecord reused = busy;
  // Same pid, but a later start: the earlier counter belongs to another process, and a difference
  // between the two would mean nothing.
  reused.startTime += std::chrono::seconds(1);
  ProcessSnapshot reusedPid = ProcessSnapshot::fromRecords({reused}, epoch + std::chrono::seconds(198), user);

  struct Case {
    const char* name;
    const ProcessSnapshot* previous;
    std::optional<std::uint64_t> cpuNow;
    std::chrono::milliseconds takenAfter;
    std::optional<double> percent;
  };
  // Where no fair figure exists the value stays empty rather than 0: without an earlier reading,
  // with a counter that is missing or runs backwards, or with snapshots only 0.05 seconds apart.
  const Case cases[] = {
      {"two cores busy for two seconds", &previous, 9'000'000'000, std::chrono::milliseconds(200'000), 200.0},
      {"a quarter of a core", &previous, 5'500'000'000, std::chrono::milliseconds(200'000), 25.0},
      {"first scan", nullptr, 9'000'000'000, std::chrono::milliseconds(200'000), std::nullopt},
      {"pid reused", &reusedPid, 9'000'000'000, std::chrono::milliseconds(200'000), std::nullopt},
      {"time went backwards", &previous, 4'000'000'000, std::chrono::milliseconds(200'000), std::nullopt},
      {"no CPU time now", &previous, std::nullopt, std::chrono::milliseconds(200'000), std::nullopt},
      {"readings 0.05 seconds apart", &previous, 9'000'000'000, std::chrono::milliseconds(198'050), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessRecord now = busy;
    now.cpuTimeNanos = c.cpuNow;
    std::vector<DevServer> servers = analyze({now}, c.previous, c.takenAfter);
    ASSERT_EQ(servers.size(), 1u);
    // Fatal because the value is read just below, which needs it to be there.
    ASSERT_EQ(servers[0].cpuPercent.has_value(), c.percent.has_value());
    if (c.percent) {
      EXPECT_DOUBLE_EQ(*servers[0].cpuPercent, *c.percent);
    }
  }
}

TEST_F(PortAnalyzerTests, SortsDevServersThenLeftBehindThenProjectThenPort) {
  auto inProject = [](ProcessRecord record, std::string folder) {
    record.cwd = std::move(folder);
    return record;
  };
  // The pids are numbered so that the right order is the exact reverse of this list. The
  // left-behind 56 and 55 lead, then the running ones: no project, web2 with port 3000 before
  // 3001, and web10 after web2 because digits count as a number. The java process, no dev server,
  // ends the list although its parent is pid 1.
  std::vector<ProcessRecord> records = {
      process(1, 0, "systemd"),
      process(800, 1, "tmux: server"),
      server(50, 1, "java", {8080}),                              // no dev server: last
      inProject(server(51, 800, "node", {4000}), "/work/web10"),  // running
      inProject(server(52, 800, "node", {3001}), "/work/web2"),   // running
      inProject(server(53, 800, "node", {3000}), "/work/web2"),   // running
      server(54, 800, "vite", {5173}),                            // running, no project: "~"
      inProject(server(55, 1, "node", {9999}), "/work/zeta"),     // detached
      server(56, 1, "node", {7000}),                              // detached, no project
  };
  std::vector<std::int32_t> order;
  for (const DevServer& found : analyze(records)) order.push_back(found.process.pid);
  // "~" orders before letters in every locale's collation.
  EXPECT_EQ(order, (std::vector<std::int32_t>{56, 55, 54, 53, 52, 51, 50}));
}

TEST(LocalizedOrder, OrdersNamesAsAFileBrowserDoes) {
  // Digits compare by value, 2 before 10, where plain text order would put web10 first.
  EXPECT_TRUE(localizedStandardCompare("web2", "web10") < 0);
  EXPECT_TRUE(localizedStandardCompare("apple", "Banana") < 0);
  EXPECT_TRUE(localizedStandardCompare("Banana", "cherry") < 0);
  EXPECT_TRUE(localizedStandardCompare("~", "api") < 0);
  EXPECT_TRUE(localizedStandardCompare("web", "web") == 0);
  // The literal is in two pieces because a hex escape takes every hex digit that follows, and the
  // letter b is one. The two bytes are the UTF-8 form of the accented letter.
  EXPECT_TRUE(localizedStandardCompare("b",
                                       "\xC3\xA1"
                                       "b") > 0);  // "áb" among the a's
  // Only language and country are kept; the encoding after the dot and the modifier after the at
  // sign are cut off. C and POSIX name no language and give no locale.
  EXPECT_EQ(collationLocaleID("de_DE.UTF-8@euro"), "de_DE");
  EXPECT_EQ(collationLocaleID("sv_SE"), "sv_SE");
  EXPECT_EQ(collationLocaleID("C.UTF-8"), "");
  EXPECT_EQ(collationLocaleID("POSIX"), "");
  EXPECT_EQ(collationLocaleID(""), "");
}

// The most common way a server is left behind, built for real: a launcher
// starts "sh -c" in the background, which starts the listener, and exits. The
// test makes itself the subreaper the orphaned chain is handed to, and stands
// in for the user's service manager, as the machine's init would.
TEST(PortAnalyzerProcessTree, AServerWhoseLauncherEndedIsDetached) {
  TemporaryFolder folder;
  const std::string launcher = folder / "launch.sh";
  // The inner shell gets the helper's path as $0, the pid file as $1 and the ports file as $2. A
  // shell without job control gives a background command an empty input, so the pipe is kept as
  // descriptor 3 and put back with <&3. The final colon leaves the shell one more command after
  // the listener, so that it stays as the parent instead of becoming the listener. The stream is a
  // temporary and closes at the end of this statement, before anything runs the script.
  std::ofstream(launcher) << "#!/bin/sh\n"
                             "exec 3<&0\n"
                             "sh -c 'echo $$ > \"$1\"; \"$0\" > \"$2\"; :' \"$@\" <&3 3<&- &\n"
                             "exit 0\n";
  // Has to come before the spawn, so that the kernel hands the shell to this process as soon as
  // the launcher exits.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  std::vector<std::string> arguments = {"/bin/sh", launcher, LW_LISTENER_HELPER, folder / "pid", folder / "ports"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t launcherPid = -1;
  ASSERT_EQ(::posix_spawn(&launcherPid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  // The launcher must be gone before the snapshot is taken; while it lives, the shell still has it
  // as parent.
  ASSERT_EQ(::waitpid(launcherPid, nullptr, 0), launcherPid);

  std::string ports, pidText;
  // Up to 2000 tries of 10 ms, about 20 seconds. A newline in the ports file means that the
  // listener has written its whole line, so the snapshot isn't taken too early.
  for (int attempt = 0; attempt < 2000 && (ports.find('\n') == std::string::npos || pidText.empty()); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ports = readFile(folder / "ports").value_or("");
    pidText = readFile(folder / "pid").value_or("");
  }
  // Text that isn't a number gives 0, which the next check turns away together with pid 1.
  const pid_t shell = static_cast<pid_t>(std::atoi(pidText.c_str()));
  ASSERT_GT(shell, 1) << "the launcher's shell never started";

  ProcessSnapshot snapshot = LinuxProcessTable().snapshot({});
  const ProcessRecord* listenerRecord = nullptr;
  for (const auto& [pid, record] : snapshot.processes) {
    // Found through its parent, since the script records only the shell's pid.
    if (record.ppid == shell && !record.listeners.empty()) listenerRecord = &record;
  }
  ASSERT_NE(listenerRecord, nullptr) << "no listener under the shell";
  const std::int32_t listenerPid = listenerRecord->pid;
  ASSERT_TRUE(snapshot.find(shell));
  EXPECT_EQ(snapshot.find(shell)->ppid, ::getpid());
  ProcessRecord& self = snapshot.processes.at(::getpid());
  // Under its real name the test would be an ordinary parent and the server would count as
  // running. Named like this, with pid 1 as parent, it meets the rule for a user's service
  // manager.
  self.name = "systemd";
  self.ppid = 1;

  RulePack pack;
  pack.defaults.devServerProcesses = {"lanternwick-listener-helper"};
  PortAnalyzer analyzer(pack, {}, "/nonexistent", nullptr);
  // Gives an empty value if the listener isn't in the list, which equals neither status expected
  // below.
  auto statusOf = [&](const ProcessSnapshot& reading) {
    for (const DevServer& server : analyzer.analyze(reading)) {
      if (server.process.pid == listenerPid) return std::optional(server.status);
    }
    return std::optional<DevServer::Status>();
  };
  EXPECT_EQ(statusOf(snapshot), DevServer::Status::detached);
  // The shell is what carries the chain: as a shell running a script it
  // would still be the listener's terminal.
  snapshot.processes.at(shell).arguments = {"sh", "serve.sh"};
  EXPECT_EQ(statusOf(snapshot), DevServer::Status::running);

  ::close(input[1]);  // the listener ends once its input closes, and then the shell
  // The input has to be closed before this wait, or the listener would run on and the wait would
  // not return. The shell can be waited for at all only because it was handed to this process.
  int status = 0;
  if (::waitpid(shell, &status, 0) != shell) ::kill(listenerPid, SIGKILL);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// An agent's command "nohup server &" built for real: a process named like an
// agent leads its own session and runs a shell that starts the listener in the
// background and exits. The listener is handed to this test (the subreaper,
// standing in for the user's service manager) but stays in the agent's session.
TEST(PortAnalyzerProcessTree, AServerInARunningAgentsSessionIsNotLeftBehind) {
  TemporaryFolder folder;
  const std::string agent = folder / "claude";
  // The kernel names a script's process after the script file, so this one is called claude
  // although a shell runs it. The inner shell exits right after starting the listener, which
  // leaves the listener without its parent but in the same session. The last command blocks on the
  // pipe and keeps the agent alive until the test closes its end.
  std::ofstream(agent) << "#!/bin/sh\n"
                          "exec 3<&0\n"
                          "sh -c 'nohup \"$0\" > \"$1\" 2>/dev/null <&3 &' \"$@\"\n"
                          "read line\n";
  ::chmod(agent.c_str(), 0755);
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Makes the agent the leader of a new session whose number is its own pid; the search below
  // finds the listener by that number.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> arguments = {agent, LW_LISTENER_HELPER, folder / "ports"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t agentPid = -1;
  ASSERT_EQ(::posix_spawn(&agentPid, argv[0], &actions, &attributes, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[0]);

  ProcessSnapshot snapshot;
  const ProcessRecord* listenerRecord = nullptr;
  // Up to 500 tries of 10 ms. The search ends with the first match, because the pointer leads into
  // the snapshot and another reading would replace what it points to.
  for (int attempt = 0; attempt < 500 && !listenerRecord; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (readFile(folder / "ports").value_or("").find('\n') == std::string::npos) continue;
    snapshot = LinuxProcessTable().snapshot({});
    for (const auto& [pid, record] : snapshot.processes) {
      // The listener's parent is this process only once the shell between them has gone. A
      // snapshot taken sooner doesn't match, and the loop reads again.
      if (record.sessionID == agentPid && !record.listeners.empty() && record.ppid == ::getpid()) {
        listenerRecord = &record;
      }
    }
  }
  ASSERT_NE(listenerRecord, nullptr) << "no listener in the agent's session";
  const std::int32_t listenerPid = listenerRecord->pid;
  ProcessRecord& self = snapshot.processes.at(::getpid());
  // With the test posing as the service manager the listener looks handed over, so only the agent
  // in its session keeps it from being detached.
  self.name = "systemd";
  self.ppid = 1;

  RulePack pack;
  pack.defaults.devServerProcesses = {"lanternwick-listener-helper"};
  ToolSpec claude;
  claude.id = "claude-code";
  claude.name = "Claude Code";
  claude.process = ProcessMatchSpec{};
  // Matches by name alone. The snapshot was taken without asking for variables and the agent is no
  // ancestor of the listener, so the session is the one link left.
  claude.process->names = std::vector<std::string>{"claude"};
  pack.tools = {claude};
  PortAnalyzer analyzer(pack, {}, "/nonexistent", nullptr);
  std::optional<DevServer> found;
  for (const DevServer& server : analyzer.analyze(snapshot)) {
    if (server.process.pid == listenerPid) found = server;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(toText(found->status), toText(DevServer::Status::running));
  // The pid is that of the session's leader, and the link says that it is still alive.
  EXPECT_EQ(found->agent, (AgentLink{"claude-code", "Claude Code", agentPid, true}));

  ::close(input[1]);  // the listener and the agent end once their input closes
  ::waitpid(agentPid, nullptr, 0);
  // Both waits rely on the input being closed first. The listener can be reaped here because it
  // was handed to this process, and it is killed only if that wait fails.
  int status = 0;
  if (::waitpid(listenerPid, &status, 0) != listenerPid) ::kill(listenerPid, SIGKILL);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace lanternwick
