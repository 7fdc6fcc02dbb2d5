// A full process-table snapshot, with listening sockets joined to their
// processes, beside asking `ss -ltnp` the same question as an outside command.
// The benchmark process itself listens on 127.0.0.1, ::1 and a dual-stack
// socket so that the join has work to do.

#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/System/PortAnalyzer.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/System/SocketDiagnostics.hpp"
#include "LanternwickKit/Tests/Helpers/ListeningSocket.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Measures several ways to learn which processes listen on which ports: the full snapshot, the
// snapshot plus analysis, the two socket sources alone, a single process record, and the ss
// command. The benchmarks that look for listeners first call listenOnce, so there is something to
// find. Loops that keep a count overwrite it in each round, so the counters describe the last
// round and not a sum. POSIX leaves it to the program to declare environ, which is passed on when
// ss is spawned.
extern char** environ;

namespace lanternwick {
namespace {

// The library may call a benchmark function several times while it settles on an iteration count.
// The static makes the listenOn calls happen once per process, however many benchmarks run.
void listenOnce() {
  static const bool listening = [] {
    listenOn(AF_INET, "127.0.0.1", false);
    listenOn(AF_INET6, "::1", true);
    listenOn(AF_INET6, "::", false);
    return true;
  }();
  benchmark::DoNotOptimize(listening);
}

const std::set<std::string> environmentNames = {"CLAUDECODE", "CLAUDE_PID", "CODEX_SANDBOX", "PORT"};

void BM_SnapshotWithListeners(benchmark::State& state) {
  listenOnce();
  LinuxProcessTable table;
  std::size_t processes = 0, listening = 0;
  for (auto _ : state) {
    ProcessSnapshot snapshot = table.snapshot(environmentNames);
    processes = snapshot.processes.size();
    listening = 0;
    // Counts processes that have at least one listener, not sockets: a process with three
    // listeners adds one.
    for (const auto& [pid, record] : snapshot.processes) listening += record.listeners.empty() ? 0 : 1;
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["processes"] = static_cast<double>(processes);
  state.counters["listening"] = static_cast<double>(listening);
}
BENCHMARK(BM_SnapshotWithListeners)->Unit(benchmark::kMillisecond);

void BM_SnapshotAndAnalysis(benchmark::State& state) {
  listenOnce();
  LinuxProcessTable table;
  RulePack pack;
  pack.defaults.devServerProcesses = {"node", "vite", "python", "ruby", "bun", "deno"};
  pack.defaults.protectedProcesses = {"postgres"};
  // The lookup passed in returns an empty result for any path, so no project search is included in
  // the timing.
  PortAnalyzer analyzer(pack, {5432}, "/root", [](const std::string&) { return std::optional<ProjectRef>(); });
  // Taken before the loop so that the first analysis, like the later ones, has an earlier snapshot
  // to compare with.
  ProcessSnapshot previous = table.snapshot(environmentNames);
  for (auto _ : state) {
    ProcessSnapshot snapshot = table.snapshot(environmentNames);
    std::vector<DevServer> servers = analyzer.analyze(snapshot, &previous);
    benchmark::DoNotOptimize(servers);
    // This must follow the analysis, which reads both snapshots. Moving avoids timing a copy of
    // the whole table.
    previous = std::move(snapshot);
  }
}
BENCHMARK(BM_SnapshotAndAnalysis)->Unit(benchmark::kMillisecond);

// The two sources of listening sockets: /proc/net walks the whole connection
// table, netlink only the listening sockets.
void BM_ListeningSocketsNetlink(benchmark::State& state) {
  listenOnce();
  for (auto _ : state) benchmark::DoNotOptimize(listeningSocketsFromNetlink());
}
BENCHMARK(BM_ListeningSocketsNetlink)->Unit(benchmark::kMicrosecond);

void BM_ListeningSocketsProcNet(benchmark::State& state) {
  listenOnce();
  for (auto _ : state) {
    std::vector<ListeningSocket> sockets;
    // Both files are reopened in each round, because the kernel produces their content when they
    // are read. A file that cannot be opened, such as tcp6 without IPv6, yields empty text.
    for (const auto& [path, ipv6] : {std::pair{"/proc/net/tcp", false}, std::pair{"/proc/net/tcp6", true}}) {
      std::ifstream file(path);
      std::stringstream text;
      text << file.rdbuf();
      for (ListeningSocket& socket : parseProcNetTCP(text.str(), ipv6)) sockets.push_back(std::move(socket));
    }
    benchmark::DoNotOptimize(sockets);
  }
}
BENCHMARK(BM_ListeningSocketsProcNet)->Unit(benchmark::kMicrosecond);

void BM_SingleRecord(benchmark::State& state) {
  LinuxProcessTable table;
  const std::int32_t pid = getpid();
  for (auto _ : state) benchmark::DoNotOptimize(table.record(pid));
}
BENCHMARK(BM_SingleRecord)->Unit(benchmark::kMicrosecond);

// Returns the first candidate that may be executed, or an empty string, which callers take as the
// sign to skip.
std::string ssPath() {
  for (const char* candidate : {"/usr/bin/ss", "/bin/ss", "/usr/sbin/ss", "/sbin/ss"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

// The bare cost of the outside command: spawn, read its output, reap.
void BM_SsCommandSpawned(benchmark::State& state) {
  listenOnce();
  const std::string ss = ssPath();
  if (ss.empty()) {
    state.SkipWithError("ss is not installed");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    int output[2];
    // Close-on-exec keeps both original pipe ends out of the child. The copy that dup2 makes on
    // standard output does not inherit the flag, so that one stays open for ss.
    if (pipe2(output, O_CLOEXEC) != 0) break;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>("ss"), const_cast<char*>("-ltnp"), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, ss.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end before reading. While it is open, read would never
    // report the end of the output and the loop below would hang.
    close(output[1]);
    char buffer[8192];
    bytes = 0;
    // Draining the pipe comes before waitpid, since a child blocked on a full pipe would never
    // exit.
    for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;) bytes += static_cast<std::size_t>(count);
    close(output[0]);
    // Without reaping, each round would leave a zombie in the process table.
    waitpid(pid, nullptr, 0);
  }
  state.counters["outputBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SsCommandSpawned)->Unit(benchmark::kMillisecond);

// The same through the system's own runner, as a service would run it.
void BM_SsCommandThroughRunner(benchmark::State& state) {
  listenOnce();
  const std::string ss = ssPath();
  if (ss.empty()) {
    state.SkipWithError("ss is not installed");
    return;
  }
  for (auto _ : state) {
    // Unlike argv above, this list holds only the arguments, without the program's name in front.
    auto output = ProcessRunner::run(ss, {"-ltnp"}, std::nullopt, std::nullopt, 5);
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_SsCommandThroughRunner)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lanternwick
