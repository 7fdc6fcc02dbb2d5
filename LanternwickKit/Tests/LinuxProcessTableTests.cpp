#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/System/ProcFiles.hpp"
#include "LanternwickKit/System/SocketDiagnostics.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

const std::string helperPath = LW_LISTENER_HELPER;

// The helper started with pipes on its standard input and output; closing the
// input ends it, and the destructor reaps it.
class HelperProcess {
 public:
  HelperProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                const std::string& folder) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, helperPath.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
  }

  ~HelperProcess() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // The line the helper writes once it listens; empty when none came in time.
  std::string firstLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd poller{output_, POLLIN, 0};
      if (poll(&poller, 1, 200) <= 0) continue;
      char buffer[256];
      ssize_t count = read(output_, buffer, sizeof buffer);
      if (count <= 0) break;
      line.append(buffer, static_cast<std::size_t>(count));
    }
    return line.substr(0, line.find('\n'));
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

std::vector<Listener> sorted(std::vector<Listener> listeners) {
  std::sort(listeners.begin(), listeners.end(), [](const Listener& a, const Listener& b) {
    return std::tie(a.port, a.address) < std::tie(b.port, b.address);
  });
  return listeners;
}

std::optional<char> processState(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << file.rdbuf();
  std::optional<ProcStat> stat = parseProcStat(text.str());
  if (!stat) return std::nullopt;
  return stat->state;
}

TEST(LinuxProcessTable, FindsARealListenerWithItsDetails) {
  TemporaryFolder folder;
  const std::vector<std::string> arguments = {helperPath, "--serve", "", "last argument"};
  HelperProcess helper(arguments, {"LW_ASKED=yes", "LW_OTHER=no", "LW_EQUALS=a=b", "LW_ASKED=later"}, folder.path());
  ASSERT_GT(helper.pid(), 0);
  std::istringstream line(helper.firstLine());
  int loopback4 = 0, loopback6 = 0, dualStack = 0;
  ASSERT_TRUE(line >> loopback4 >> loopback6 >> dualStack) << "the helper did not report its ports";

  LinuxProcessTable table;
  ProcessSnapshot snapshot = table.snapshot({"LW_ASKED", "LW_EQUALS", "LW_MISSING"});
  EXPECT_EQ(snapshot.currentUID, static_cast<std::uint32_t>(getuid()));
  ASSERT_TRUE(snapshot.processes.contains(helper.pid()));
  const ProcessRecord& record = snapshot.processes.at(helper.pid());

  EXPECT_EQ(sorted(record.listeners), sorted({{loopback4, "127.0.0.1"}, {loopback6, "::1"}, {dualStack, "*"}}));
  EXPECT_EQ(record.arguments, arguments);
  EXPECT_EQ(record.environment, (std::map<std::string, std::string>{{"LW_ASKED", "later"}, {"LW_EQUALS", "a=b"}}));
  EXPECT_EQ(record.cwd, folder.path());
  EXPECT_EQ(record.executablePath, fs::canonical(helperPath).string());
  // The kernel keeps 15 bytes of the name; the executable gives it back whole.
  EXPECT_EQ(record.name, "lanternwick-listener-helper");
  EXPECT_EQ(record.ppid, getpid());
  EXPECT_EQ(record.uid, static_cast<std::uint32_t>(getuid()));
  EXPECT_TRUE(record.cpuTimeNanos.has_value());
  ASSERT_TRUE(record.residentBytes.has_value());
  EXPECT_GT(*record.residentBytes, 0u);
  // A child starts in its parent's control group.
  std::ifstream cgroup("/proc/self/cgroup");
  std::stringstream ownGroup;
  ownGroup << cgroup.rdbuf();
  EXPECT_EQ(record.serviceUnit, parseUserServiceUnit(ownGroup.str()));

  // The process above a listener lends its path and arguments to the agent search.
  const ProcessRecord& parent = snapshot.processes.at(getpid());
  EXPECT_EQ(parent.executablePath, fs::canonical("/proc/self/exe").string());
  EXPECT_FALSE(parent.arguments.empty());
  EXPECT_TRUE(parent.environment.empty());
  EXPECT_FALSE(parent.cwd.has_value());

  EXPECT_TRUE(table.workingFolders().contains(folder.path()));
  std::vector<std::string> commandLine = {fs::canonical(helperPath).string()};
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  std::vector<std::vector<std::string>> commandLines = table.commandLines();
  EXPECT_NE(std::find(commandLines.begin(), commandLines.end(), commandLine), commandLines.end());
  EXPECT_TRUE(isPathInUse(fs::canonical(helperPath).parent_path().string(), commandLines));
}

TEST(LinuxProcessTable, NetlinkAndProcNetReportTheSameListeners) {
  HelperProcess helper({helperPath}, {}, "");
  std::istringstream line(helper.firstLine());
  std::set<std::int64_t> ports;
  for (int port; line >> port;) ports.insert(port);
  ASSERT_EQ(ports.size(), 3u);

  // Other test programs run their own helpers at the same time, and one of them
  // may hold the same port numbers on another address, so the sockets are told
  // apart by the inodes of this helper's own descriptors.
  std::set<std::uint64_t> inodes;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(helper.pid()) + "/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (error) continue;
    if (std::optional<std::uint64_t> inode = parseSocketInode(target.string())) inodes.insert(*inode);
  }
  auto helpersOnly = [&](std::vector<ListeningSocket> sockets) {
    std::erase_if(sockets, [&](const ListeningSocket& socket) {
      return !ports.contains(socket.listener.port) || !inodes.contains(socket.inode);
    });
    std::sort(sockets.begin(), sockets.end(),
              [](const ListeningSocket& a, const ListeningSocket& b) { return a.inode < b.inode; });
    // /proc/net/tcp6 is read in pieces, and while other programs open and close
    // sockets the kernel may list a row twice; the table de-duplicates too.
    sockets.erase(std::unique(sockets.begin(), sockets.end()), sockets.end());
    return sockets;
  };
  std::optional<std::vector<ListeningSocket>> fromNetlink = listeningSocketsFromNetlink();
  if (!fromNetlink) GTEST_SKIP() << "no socket-diagnostics netlink here";
  std::vector<ListeningSocket> fromProc;
  for (const auto& [path, ipv6] : {std::pair{"/proc/net/tcp", false}, std::pair{"/proc/net/tcp6", true}}) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    for (const ListeningSocket& socket : parseProcNetTCP(text.str(), ipv6)) fromProc.push_back(socket);
  }
  EXPECT_EQ(helpersOnly(*fromNetlink).size(), 3u);
  EXPECT_EQ(helpersOnly(*fromNetlink), helpersOnly(fromProc));
}

TEST(LinuxProcessTable, GivesAProcessTheSameStartTimeInEveryReading) {
  TemporaryFolder folder;
  HelperProcess helper({helperPath}, {}, folder.path());
  ASSERT_FALSE(helper.firstLine().empty());

  LinuxProcessTable table;
  ProcessSnapshot first = table.snapshot({});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ProcessSnapshot second = table.snapshot({});
  std::optional<ProcessRecord> single = table.record(helper.pid());
  ASSERT_TRUE(first.processes.contains(helper.pid()) && second.processes.contains(helper.pid()) && single);

  const Date started = first.processes.at(helper.pid()).startTime;
  EXPECT_EQ(second.processes.at(helper.pid()).startTime, started);
  EXPECT_EQ(single->startTime, started);
  const auto age = std::chrono::system_clock::now() - started;
  EXPECT_GT(age, std::chrono::seconds(-2));
  EXPECT_LT(age, std::chrono::seconds(60));
  EXPECT_LE(first.takenAt, second.takenAt);

  // A single record carries the basic fields only.
  EXPECT_EQ(single->name, "lanternwick-listener-helper");
  EXPECT_FALSE(single->executablePath || single->cwd || single->cpuTimeNanos || single->residentBytes);
  EXPECT_TRUE(single->arguments.empty() && single->listeners.empty() && single->environment.empty());
}

TEST(LinuxProcessTable, GivesNoRecordForAnExitedChildNotYetReaped) {
  HelperProcess helper({helperPath, "--exit-now"}, {}, "");
  ASSERT_GT(helper.pid(), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (processState(helper.pid()) != 'Z' && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(processState(helper.pid()), 'Z');

  LinuxProcessTable table;
  EXPECT_FALSE(table.snapshot({}).processes.contains(helper.pid()));
  EXPECT_EQ(table.record(helper.pid()), std::nullopt);
}

// A process that is not dumpable has its /proc files handed to root; its
// record must still carry its effective user. Run as root, the child also
// takes a real and an effective user of its own that differ.
TEST(LinuxProcessTable, KeepsTheEffectiveUserOfAProcessThatIsNotDumpable) {
  const bool root = getuid() == 0;
  const std::uint32_t expectedUID = root ? 65533 : static_cast<std::uint32_t>(getuid());
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && setresuid(65534, 65533, 65534) != 0) _exit(1);
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) _exit(1);
    const char byte = 'x';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    while (true) pause();
  }
  close(ready[1]);
  char byte = 0;
  const bool started = read(ready[0], &byte, 1) == 1;
  close(ready[0]);

  LinuxProcessTable table;
  ProcessSnapshot snapshot = table.snapshot({});
  std::optional<ProcessRecord> single = table.record(child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(started) << "the child did not drop its dumpable flag";
  ASSERT_TRUE(snapshot.processes.contains(child));
  EXPECT_EQ(snapshot.processes.at(child).uid, expectedUID);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->uid, expectedUID);
}

TEST(LinuxProcessTable, ListsProcessIdsAscendingAndReadsOnlyBasicsOfOthers) {
  std::vector<std::int32_t> pids = LinuxProcessTable::allPIDs();
  EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
  EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());

  LinuxProcessTable table;
  EXPECT_EQ(table.record(0), std::nullopt);
  EXPECT_EQ(table.record(-5), std::nullopt);

  // A thread's id is no process of its own.
  std::atomic<bool> stop = false;
  std::atomic<std::int32_t> liveThreadID = 0;
  std::thread sleeper([&] {
    liveThreadID = static_cast<std::int32_t>(gettid());
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (liveThreadID == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(fs::exists("/proc/" + std::to_string(liveThreadID.load()) + "/stat"));
  EXPECT_EQ(table.record(liveThreadID), std::nullopt);
  EXPECT_TRUE(table.record(getpid()).has_value());
  EXPECT_FALSE(table.snapshot({}).processes.contains(liveThreadID));
  stop = true;
  sleeper.join();
  ProcessSnapshot snapshot = table.snapshot({"PATH"});
  for (const auto& [pid, record] : snapshot.processes) {
    if (record.uid == snapshot.currentUID) continue;
    SCOPED_TRACE(pid);
    EXPECT_TRUE(record.listeners.empty());
    EXPECT_TRUE(record.environment.empty());
    EXPECT_FALSE(record.cwd.has_value());
  }
}

}  // namespace
}  // namespace lanternwick

namespace lanternwick {
namespace {

// A forked child that waits for one byte, then changes what /proc says of its
// program in one of three ways, then waits to be killed.
enum class ProgramChange { argumentsInPlace, renamed, executed };

class ChangingChild {
 public:
  explicit ChangingChild(ProgramChange change) : change_(change) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(pipeEnds[1]);
      char byte = 0;
      if (read(pipeEnds[0], &byte, 1) != 1) _exit(1);
      // program_invocation_name is argv[0]'s own memory: writing it changes
      // the process's cmdline and nothing else.
      program_invocation_name[0] = 'Z';
      if (change == ProgramChange::renamed) prctl(PR_SET_NAME, "lw-renamed", 0, 0, 0);
      if (change == ProgramChange::executed) {
        char* const arguments[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
        execv("/bin/sleep", arguments);
      }
      while (true) pause();
    }
    close(pipeEnds[0]);
    trigger_ = pipeEnds[1];
  }
  ChangingChild(const ChangingChild&) = delete;
  ChangingChild& operator=(const ChangingChild&) = delete;
  ~ChangingChild() {
    if (trigger_ >= 0) close(trigger_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // Makes the change and waits until /proc shows all of it: the arguments
  // are rewritten before the rename or the exec, so a new first letter alone
  // may be read while the name is still the old one or, inside the exec,
  // with the new name but no arguments yet.
  bool change() {
    if (write(trigger_, "x", 1) != 1) return false;
    const std::string folder = "/proc/" + std::to_string(pid_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string name;
      std::getline(std::ifstream(folder + "/comm"), name);
      std::ifstream cmdline(folder + "/cmdline");
      const char first = static_cast<char>(cmdline.get());
      switch (change_) {
        case ProgramChange::argumentsInPlace:
          if (first == 'Z') return true;
          break;
        case ProgramChange::renamed:
          if (first == 'Z' && name == "lw-renamed") return true;
          break;
        case ProgramChange::executed:
          if (first == 's' && name == "sleep") return true;
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  ProgramChange change_;
  pid_t pid_ = -1;
  int trigger_ = -1;
};

std::vector<std::string> sessionArguments(const LinuxProcessTable& table, pid_t pid) {
  ProcessSnapshot snapshot = table.sessionSnapshot();
  auto found = snapshot.processes.find(pid);
  return found == snapshot.processes.end() ? std::vector<std::string>{} : found->second.arguments;
}

// A process's program is read again at once when it runs another one or
// renames itself; arguments rewritten in place show within the reuses.
TEST(LinuxProcessTable, SessionSnapshotsReadAProgramAgainWhenItChanges) {
  struct Case {
    const char* name;
    ProgramChange change;
    bool seenAtOnce;
  };
  const Case cases[] = {
      {"arguments rewritten in place", ProgramChange::argumentsInPlace, false},
      {"renamed with prctl", ProgramChange::renamed, true},
      {"another program executed", ProgramChange::executed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinuxProcessTable table;
    ChangingChild child(c.change);
    ASSERT_GT(child.pid(), 0);
    const std::vector<std::string> before = sessionArguments(table, child.pid());
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before.front().front(), 'Z');
    ASSERT_TRUE(child.change());
    const std::vector<std::string> next = sessionArguments(table, child.pid());
    ASSERT_FALSE(next.empty());
    if (c.seenAtOnce) {
      EXPECT_NE(next, before);
      continue;
    }
    EXPECT_EQ(next, before) << "read again though nothing told it had changed";
    std::vector<std::string> later = next;
    for (int pass = 0; pass < LinuxProcessTable::programReuses && later == before; ++pass) {
      later = sessionArguments(table, child.pid());
    }
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later.front().front(), 'Z');
  }
}

}  // namespace
}  // namespace lanternwick

namespace lanternwick {
namespace {

std::map<std::int32_t, std::vector<Listener>> listenersOf(const ProcessSnapshot& snapshot,
                                                          const std::vector<std::int32_t>& pids) {
  std::map<std::int32_t, std::vector<Listener>> found;
  for (std::int32_t pid : pids) {
    auto record = snapshot.processes.find(pid);
    found[pid] = record == snapshot.processes.end() ? std::vector<Listener>{} : sorted(record->second.listeners);
  }
  return found;
}

// A table that walks only the processes that may have changed finds what a
// fresh table's whole walk finds, step by step: a forked worker inherits the
// socket (same sockets, a new process), the parent lets it go, a second
// socket opens, and a socket handed to a running process over a unix socket
// shows by the next whole walk.
TEST(LinuxProcessTable, ListenerWalksOfOnlyWhatMayHaveChangedFindWhatAWholeWalkFinds) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);

  // A child that existed before any of it and later receives a socket.
  const pid_t receiver = fork();
  if (receiver == 0) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(pair[1], &message, 0) != 1) _exit(1);
    while (true) pause();
  }
  ASSERT_GT(receiver, 0);
  std::vector<pid_t> children = {receiver};
  int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 4), 0);
  auto endChildren = [&] {
    for (pid_t child : children) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  };

  LinuxProcessTable warm;
  std::vector<std::int32_t> pids = {getpid(), receiver};
  auto agree = [&](const char* step) {
    SCOPED_TRACE(step);
    const auto walked = listenersOf(warm.snapshot({}), pids);
    EXPECT_EQ(walked, listenersOf(LinuxProcessTable().snapshot({}), pids));
    return walked;
  };
  EXPECT_FALSE(agree("the parent listens").at(getpid()).empty());

  const pid_t worker = fork();
  if (worker == 0) {
    while (true) pause();
  }
  children.push_back(worker);
  pids.push_back(worker);
  EXPECT_FALSE(agree("a forked worker holds it too").at(worker).empty());
  close(listening);
  EXPECT_TRUE(agree("the parent let it go").at(getpid()).empty());

  int second = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(bind(second, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(second, 4), 0);
  EXPECT_FALSE(agree("a second socket").at(getpid()).empty());

  // Handed over: the same sockets and no new process, so only a whole walk sees it.
  char byte = 'x';
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &second, sizeof(int));
  ASSERT_EQ(sendmsg(pair[0], &message, 0), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (LinuxProcessTable().snapshot({}).processes.at(receiver).listeners.empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool seen = false;
  for (int pass = 0; pass < LinuxProcessTable::fullListenerWalkEvery && !seen; ++pass) {
    seen = !listenersOf(warm.snapshot({}), pids).at(receiver).empty();
  }
  EXPECT_TRUE(seen) << "a whole walk didn't come within " << LinuxProcessTable::fullListenerWalkEvery << " snapshots";
  close(second);
  close(pair[0]);
  close(pair[1]);
  endChildren();
}

}  // namespace
}  // namespace lanternwick
