#include "LanternwickKit/System/ProcessRunner.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace lanternwick {

namespace {

using Clock = std::chrono::steady_clock;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Both ends are close-on-exec, so a child started by another thread at the
// same moment never inherits a write end (which would hold this run's end of
// file back until that other child ends). Both ends are kept above 2 so that
// the child's dup2 onto 0, 1 and 2 never meets one of them.
bool makePipe(Descriptor& readEnd, Descriptor& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd < 3) {
      int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      fd = moved;
    }
  }
  readEnd = Descriptor(fds[0]);
  writeEnd = Descriptor(fds[1]);
  return readEnd.valid() && writeEnd.valid();
}

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The child's termination status once it has ended, without reaping it: the
// process stays a zombie, which keeps its process id (and so its process
// group id) from being handed to another process while the group may still
// be signalled.
std::optional<int32_t> endedStatus(pid_t pid) {
  siginfo_t info = {};
  int result;
  do {
    result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result != 0 && errno == EINTR);
  // Gone without a trace: something in the app set SIGCHLD to be ignored, so
  // the system reaped the child itself. It has ended; its status is unknown.
  if (result != 0 && errno == ECHILD) return -1;
  if (result != 0 || info.si_pid == 0) return std::nullopt;
  // The exit code of a normal exit, the signal number of a signalled child.
  return static_cast<int32_t>(info.si_status);
}

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// True when a process other than `leader` still belongs to the process group.
bool groupHasOtherMembers(pid_t group, pid_t leader) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;  // can't tell: assume the worst
  bool found = false;
  while (struct dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid == leader) continue;
    std::string statPath = std::string("/proc/") + entry->d_name + "/stat";
    Descriptor fd(::open(statPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) continue;
    char buffer[512];
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer - 1);
    if (count <= 0) continue;
    std::string_view stat(buffer, static_cast<std::size_t>(count));
    // "pid (command) state ppid pgrp ..."; the command may hold spaces and ')'.
    std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) continue;
    std::string fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0, processGroup = 0;
    if (std::sscanf(fields.c_str(), " %c %ld %ld", &state, &parent, &processGroup) == 3 && processGroup == group &&
        state != 'Z') {  // a zombie is dead already; init reaps it
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

// After a timed-out run: the group had its SIGTERM; whatever of it is still
// alive a few seconds later is killed, and the child is reaped. The child is
// reaped only after the group is signalled, so the group id cannot have been
// reused by then.
void finishTimedOutGroup(pid_t pid) {
  auto finish = [pid] {
    std::this_thread::sleep_for(std::chrono::duration<double>(ProcessRunner::killGraceSeconds));
    ::kill(-pid, SIGKILL);
    reap(pid);
  };
  try {
    std::thread(finish).detach();
  } catch (const std::system_error&) {
    ::kill(-pid, SIGKILL);
    reap(pid);
  }
}

struct Stream {
  Descriptor fd;
  std::string bytes;
  bool open() const { return fd.valid(); }
};

// One read per wake-up, so a child that writes without pause can't keep the
// run from seeing its deadline.
void readOnce(Stream& stream) {
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(stream.fd.get(), buffer, sizeof buffer);
    if (count > 0) {
      stream.bytes.append(buffer, static_cast<std::size_t>(count));
      return;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    stream.fd.reset();  // end of file, or an error that no later read would mend
    return;
  }
}

struct Run {
  pid_t pid = 0;
  Descriptor pidfd;  // readable once the child has ended (absent on old kernels)
  Stream out;
  Stream err;
  std::optional<int32_t> status;

  void noteEnd() {
    if (!status) status = endedStatus(pid);
  }

  // Reads both streams and watches the child until `done` holds or the
  // deadline passes; true when `done` held.
  template <typename Done>
  bool pumpUntil(Clock::time_point deadline, Done done) {
    for (;;) {
      noteEnd();
      if (done()) return true;
      auto now = Clock::now();
      if (now >= deadline) return false;

      pollfd fds[3];
      nfds_t count = 0;
      int outSlot = -1, errSlot = -1;
      if (!status && pidfd.valid()) fds[count++] = {pidfd.get(), POLLIN, 0};
      if (out.open()) {
        outSlot = static_cast<int>(count);
        fds[count++] = {out.fd.get(), POLLIN, 0};
      }
      if (err.open()) {
        errSlot = static_cast<int>(count);
        fds[count++] = {err.fd.get(), POLLIN, 0};
      }
      auto wait = deadline - now;
      // Without a pidfd the child's end is noticed by looking again shortly.
      if (!status && !pidfd.valid()) wait = std::min<Clock::duration>(wait, std::chrono::milliseconds(10));
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
      auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds);
      timespec timeout = {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
      int ready = ::ppoll(fds, count, &timeout, nullptr);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (outSlot >= 0 && fds[outSlot].revents != 0) readOnce(out);
      if (errSlot >= 0 && fds[errSlot].revents != 0) readOnce(err);
    }
  }
};

Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

bool prepare(SpawnSetup& setup, int outWrite, int errWrite, const std::optional<std::string>& workingFolder) {
  auto* actions = setup.actions();
  if (::posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0) != 0) return false;
  if (::posix_spawn_file_actions_adddup2(actions, outWrite, 1) != 0) return false;
  if (::posix_spawn_file_actions_adddup2(actions, errWrite, 2) != 0) return false;
  if (workingFolder && ::posix_spawn_file_actions_addchdir_np(actions, workingFolder->c_str()) != 0) return false;
  // Descriptors that other parts of the app opened without close-on-exec
  // must not leak into the child either.
  if (::posix_spawn_file_actions_addclosefrom_np(actions, 3) != 0) return false;

  auto* attributes = setup.attributes();
  sigset_t all;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  // A group of its own, so a time-out can end the child and whatever it
  // started; the app ignores SIGPIPE, and a child must not inherit that.
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  return ::posix_spawnattr_setflags(attributes, flags) == 0 && ::posix_spawnattr_setpgroup(attributes, 0) == 0 &&
         ::posix_spawnattr_setsigdefault(attributes, &all) == 0 && ::posix_spawnattr_setsigmask(attributes, &none) == 0;
}

}  // namespace

std::optional<ProcessRunner::Output> ProcessRunner::run(const std::string& executable,
                                                        const std::vector<std::string>& arguments,
                                                        const std::optional<std::string>& workingFolder,
                                                        const std::optional<Environment>& environment,
                                                        double timeLimit) {
  // A NUL byte would silently cut a text short on its way to the child: the
  // child would run with something other than what was asked.
  if (executable.empty() || holdsNul(executable)) return std::nullopt;
  if (std::ranges::any_of(arguments, holdsNul)) return std::nullopt;
  if (workingFolder && holdsNul(*workingFolder)) return std::nullopt;

  std::vector<std::string> variables;
  if (environment) {
    for (const auto& [name, value] : *environment) {
      if (name.empty() || holdsNul(name) || name.find('=') != std::string::npos || holdsNul(value)) {
        return std::nullopt;
      }
      variables.push_back(name + "=" + value);
    }
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  Run run;
  Descriptor outWrite, errWrite;
  if (!makePipe(run.out.fd, outWrite) || !makePipe(run.err.fd, errWrite)) return std::nullopt;

  SpawnSetup setup;
  if (!prepare(setup, outWrite.get(), errWrite.get(), workingFolder)) return std::nullopt;

  pid_t pid = 0;
  if (::posix_spawn(&pid, executable.c_str(), setup.actions(), setup.attributes(), argv.data(),
                    environment ? envp.data() : environ) != 0) {
    return std::nullopt;
  }
  run.pid = pid;
  outWrite.reset();
  errWrite.reset();
  for (Stream* stream : {&run.out, &run.err}) {
    int flags = ::fcntl(stream->fd.get(), F_GETFL);
    ::fcntl(stream->fd.get(), F_SETFL, flags | O_NONBLOCK);
  }
#ifdef SYS_pidfd_open
  run.pidfd = Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif

  if (!(timeLimit > 0)) timeLimit = 0;
  timeLimit = std::min(timeLimit, 1e8);

  Output output;
  auto childEnded = [&run] { return run.status.has_value(); };
  if (!run.pumpUntil(after(timeLimit), childEnded)) {
    output.timedOut = true;
    ::kill(-pid, SIGTERM);
    run.pumpUntil(after(1.0), childEnded);
  }
  // Let the streams drain what the child wrote before it ended; a grandchild
  // that keeps a pipe open only costs these waits.
  run.pumpUntil(after(1.0), [&run] { return !run.out.open(); });
  run.pumpUntil(after(0.2), [&run] { return !run.err.open(); });
  run.out.fd.reset();
  run.err.fd.reset();
  run.noteEnd();

  output.status = run.status.value_or(-1);
  output.stdout = repairedUTF8(run.out.bytes);
  output.stderr = repairedUTF8(run.err.bytes);

  if (!output.timedOut) {
    reap(pid);
  } else if (run.status && !groupHasOtherMembers(pid, pid)) {
    reap(pid);
  } else {
    finishTimedOutGroup(pid);
  }
  return output;
}

ProcessRunner::Environment ProcessRunner::currentEnvironment() {
  Environment variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return variables;
}

}  // namespace lanternwick
