#include "LanternwickKit/System/PortActions.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace lanternwick {

void PrintTo(const StopOutcome& outcome, std::ostream* out) { *out << outcome.logText(); }

namespace {

const ProcessTime started = ProcessTime(std::chrono::seconds(1'800'000'000));
const std::uint32_t me = static_cast<std::uint32_t>(::getuid());

// Signals go nowhere; each one is noted, and the table's record disappears
// when the process is meant to end on it.
class FakeSignaller final : public ProcessSignaller {
 public:
  explicit FakeSignaller(FakeProcessTable& table) : table_(table) {}

  int pinError = 0;
  int termError = 0;
  int killError = 0;
  bool endsOnTerm = false;
  bool endsOnKill = false;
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
    int send(int signal) override {
      owner_.sent.push_back(signal);
      int error = signal == SIGTERM ? owner_.termError : owner_.killError;
      bool ends = signal == SIGTERM ? owner_.endsOnTerm : owner_.endsOnKill;
      if (error == 0 && ends) std::erase_if(owner_.table_.records, [&](const ProcessRecord& r) { return r.pid == pid_; });
      return error;
    }
    void waitForEnd(std::chrono::milliseconds) override {}

   private:
    const FakeSignaller& owner_;
    std::int32_t pid_;
  };

  FakeProcessTable& table_;
};

ProcessRecord record(std::int32_t pid, ProcessTime start = started, std::uint32_t uid = me) {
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

TEST(PortActionsTests, RefusalsAndGoneProcessesSendNoSignalAndEachAttemptLogsOneLine) {
  struct Case {
    const char* name;
    DevServer server;
    std::vector<ProcessRecord> table;
    StopOutcome expected;
    bool pinned;
  };
  const std::int32_t own = ::getpid();
  const Case cases[] = {
      {"protected, even when it is the app", server(record(own), DevServer::Status::protected_), {record(own)},
       StopOutcome::refused("This process is on the protected list."), false},
      {"pid 0", server(record(0)), {record(0)}, StopOutcome::refused("Lanternwick won't stop this process."), false},
      {"pid 1", server(record(1)), {record(1)}, StopOutcome::refused("Lanternwick won't stop this process."), false},
      {"the app itself", server(record(own)), {record(own)},
       StopOutcome::refused("Lanternwick won't stop this process."), false},
      {"ended before the stop", server(record(4242)), {}, StopOutcome::alreadyGone(), true},
      {"pid reused a second later", server(record(4242)), {record(4242, started + std::chrono::seconds(1))},
       StopOutcome::alreadyGone(), true},
      {"pid reused a second earlier", server(record(4242)), {record(4242, started - std::chrono::seconds(1))},
       StopOutcome::alreadyGone(), true},
      {"another user's", server(record(4242, started, me + 1)), {record(4242, started, me + 1)},
       StopOutcome::refused("This process belongs to another user."), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    FakeProcessTable table(c.table, me);
    FakeSignaller signaller(table);
    auto log = std::make_shared<ActionLog>(folder / "state/actions.jsonl");
    PortActions actions(table, log, 0.2, signaller);
    EXPECT_EQ(actions.stop(c.server), c.expected);
    EXPECT_TRUE(signaller.sent.empty());
    EXPECT_EQ(signaller.pins, c.pinned ? 1 : 0);
    std::vector<ActionLog::Entry> entries = log->read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].action, "stop-server");
    EXPECT_EQ(entries[0].target, "vite on port 3000, 3001");
    EXPECT_EQ(entries[0].detail, "/home/dev/app");
    EXPECT_EQ(entries[0].outcome, c.expected.logText());
  }
}

TEST(PortActionsTests, SignalsThroughThePinnedProcess) {
  struct Case {
    const char* name;
    ProcessTime tableStart;
    int pinError, termError, killError;
    bool endsOnTerm, endsOnKill;
    StopOutcome expected;
    std::vector<int> sent;
  };
  const Case cases[] = {
      {"ends on SIGTERM; start time read half a second off", started + std::chrono::milliseconds(500), 0, 0, 0, true,
       false, StopOutcome::stopped(false), {SIGTERM}},
      {"ignores SIGTERM, ends on SIGKILL", started, 0, 0, 0, false, true, StopOutcome::stopped(true),
       {SIGTERM, SIGKILL}},
      {"outlives SIGKILL", started, 0, 0, 0, false, false,
       StopOutcome::failed("The process is still running after SIGKILL."), {SIGTERM, SIGKILL}},
      {"gone when pinned", started, ESRCH, 0, 0, false, false, StopOutcome::alreadyGone(), {}},
      {"gone before SIGTERM", started, 0, ESRCH, 0, false, false, StopOutcome::alreadyGone(), {SIGTERM}},
      {"SIGTERM not permitted", started, 0, EPERM, 0, false, false, StopOutcome::failed("Operation not permitted"),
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
    PortActions actions(table, log, 0.0, signaller);
    EXPECT_EQ(actions.stop(target), c.expected);
    EXPECT_EQ(signaller.sent, c.sent);
    std::vector<ActionLog::Entry> entries = log->read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].detail, "/home/dev/app/web");  // the working folder, without a project
    EXPECT_EQ(entries[0].outcome, c.expected.logText());
  }
}

TEST(PortActionsTests, OutcomesHaveTheirLogTextForms) {
  struct Case {
    StopOutcome outcome;
    std::string text;
  };
  const Case cases[] = {
      {StopOutcome::stopped(false), "stopped(forced: false)"},
      {StopOutcome::stopped(true), "stopped(forced: true)"},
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
    std::erase(pids_, pid);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  std::vector<pid_t> pids_;
};

// The child as the scan would have listed it, once its program is `name`.
DevServer scanned(const ProcessTable& table, pid_t pid, const std::string& name) {
  std::optional<ProcessRecord> process;
  for (int attempt = 0; attempt < 200; ++attempt) {
    process = table.record(pid);
    if (process && process->name == name) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(process && process->name == name);
  DevServer result;
  if (process) result.process = *process;
  result.ports = {4000};
  result.command = name;
  return result;
}

TEST(PortActionsTests, StopsRealChildrenGentlyOrByForce) {
  TemporaryFolder folder;
  LinuxProcessTable table;
  auto log = std::make_shared<ActionLog>(folder / "actions.jsonl");
  PortActions actions(table, log, 0.5);
  Children children;

  pid_t gentle = children.start({"/bin/sleep", "60"});
  EXPECT_EQ(actions.stop(scanned(table, gentle, "sleep")), StopOutcome::stopped(false));
  EXPECT_EQ(children.endingSignal(gentle), SIGTERM);

  // SIGTERM ignored before the exec, so sleep ignores it too.
  pid_t stubborn = children.start({"/bin/sh", "-c", "trap '' TERM; exec sleep 60"});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(actions.stop(scanned(table, stubborn, "sleep")), StopOutcome::stopped(true));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(children.endingSignal(stubborn), SIGKILL);

  std::vector<ActionLog::Entry> entries = log->read();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].outcome, "stopped(forced: false)");
  EXPECT_EQ(entries[1].outcome, "stopped(forced: true)");
  EXPECT_EQ(entries[1].target, "sleep on port 4000");
  EXPECT_EQ(modeOf(folder / "actions.jsonl"), 0600u);
}

TEST(PortActionsTests, ParallelStopsEachWriteOneWholeLine) {
  TemporaryFolder folder;
  LinuxProcessTable table;
  auto log = std::make_shared<ActionLog>(folder / "state/actions.jsonl");
  PortActions actions(table, log, 2.0);
  Children children;
  std::vector<DevServer> servers;
  for (int index = 0; index < 8; ++index) {
    pid_t pid = children.start({"/bin/sleep", "60"});
    servers.push_back(scanned(table, pid, "sleep"));
    servers.back().command = std::string(4000, 'a' + index);  // long lines, to show any interleaving
  }
  std::vector<StopOutcome> outcomes(servers.size());
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < servers.size(); ++index) {
    threads.emplace_back([&, index] { outcomes[index] = actions.stop(servers[index]); });
  }
  for (std::thread& thread : threads) thread.join();

  for (const StopOutcome& outcome : outcomes) EXPECT_EQ(outcome, StopOutcome::stopped(false));
  std::string text = readFile(log->path()).value_or("");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  std::vector<ActionLog::Entry> entries = log->read();
  ASSERT_EQ(entries.size(), 8u);
  std::vector<std::string> targets;
  for (const ActionLog::Entry& entry : entries) targets.push_back(entry.target);
  std::sort(targets.begin(), targets.end());
  for (std::size_t index = 0; index < targets.size(); ++index) {
    EXPECT_EQ(targets[index], std::string(4000, static_cast<char>('a' + index)) + " on port 4000");
  }
}

}  // namespace
}  // namespace lanternwick
