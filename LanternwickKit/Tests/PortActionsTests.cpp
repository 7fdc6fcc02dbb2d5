/*
 * Runs PortActions::stop against a fake table and signaller, where each case chooses the errors
 * and endings, and against real children read through LinuxProcessTable. In the fake half the
 * signaller and the stop share one set of records: a signal that should end the process erases its
 * record, and that missing record is the only trace of the ending. In the real half small owner
 * classes hold the children, the pipe and the port, and clean up in their destructors, so an
 * ASSERT that leaves a test early still runs the cleanup. Where a stop is given a log, the log is
 * read back and compared with the returned outcome.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/System/PortActions.hpp"
#include "LanternwickKit/System/PortAnalyzer.hpp"
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace lanternwick {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// StopOutcome and not in the unnamed one below. With it a failed comparison prints the outcome's
// log text.
void PrintTo(const StopOutcome& outcome, std::ostream* out) { *out << outcome.logText(); }

namespace {

// The start time is half of a process's identity here. Cases shift it: one second either way makes
// the same pid another process, half a second still counts as the same one.
const Date started = Date(std::chrono::seconds(1'800'000'000));
const std::uint32_t me = static_cast<std::uint32_t>(::getuid());

// Signals go nowhere; each one is noted, and the table's record disappears
// when the process is meant to end on it.
class FakeSignaller final : public ProcessSignaller {
 public:
  explicit FakeSignaller(FakeProcessTable& table) : table_(table) {}

  // Errno values that pin and send give back, 0 for success. A pinError means no Pinned object
  // exists, so nothing can be sent after it.
  int pinError = 0;
  int termError = 0;
  int killError = 0;
  bool endsOnTerm = false;
  bool endsOnKill = false;
  // Mutable because pin is const and Pinned keeps a const reference to its owner, yet both have to
  // note what they were asked.
  mutable int pins = 0;
  mutable std::vector<int> sent;

  std::expected<std::unique_ptr<PinnedProcess>, int> pin(std::int32_t pid) const override {
    ++pins;
    if (pinError != 0) return std::unexpected(pinError);
    return std::make_unique<Pinned>(*this, pid);
  }

 private:
  class Pinned final : public PinnedProcess {
   public:
    Pinned(const FakeSignaller& owner, std::int32_t pid) : owner_(owner), pid_(pid) {}
    // The signal is noted before its result is chosen, so a SIGTERM that fails with ESRCH still
    // appears in sent. A signal other than SIGTERM takes the SIGKILL settings.
    int send(int signal) override {
      owner_.sent.push_back(signal);
      int error = signal == SIGTERM ? owner_.termError : owner_.killError;
      bool ends = signal == SIGTERM ? owner_.endsOnTerm : owner_.endsOnKill;
      // Only a signal that was delivered can end the process. The table can be changed through the
      // const owner because table_ is a reference, and constness doesn't reach through it.
      if (error == 0 && ends)
        std::erase_if(owner_.table_.records, [&](const ProcessRecord& r) { return r.pid == pid_; });
      return error;
    }
    // Returns at once without saying whether the process ended, so a stop can learn that only from
    // the table.
    void waitForEnd(std::chrono::milliseconds) override {}

   private:
    const FakeSignaller& owner_;
    std::int32_t pid_;
  };

  FakeProcessTable& table_;
};

ProcessRecord record(std::int32_t pid, Date start = started, std::uint32_t uid = me) {
  ProcessRecord process;
  process.pid = pid;
  process.ppid = 1;
  process.uid = uid;
  process.name = "node";
  process.startTime = start;
  process.cwd = "/home/dev/app/web";
  return process;
}

DevServer server(ProcessRecord process, DevServer::Status status = DevServer::Status::running) {
  DevServer result;
  result.process = std::move(process);
  result.ports = {3000, 3001};
  result.command = "vite";
  result.project = ProjectRef{"/home/dev/app", "app", std::nullopt};
  result.status = status;
  return result;
}

// Each case pairs the server as a scan saw it with the table as it is when the stop runs. The
// pinned flag tells at which point the stop settles: a protected server, pid 0, pid 1 and the app
// itself are turned down before any pin, while a missing record, a reused pid or another user's
// process is found only after pinning.
TEST(PortActionsTests, RefusalsAndGoneProcessesSendNoSignalAndEachAttemptLogsOneLine) {
  struct Case {
    const char* name;
    DevServer server;
    std::vector<ProcessRecord> table;
    StopOutcome expected;
    bool pinned;
  };
  // The test's own pid appears twice: with protected status the answer is the protected-list text,
  // so that check has to come before the one for the app itself.
  const std::int32_t own = ::getpid();
  const Case cases[] = {
      {"protected, even when it is the app",
       server(record(own), DevServer::Status::protected_),
       {record(own)},
       StopOutcome::refused("This process is on the protected list."),
       false},
      {"pid 0", server(record(0)), {record(0)}, StopOutcome::refused("Lanternwick won't stop this process."), false},
      {"pid 1", server(record(1)), {record(1)}, StopOutcome::refused("Lanternwick won't stop this process."), false},
      {"the app itself",
       server(record(own)),
       {record(own)},
       StopOutcome::refused("Lanternwick won't stop this process."),
       false},
      {"ended before the stop", server(record(4242)), {}, StopOutcome::alreadyGone(), true},
      {"pid reused a second later",
       server(record(4242)),
       {record(4242, started + std::chrono::seconds(1))},
       StopOutcome::alreadyGone(),
       true},
      {"pid reused a second earlier",
       server(record(4242)),
       {record(4242, started - std::chrono::seconds(1))},
       StopOutcome::alreadyGone(),
       true},
      {"another user's",
       server(record(4242, started, me + 1)),
       {record(4242, started, me + 1)},
       StopOutcome::refused("This process belongs to another user."),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    FakeProcessTable table(c.table, me);
    FakeSignaller signaller(table);
    auto log = std::make_shared<ActionLog>(folder / "state/actions.jsonl");
    PortActions actions(table, {.log = log, .gracePeriod = 0.2}, signaller);
    EXPECT_EQ(actions.stop(c.server), c.expected);
    EXPECT_TRUE(signaller.sent.empty());
    EXPECT_EQ(signaller.pins, c.pinned ? 1 : 0);
    std::vector<ActionLog::Entry> entries = log->read();
    // Fatal, unlike the checks around it, because the lines below index the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].action, "stop-server");
    EXPECT_EQ(entries[0].target, "vite on port 3000, 3001");
    // The detail is the project's folder, although the process's own working folder is the deeper
    // /home/dev/app/web.
    EXPECT_EQ(entries[0].detail, "/home/dev/app");
    EXPECT_EQ(entries[0].outcome, c.expected.logText());
  }
}

// Follows a stop from pin to SIGTERM to SIGKILL with a failure possible at each step. For a
// process that ignores SIGTERM, the first signal leaves the record in place, the second erases it,
// and the outcome is stopped(true) with both signals noted in that order.
TEST(PortActionsTests, SignalsThroughThePinnedProcess) {
  struct Case {
    const char* name;
    Date tableStart;
    int pinError, termError, killError;
    bool endsOnTerm, endsOnKill;
    StopOutcome expected;
    std::vector<int> sent;
  };
  // ESRCH means something different at each step. At the pin or at SIGTERM the process was gone
  // before the stop did anything, hence alreadyGone; at SIGKILL it ended after SIGTERM had been
  // delivered, hence stopped(false), though SIGKILL was tried.
  const Case cases[] = {
      {"ends on SIGTERM; start time read half a second off",
       started + std::chrono::milliseconds(500),
       0,
       0,
       0,
       true,
       false,
       StopOutcome::stopped(false),
       {SIGTERM}},
      {"ignores SIGTERM, ends on SIGKILL",
       started,
       0,
       0,
       0,
       false,
       true,
       StopOutcome::stopped(true),
       {SIGTERM, SIGKILL}},
      {"outlives SIGKILL",
       started,
       0,
       0,
       0,
       false,
       false,
       StopOutcome::failed("The process is still running after SIGKILL."),
       {SIGTERM, SIGKILL}},
      {"gone when pinned", started, ESRCH, 0, 0, false, false, StopOutcome::alreadyGone(), {}},
      {"gone before SIGTERM", started, 0, ESRCH, 0, false, false, StopOutcome::alreadyGone(), {SIGTERM}},
      {"SIGTERM not permitted",
       started,
       0,
       EPERM,
       0,
       false,
       false,
       StopOutcome::failed("Operation not permitted"),
       {SIGTERM}},
      {"gone before SIGKILL", started, 0, 0, ESRCH, false, false, StopOutcome::stopped(false), {SIGTERM, SIGKILL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    FakeProcessTable table({record(4242, c.tableStart)}, me);
    FakeSignaller signaller(table);
    signaller.pinError = c.pinError;
    signaller.termError = c.termError;
    signaller.killError = c.killError;
    signaller.endsOnTerm = c.endsOnTerm;
    signaller.endsOnKill = c.endsOnKill;
    DevServer target = server(record(4242));
    target.project.reset();
    auto log = std::make_shared<ActionLog>(folder / "actions.jsonl");
    // With no grace period the cases that go on to SIGKILL do so without a real wait.
    PortActions actions(table, {.log = log, .gracePeriod = 0.0}, signaller);
    EXPECT_EQ(actions.stop(target), c.expected);
    EXPECT_EQ(signaller.sent, c.sent);
    std::vector<ActionLog::Entry> entries = log->read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].detail, "/home/dev/app/web");  // the working folder, without a project
    EXPECT_EQ(entries[0].outcome, c.expected.logText());
  }
}

// The log stores an outcome as this text, so a change here changes what is written to the file. A
// message is put in double quotes, with a backslash before each quote or backslash inside it.
TEST(PortActionsTests, OutcomesHaveTheirLogTextForms) {
  struct Case {
    StopOutcome outcome;
    std::string text;
  };
  const Case cases[] = {
      {StopOutcome::stopped(false), "stopped(forced: false)"},
      {StopOutcome::stopped(true), "stopped(forced: true)"},
      {StopOutcome{StopOutcome::Kind::stopped, false, "Stopped, but port 8016 is listening again (node, pid 4242)."},
       "stopped(forced: false, \"Stopped, but port 8016 is listening again (node, pid 4242).\")"},
      {StopOutcome::alreadyGone(), "alreadyGone"},
      {StopOutcome::refused("This process belongs to another user."),
       "refused(\"This process belongs to another user.\")"},
      {StopOutcome::failed("a \"quoted\" \\ path"), "failed(\"a \\\"quoted\\\" \\\\ path\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.outcome.logText(), c.text);
}

// Children of this test, killed and reaped at the end whatever happened.
class Children {
 public:
  Children() = default;
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  ~Children() {
    for (pid_t pid : pids_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Takes the arguments by value because argv points into these strings and needs them writable
  // until the spawn returns. The first one must be a full path, as posix_spawn doesn't search
  // PATH.
  pid_t start(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    pids_.push_back(pid);
    return pid;
  }

  // The signal that ended the child, 0 for an exit; reaps it.
  int endingSignal(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A reaped pid can be given to a new process, so it has to leave the list before the
    // destructor signals what is still there.
    std::erase(pids_, pid);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  std::vector<pid_t> pids_;
};

// A TCP port this test holds for its whole length: bound on every address,
// IPv4 and IPv6, and never listened on, so nothing else (a developer's own
// server on 4000, another test run) can listen there meanwhile, and a stop
// that watches it for a restart sees only what the test started.
class HeldPort {
 public:
  HeldPort() {
    socket_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0) {
      // With this option off, the one IPv6 socket takes the port for IPv4 too.
      const int both = 0;
      ::setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both);
      // The port stays zero, which lets the kernel choose a free one; getsockname then tells
      // which.
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_any;
      if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        number_ = ntohs(address.sin6_port);
        return;
      }
      ::close(socket_);
    }
    // A machine without IPv6.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    // If either call fails the number stays 0, and the tests check for that before they start a
    // child.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      number_ = ntohs(address.sin_port);
    }
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  ~HeldPort() {
    if (socket_ >= 0) ::close(socket_);
  }

  std::int64_t number() const { return number_; }

 private:
  int socket_ = -1;
  std::int64_t number_ = 0;
};

// The child as the scan would have listed it on `port`, once its program is
// `name`.
DevServer scanned(const ProcessTable& table, pid_t pid, const std::string& name, std::int64_t port) {
  std::optional<ProcessRecord> process;
  // Up to 200 tries of 10 ms, about two seconds. A child that is still a shell has another name
  // until its exec, and by the time it is called sleep its trap is in place; a SIGTERM sent
  // earlier would end it gently and spoil the forced case.
  for (int attempt = 0; attempt < 200; ++attempt) {
    process = table.record(pid);
    if (process && process->name == name) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(process && process->name == name);
  DevServer result;
  if (process) result.process = *process;
  // The child doesn't listen on this port; HeldPort has it, and the row only claims it.
  result.ports = {port};
  result.command = name;
  return result;
}

TEST(PortActionsTests, StopsRealChildrenGentlyOrByForce) {
  TemporaryFolder folder;
  LinuxProcessTable table;
  auto log = std::make_shared<ActionLog>(folder / "actions.jsonl");
  PortActions actions(table, {.log = log, .gracePeriod = 0.5});
  Children children;
  const HeldPort port;
  ASSERT_GT(port.number(), 0);

  pid_t gentle = children.start({"/bin/sleep", "60"});
  // The ended child stays a zombie until endingSignal reaps it on the next line, so the stop has
  // to count a zombie as ended to return this.
  EXPECT_EQ(actions.stop(scanned(table, gentle, "sleep", port.number())), StopOutcome::stopped(false));
  EXPECT_EQ(children.endingSignal(gentle), SIGTERM);

  // SIGTERM ignored before the exec, so sleep ignores it too.
  pid_t stubborn = children.start({"/bin/sh", "-c", "trap '' TERM; exec sleep 60"});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(actions.stop(scanned(table, stubborn, "sleep", port.number())), StopOutcome::stopped(true));
  // The whole grace period of 0.5 seconds has to pass before SIGKILL.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(children.endingSignal(stubborn), SIGKILL);

  std::vector<ActionLog::Entry> entries = log->read();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].outcome, "stopped(forced: false)");
  EXPECT_EQ(entries[1].outcome, "stopped(forced: true)");
  EXPECT_EQ(entries[1].target, "sleep on port " + std::to_string(port.number()));
  EXPECT_EQ(modeOf(folder / "actions.jsonl"), 0600u);
}

TEST(PortActionsTests, ParallelStopsEachWriteOneWholeLine) {
  TemporaryFolder folder;
  LinuxProcessTable table;
  auto log = std::make_shared<ActionLog>(folder / "state/actions.jsonl");
  PortActions actions(table, {.log = log, .gracePeriod = 2.0});
  Children children;
  const HeldPort port;
  ASSERT_GT(port.number(), 0);
  std::vector<DevServer> servers;
  for (int index = 0; index < 8; ++index) {
    pid_t pid = children.start({"/bin/sleep", "60"});
    servers.push_back(scanned(table, pid, "sleep", port.number()));
    servers.back().command = std::string(4000, 'a' + index);  // long lines, to show any interleaving
  }
  // Sized before the threads start, so each one writes an element of its own and nothing moves
  // under them.
  std::vector<StopOutcome> outcomes(servers.size());
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < servers.size(); ++index) {
    threads.emplace_back([&, index] { outcomes[index] = actions.stop(servers[index]); });
  }
  for (std::thread& thread : threads) thread.join();

  for (const StopOutcome& outcome : outcomes) EXPECT_EQ(outcome, StopOutcome::stopped(false));
  std::string text = readFile(log->path()).value_or("");
  // Eight newlines, eight readable entries and eight unbroken targets together show that no line
  // was cut by another.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  std::vector<ActionLog::Entry> entries = log->read();
  ASSERT_EQ(entries.size(), 8u);
  std::vector<std::string> targets;
  for (const ActionLog::Entry& entry : entries) targets.push_back(entry.target);
  // The threads finish in no fixed order; sorted, the targets run from the a's to the h's.
  std::sort(targets.begin(), targets.end());
  for (std::size_t index = 0; index < targets.size(); ++index) {
    EXPECT_EQ(targets[index],
              std::string(4000, static_cast<char>('a' + index)) + " on port " + std::to_string(port.number()));
  }
}

// A process group of this test's, fed through a pipe, ended and reaped at the
// end whatever happened; a child that leaves its parent is handed to the test.
class ListenerGroup {
 public:
  // Becoming the subreaper has to come before the spawn: a grandchild whose parent ends is then
  // handed to this process, where the destructor's waitpid can reap it.
  explicit ListenerGroup(std::vector<std::string> arguments) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int input[2];
    // Close-on-exec keeps both pipe ends out of the child except for the copy made on its standard
    // input. If the child inherited the write end, its input would never close.
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Without a group number this makes the child leader of a new group whose number is its own
    // pid, so the destructor's kill(-pid) misses the test itself.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    input_ = input[1];
  }
  ListenerGroup(const ListenerGroup&) = delete;
  ListenerGroup& operator=(const ListenerGroup&) = delete;
  ~ListenerGroup() {
    ::close(input_);
    if (pid > 0) ::kill(-pid, SIGKILL);
    // Waits for every child of the test process, not just this group, until none is left.
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // The processes of the current user listening on `port`, once `count` of
  // them do (0: at once).
  std::vector<ProcessRecord> listenersOn(std::int64_t port, std::size_t count) const {
    std::vector<ProcessRecord> found;
    for (int attempt = 0; attempt < 500 && found.size() < count; ++attempt) {
      // Each reading starts afresh; otherwise a listener seen twice would count as two.
      found.clear();
      for (const auto& [processID, record] : LinuxProcessTable().snapshot({}).processes) {
        for (const Listener& listener : record.listeners) {
          if (listener.port == port) found.push_back(record);
        }
      }
      if (found.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return found;
  }

  pid_t pid = -1;

 private:
  int input_ = -1;
};

// The port is released before the return because the listener has to bind it itself, where
// HeldPort keeps its own.
std::int64_t freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// uvicorn --reload as a parent and its forked worker on one socket: the worker
// outlives a parent that ends on SIGTERM, so only stopping both frees the port.
TEST(PortActionsTests, StopsTheProcessesSharingTheServersSocket) {
  TemporaryFolder folder;
  LinuxProcessTable table;
  PortActions actions(table, {.gracePeriod = 0.5});
  const std::int64_t port = freePort();
  ListenerGroup group({LW_LISTENER_HELPER, "--port", std::to_string(port), "--worker"});
  std::vector<ProcessRecord> holders = group.listenersOn(port, 2);
  ASSERT_EQ(holders.size(), 2u);

  const RulePack pack;
  PortAnalyzer analyzer(pack, {}, "/nonexistent", nullptr);
  std::vector<DevServer> servers;
  for (DevServer& server : analyzer.analyze(table.snapshot({}))) {
    // The machine may run other servers, so only the row with exactly this port counts.
    if (server.ports == std::vector<std::int64_t>{port}) servers.push_back(std::move(server));
  }
  ASSERT_EQ(servers.size(), 1u);
  // The parent has to be the row and the worker its sharer; the stop below gets both from this one
  // DevServer.
  EXPECT_EQ(servers[0].process.pid, group.pid);
  ASSERT_EQ(servers[0].sharers.size(), 1u);
  EXPECT_NE(servers[0].sharers[0].pid, group.pid);

  EXPECT_EQ(actions.stop(servers[0]), StopOutcome::stopped(false));
  EXPECT_TRUE(group.listenersOn(port, 0).empty());
}

// A restart loop starts the server again on its port as soon as it ends.
TEST(PortActionsTests, SaysWhenThePortIsListeningAgainAfterAStop) {
  TemporaryFolder folder;
  LinuxProcessTable table;
  // The loop's restart takes well under a second on an idle machine; the
  // window is wider so that a loaded one still shows it, and costs nothing
  // once the port is seen.
  PortActions actions(table, {.gracePeriod = 0.5, .relistenWindow = 10.0});
  const std::int64_t port = freePort();
  // The words after the -c script become its $0 and $1, here the helper's path and the port. The
  // stop is given the listener's pid, not the shell's, so the loop lives on and starts the next
  // one.
  ListenerGroup group({"/bin/sh", "-c", "while :; do \"$0\" --port \"$1\" > /dev/null; done", LW_LISTENER_HELPER,
                       std::to_string(port)});
  std::vector<ProcessRecord> first = group.listenersOn(port, 1);
  ASSERT_EQ(first.size(), 1u);
  DevServer server;
  server.process = first[0];
  server.ports = {port};
  server.command = "listener";

  const StopOutcome outcome = actions.stop(server);
  std::vector<ProcessRecord> again = group.listenersOn(port, 1);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0].pid, first[0].pid);
  // The old process did end without force, so the kind stays stopped; the message names the new
  // holder of the port.
  EXPECT_EQ(outcome, (StopOutcome{StopOutcome::Kind::stopped, false,
                                  "Stopped, but port " + std::to_string(port) + " is listening again (" +
                                      again[0].name + ", pid " + std::to_string(again[0].pid) + ")."}));
}

}  // namespace
}  // namespace lanternwick
