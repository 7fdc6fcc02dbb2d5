#include "LanternwickKit/System/ChildProcess.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/FileDescriptor.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace lanternwick {

namespace {

using Clock = ChildProcess::Clock;

ProcessError processError(ProcessError::Kind kind, std::string_view executable, std::string_view reason) {
  std::string program = executable.empty() ? "a program" : std::string(executable);
  return ProcessError{kind, "Could not run " + program + ": " + std::string(reason) + "."};
}

// Both ends are close-on-exec, so a child started by another thread at the
// same moment never inherits one (an inherited write end would hold this
// child's end of file back until that other child ends). Both are kept above
// 2 so that the child's dup2 onto 0, 1 and 2 never meets one of them.
bool makePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd < 3) {
      int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      fd = moved;
    }
  }
  readEnd = FileDescriptor(fds[0]);
  writeEnd = FileDescriptor(fds[1]);
  return readEnd.valid() && writeEnd.valid();
}

void makeNonBlocking(const FileDescriptor& fd) {
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
}

// The child's termination status once it has ended, without reaping it: the
// process stays a zombie, which keeps its process id (and so its process
// group id) from being handed to another process while the group may still
// be signalled.
std::optional<std::int32_t> endedStatus(pid_t pid) {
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
  return static_cast<std::int32_t>(info.si_status);
}

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// True when a live process other than `leader` still belongs to the group.
bool groupHasOtherMembers(pid_t group, pid_t leader) {
  Handle<DIR, ::closedir> proc(::opendir("/proc"));
  if (!proc) return true;  // can't tell: assume the worst
  while (struct dirent* entry = ::readdir(proc.get())) {
    std::string_view name = entry->d_name;
    pid_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid == leader) continue;
    auto file = openAt(::dirfd(proc.get()), std::string(name) + "/stat", O_RDONLY);
    if (!file) continue;
    char buffer[512];
    auto count = readSome(file->get(), std::span(buffer, sizeof buffer - 1));
    if (!count || *count == 0) continue;
    std::string_view stat(buffer, *count);
    // "pid (command) state ppid pgrp ..."; the command may hold spaces and ')'.
    std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) continue;
    std::string fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0, processGroup = 0;
    if (std::sscanf(fields.c_str(), " %c %ld %ld", &state, &parent, &processGroup) == 3 && processGroup == group &&
        state != 'Z') {  // a zombie is dead already; init reaps it
      return true;
    }
  }
  return false;
}

// Children let go of before they could be reaped. One kept task ends and
// reaps them all, so that letting go of many children holds one thread, not
// one each; it ends when none is left.
class Reaper {
 public:
  using Clock = std::chrono::steady_clock;

  static Reaper& shared() {
    // Never destroyed: the task may still run while the program exits.
    static Reaper* const reaper = new Reaper;
    return *reaper;
  }

  // Reaps `pid` once it has ended. With `killAt`, the child is left alone
  // until then (its group id stays taken until it is reaped), and then what
  // is left of its group is killed.
  void add(pid_t pid, std::optional<Clock::time_point> killAt) {
    Waiting waiting{pid, killAt, FileDescriptor(-1)};
#ifdef SYS_pidfd_open
    waiting.pidfd = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    bool start = false;
    {
      std::lock_guard guard(lock_);
      waiting_.push_back(std::move(waiting));
      start = !running_;
      running_ = true;
    }
    if (wake_.valid()) {
      const std::uint64_t one = 1;
      (void)!::write(wake_.get(), &one, sizeof one);
    }
    if (start) KeptThreads::shared().run([this] { serve(); });
  }

 private:
  struct Waiting {
    pid_t pid;
    std::optional<Clock::time_point> killAt;
    FileDescriptor pidfd;  // readable once the child has ended; none on old kernels
  };

  // Without a descriptor to wait on, a child is looked at this often.
  static constexpr int lookInterval = 10;  // milliseconds

  Reaper() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

  void serve() {
    for (;;) {
      std::vector<pollfd> watch;
      if (wake_.valid()) watch.push_back({wake_.get(), POLLIN, 0});
      int timeout = wake_.valid() ? -1 : lookInterval;
      auto waitAtMost = [&timeout](int milliseconds) {
        timeout = timeout < 0 ? milliseconds : std::min(timeout, milliseconds);
      };
      {
        std::lock_guard guard(lock_);
        const Clock::time_point now = Clock::now();
        for (auto waiting = waiting_.begin(); waiting != waiting_.end();) {
          if (waiting->killAt && now < *waiting->killAt) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*waiting->killAt - now);
            waitAtMost(static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
            ++waiting;
            continue;
          }
          if (waiting->killAt) {
            ::kill(-waiting->pid, SIGKILL);
            waiting->killAt.reset();
          }
          const pid_t reaped = ::waitpid(waiting->pid, nullptr, WNOHANG);
          if (reaped == waiting->pid || (reaped < 0 && errno != EINTR)) {
            waiting = waiting_.erase(waiting);
            continue;
          }
          if (waiting->pidfd.valid()) {
            watch.push_back({waiting->pidfd.get(), POLLIN, 0});
          } else {
            waitAtMost(lookInterval);
          }
          ++waiting;
        }
        if (waiting_.empty()) {
          running_ = false;
          return;
        }
      }
      (void)::poll(watch.data(), watch.size(), timeout);
      if (wake_.valid()) {
        std::uint64_t count = 0;
        (void)!::read(wake_.get(), &count, sizeof count);
      }
    }
  }

  std::mutex lock_;
  std::list<Waiting> waiting_;
  bool running_ = false;  // a task serves the list
  FileDescriptor wake_;   // written when a child is added
};

// Kills what is left of a group that was told to stop once its grace period
// is over, then reaps the child, without the owner waiting.
void finishLater(pid_t pid) {
  Reaper::shared().add(pid, Reaper::Clock::now() + std::chrono::duration_cast<Reaper::Clock::duration>(
                                                       std::chrono::duration<double>(ChildProcess::killGraceSeconds)));
}

// The keeper: what runs in the children of the fork below. A fork of a
// threaded program may only make system calls until it execs (another
// thread may have held a lock of the allocator at the fork), so nothing here
// allocates, and everything it needs is made before the fork.
namespace keeper {

struct Plan {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* workingFolder = nullptr;  // null: the app's
  int input = -1;                       // the program's standard input, or -1 for /dev/null
  int output = -1;
  int error = -1;
  int control = -1;  // read by the keeper: its end (the app let go, or ended) means end everything
  int report = -1;   // written by the keeper: the program's pid, then its status
  int launch = -1;   // close-on-exec: holds an errno when the program could not be started
};

void writeNumber(int fd, int32_t number) {
  while (::write(fd, &number, sizeof number) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void fail(int fd) {
  writeNumber(fd, errno);
  ::_exit(127);
}

double now() {
  timespec time{};
  ::clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// Closes every descriptor from 3 up but those in `keep`.
void closeAllBut(std::initializer_list<int> keep) {
  int kept[8];
  std::size_t count = 0;
  for (int fd : keep) {
    if (fd >= 3 && count < std::size(kept)) kept[count++] = fd;
  }
  // At most eight, sorted in place (std::sort's unrolled insertion step
  // reads as past the end of so short an array to g++'s bounds warning).
  for (std::size_t index = 1; index < count; ++index)
    for (std::size_t at = index; at > 0 && kept[at - 1] > kept[at]; --at) std::swap(kept[at - 1], kept[at]);
  unsigned int from = 3;
  for (std::size_t index = 0; index <= count; ++index) {
    unsigned int to = index < count ? static_cast<unsigned int>(kept[index]) : ~0U;
    if (to > from) ::syscall(SYS_close_range, from, to - 1, 0);
    if (index < count) from = static_cast<unsigned int>(kept[index]) + 1;
  }
}

// Calls `visit(pid, state)` for every process whose parent is `parent`, read
// from /proc without allocating.
template <typename Visit>
void forEachChildOf(pid_t parent, Visit visit) {
  int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  alignas(dirent64) char entries[8192];
  for (;;) {
    ssize_t count = ::getdents64(proc, entries, sizeof entries);
    if (count <= 0) break;
    for (ssize_t offset = 0; offset < count;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
      offset += entry->d_reclen;
      std::string_view name = entry->d_name;
      pid_t pid = 0;
      auto [end, problem] = std::from_chars(name.data(), name.data() + name.size(), pid);
      if (problem != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
      char path[32];
      std::size_t length = name.size();
      if (length + 6 > sizeof path) continue;
      std::memcpy(path, name.data(), length);
      std::memcpy(path + length, "/stat", 6);
      int file = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
      if (file < 0) continue;
      char stat[512];
      ssize_t read = ::read(file, stat, sizeof stat);
      ::close(file);
      if (read <= 0) continue;
      // "pid (command) state ppid ..."; the command may hold spaces and ')'.
      std::string_view text(stat, static_cast<std::size_t>(read));
      std::size_t close = text.rfind(')');
      if (close == std::string_view::npos || close + 4 >= text.size()) continue;
      char state = text[close + 2];
      std::string_view rest = text.substr(close + 4);
      pid_t parentOf = 0;
      std::from_chars(rest.data(), rest.data() + rest.size(), parentOf);
      if (parentOf == parent) visit(pid, state);
    }
  }
  ::close(proc);
}

[[noreturn]] void runProgram(const Plan& plan) {
  // A group of its own, so that it and whatever it starts can be ended together.
  ::setpgid(0, 0);
  if (plan.input >= 0) {
    if (::dup2(plan.input, 0) < 0) fail(plan.launch);
  } else {
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, 0) < 0) fail(plan.launch);
  }
  if (::dup2(plan.output, 1) < 0 || ::dup2(plan.error, 2) < 0) fail(plan.launch);
  if (plan.workingFolder != nullptr && ::chdir(plan.workingFolder) != 0) fail(plan.launch);
  closeAllBut({plan.launch});
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.path, plan.argv, plan.envp);
  fail(plan.launch);
}

[[noreturn]] void run(const Plan& plan) {
  // The app's handlers are no code to run here; every signal is taken from
  // the signal descriptor or not at all (SIGKILL aside).
  sigset_t all;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  ::sigemptyset(&standard.sa_mask);
  for (int number = 1; number < NSIG; ++number) {
    if (number != SIGKILL && number != SIGSTOP) ::sigaction(number, &standard, nullptr);
  }
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) fail(plan.launch);
  // Descriptors of the app, another keeper's control pipe among them, are
  // not this process's to hold.
  closeAllBut({plan.input, plan.output, plan.error, plan.control, plan.report, plan.launch});
  sigset_t watched;
  ::sigemptyset(&watched);
  for (int number : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) ::sigaddset(&watched, number);
  int signals = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) fail(plan.launch);

  pid_t program = ::_Fork();
  if (program < 0) fail(plan.launch);
  if (program == 0) runProgram(plan);
  ::setpgid(program, program);
  for (int fd : {plan.launch, plan.input, plan.output, plan.error}) {
    if (fd >= 0) ::close(fd);
  }
  writeNumber(plan.report, static_cast<int32_t>(program));

  const pid_t self = ::getpid();
  bool programEnded = false;
  double endingSince = -1;
  bool killing = false;
  for (;;) {
    if (!programEnded) {
      // Seen without reaping: the program's zombie keeps its group id taken
      // while the group may still be signalled.
      siginfo_t info = {};
      if (::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) {
        programEnded = true;
        writeNumber(plan.report, info.si_status);
      }
    }
    bool anyLive = false;
    forEachChildOf(self, [&](pid_t child, char state) {
      if (state == 'Z') {
        if (child != program) ::waitpid(child, nullptr, WNOHANG);
        return;
      }
      anyLive = true;
      if (endingSince >= 0) ::kill(child, killing ? SIGKILL : SIGTERM);
    });
    if (endingSince >= 0 && !anyLive) break;

    pollfd watch[2] = {{signals, POLLIN, 0}, {plan.control, POLLIN, 0}};
    int timeout = endingSince >= 0 ? 100 : -1;
    if (::poll(watch, endingSince >= 0 ? 1 : 2, timeout) < 0 && errno != EINTR) break;
    bool endNow = endingSince < 0 && (watch[1].revents != 0);
    if (watch[0].revents != 0) {
      signalfd_siginfo received[8];
      ssize_t count;
      while ((count = ::read(signals, received, sizeof received)) > 0) {
        for (ssize_t index = 0; index < count / static_cast<ssize_t>(sizeof received[0]); ++index) {
          if (received[index].ssi_signo != SIGCHLD) endNow = true;
        }
      }
    }
    if (endNow && endingSince < 0) {
      endingSince = now();
      ::kill(-program, SIGTERM);
    }
    if (endingSince >= 0 && !killing && now() - endingSince >= ChildProcess::killGraceSeconds) {
      killing = true;
      ::kill(-program, SIGKILL);
    }
  }
  ::waitpid(program, nullptr, 0);
  ::_exit(0);
}

}  // namespace keeper

// Reaps a keeper that was told to end everything, without the owner
// waiting: its program may take up to the grace period to go.
void reapLater(pid_t keeper) { Reaper::shared().add(keeper, std::nullopt); }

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

bool prepare(SpawnSetup& setup, int inputRead, int outputWrite, int errorWrite,
             const std::optional<std::string>& workingFolder) {
  auto* actions = setup.actions();
  if (inputRead >= 0) {
    if (::posix_spawn_file_actions_adddup2(actions, inputRead, 0) != 0) return false;
  } else if (::posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0) != 0) {
    return false;
  }
  if (::posix_spawn_file_actions_adddup2(actions, outputWrite, 1) != 0) return false;
  if (::posix_spawn_file_actions_adddup2(actions, errorWrite, 2) != 0) return false;
  if (workingFolder && ::posix_spawn_file_actions_addchdir_np(actions, workingFolder->c_str()) != 0) return false;
  // Descriptors that other parts of the app opened without close-on-exec
  // must not leak into the child either.
  if (::posix_spawn_file_actions_addclosefrom_np(actions, 3) != 0) return false;

  auto* attributes = setup.attributes();
  sigset_t all;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  // A group of its own, so that it and whatever it starts can be ended
  // together; the app ignores SIGPIPE, and a child must not inherit that.
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  return ::posix_spawnattr_setflags(attributes, flags) == 0 && ::posix_spawnattr_setpgroup(attributes, 0) == 0 &&
         ::posix_spawnattr_setsigdefault(attributes, &all) == 0 && ::posix_spawnattr_setsigmask(attributes, &none) == 0;
}

// Why a spawn that failed with `errorNumber` failed, asked of the file system
// only now that it did.
ProcessError spawnError(const ChildProcess::Options& options, const std::string& path, int errorNumber) {
  using Kind = ProcessError::Kind;
  if (options.workingFolder) {
    auto folder = statAt(AT_FDCWD, *options.workingFolder);
    if (!folder || !S_ISDIR(folder->st_mode)) {
      int reason = folder ? ENOTDIR : folder.error().errorNumber;
      return processError(
          Kind::invalidArgument, options.executable,
          "The working folder " + *options.workingFolder + " can't be entered (" + errorText(reason) + ")");
    }
  }
  auto program = statAt(AT_FDCWD, path);
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      if (!program) return processError(Kind::notFound, options.executable, errorText(errorNumber));
      // The file is there: what is missing is the interpreter its first line names.
      return processError(Kind::notExecutable, options.executable, "The interpreter it names doesn't exist");
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR:
    case ETXTBSY:
    case ELOOP:
    case ENAMETOOLONG:
      if (program && S_ISDIR(program->st_mode)) errorNumber = EISDIR;
      return processError(Kind::notExecutable, options.executable, errorText(errorNumber));
    default: return processError(Kind::startFailed, options.executable, errorText(errorNumber));
  }
}

// The path handed to the system: a relative one is made absolute against the
// app's current folder now, since the child resolves it only after it has
// entered its working folder.
std::expected<std::string, ProcessError> programPath(const std::string& executable) {
  if (executable.starts_with('/')) return executable;
  char folder[PATH_MAX];
  if (::getcwd(folder, sizeof folder) == nullptr) {
    return std::unexpected(processError(ProcessError::Kind::startFailed, executable, errorText(errno)));
  }
  return std::string(folder) + "/" + executable;
}

std::expected<void, ProcessError> checkTexts(const ChildProcess::Options& options) {
  using Kind = ProcessError::Kind;
  const std::string& executable = options.executable;
  if (executable.empty())
    return std::unexpected(processError(Kind::invalidArgument, executable, "No program was named"));
  // A NUL byte would silently cut a text short on its way to the child: the
  // child would run with something other than what was asked.
  if (holdsNul(executable)) {
    return std::unexpected(processError(Kind::invalidArgument, executable, "Its path holds a NUL byte"));
  }
  // A bare name would be looked for in the working folder the child starts
  // in, which may be a project's: a program there must never stand in for a
  // command.
  if (executable.find('/') == std::string::npos) {
    return std::unexpected(
        processError(Kind::invalidArgument, executable, "A program is run by its path, never by a bare name"));
  }
  if (std::ranges::any_of(options.arguments, holdsNul)) {
    return std::unexpected(processError(Kind::invalidArgument, executable, "An argument holds a NUL byte"));
  }
  if (options.workingFolder && holdsNul(*options.workingFolder)) {
    return std::unexpected(processError(Kind::invalidArgument, executable, "Its working folder holds a NUL byte"));
  }
  if (options.environment) {
    for (const auto& [name, value] : *options.environment) {
      if (name.empty() || holdsNul(name) || name.find('=') != std::string::npos) {
        return std::unexpected(processError(Kind::invalidArgument, executable,
                                            "An environment variable's name is empty or holds \"=\" or a NUL byte"));
      }
      if (holdsNul(value)) {
        return std::unexpected(
            processError(Kind::invalidArgument, executable, "The variable " + name + " holds a NUL byte"));
      }
    }
  }
  return {};
}

}  // namespace

struct ChildProcess::State {
  struct Output {
    FileDescriptor fd;
    std::string bytes;
    bool cut = false;
    bool open() const { return fd.valid(); }
  };

  std::string executable;
  pid_t pid = 0;
  // Readable once the child has ended (absent on old kernels); under a
  // keeper, the keeper's report of the program's status.
  FileDescriptor pidfd;
  pid_t keeper = 0;              // the app's own child when the program runs under a keeper
  FileDescriptor keeperControl;  // closing it tells the keeper to end everything
  FileDescriptor input;
  Output output;
  Output error;
  std::size_t outputLimit = defaultOutputLimit;
  std::optional<std::int32_t> status;
  bool terminated = false;

  bool inputReady = false;  // the last wait saw room in the input pipe (or its reader gone)

  Output& streamOf(Stream which) { return which == Stream::standardOutput ? output : error; }

  void noteEnd() {
    if (status) return;
    if (keeper == 0) {
      status = endedStatus(pid);
      return;
    }
    int32_t reported = 0;
    auto count = readSome(pidfd.get(), std::span(reinterpret_cast<char*>(&reported), sizeof reported));
    if (count && *count == sizeof reported) status = reported;
    // The keeper is gone without a word: the program can't be running either.
    if (count && *count == 0) status = -1;
  }

  // One read per wake-up, so a child that writes without pause can't keep
  // its owner from seeing a deadline. Past the limit bytes are read and
  // dropped.
  void readOnce(Output& stream) {
    char buffer[65536];
    auto count = readSome(stream.fd.get(), buffer);
    if (!count && count.error().errorNumber == EAGAIN) return;
    if (!count || *count == 0) {
      stream.fd.reset();  // end of file, or an error that no later read would mend
      return;
    }
    std::size_t room = outputLimit - std::min(outputLimit, stream.bytes.size());
    stream.bytes.append(buffer, std::min(room, *count));
    if (*count > room) stream.cut = true;
  }

  // Reads both streams and watches the child (and, with `watchInput`, waits
  // for room in the input pipe) until `done` holds or the deadline passes;
  // true when `done` held.
  template <typename Done>
  bool pumpUntil(Clock::time_point deadline, Done done, bool watchInput = false) {
    for (;;) {
      noteEnd();
      if (done()) return true;
      auto now = Clock::now();
      if (now >= deadline) return false;

      pollfd fds[4];
      nfds_t count = 0;
      int outputSlot = -1, errorSlot = -1;
      if (!status && pidfd.valid()) fds[count++] = {pidfd.get(), POLLIN, 0};
      if (output.open()) {
        outputSlot = static_cast<int>(count);
        fds[count++] = {output.fd.get(), POLLIN, 0};
      }
      if (error.open()) {
        errorSlot = static_cast<int>(count);
        fds[count++] = {error.fd.get(), POLLIN, 0};
      }
      int inputSlot = -1;
      if (watchInput && input.valid()) {
        inputSlot = static_cast<int>(count);
        fds[count++] = {input.get(), POLLOUT, 0};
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
      if (outputSlot >= 0 && fds[outputSlot].revents != 0) readOnce(output);
      if (errorSlot >= 0 && fds[errorSlot].revents != 0) readOnce(error);
      if (inputSlot >= 0 && fds[inputSlot].revents != 0) inputReady = true;
    }
  }

  // Lets go of the child: see the header for what that means for its group.
  void finish() {
    input.reset();
    output.fd.reset();
    error.fd.reset();
    if (keeper != 0) {
      pidfd.reset();
      keeperControl.reset();
      reapLater(keeper);
      return;
    }
    pidfd.reset();
    noteEnd();
    if (status && (!terminated || !groupHasOtherMembers(pid, pid))) {
      reap(pid);
      return;
    }
    if (!terminated) ::kill(-pid, SIGTERM);
    finishLater(pid);
  }
};

std::expected<ChildProcess, ProcessError> ChildProcess::start(const Options& options) {
  if (auto valid = checkTexts(options); !valid) return std::unexpected(valid.error());
  auto path = programPath(options.executable);
  if (!path) return std::unexpected(path.error());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.executable.c_str()));
  for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> variables;
  std::vector<char*> envp;
  if (options.environment) {
    for (const auto& [name, value] : *options.environment) variables.push_back(name + "=" + value);
    for (auto& variable : variables) envp.push_back(variable.data());
  }
  envp.push_back(nullptr);

  auto state = std::make_unique<State>();
  state->executable = options.executable;
  state->outputLimit = options.outputLimit;
  FileDescriptor inputRead, outputWrite, errorWrite;
  auto resourceError = [&options] {
    return std::unexpected(processError(ProcessError::Kind::startFailed, options.executable, errorText(errno)));
  };
  if (!makePipe(state->output.fd, outputWrite) || !makePipe(state->error.fd, errorWrite)) return resourceError();
  if (options.writableInput && !makePipe(inputRead, state->input)) return resourceError();

  if (options.endsDescendants) {
    // The control pipe's write end and the report's read end stay with the
    // app; the launch pipe tells whether the program could be started.
    FileDescriptor controlRead, reportWrite, launchRead, launchWrite;
    if (!makePipe(controlRead, state->keeperControl) || !makePipe(state->pidfd, reportWrite) ||
        !makePipe(launchRead, launchWrite)) {
      return resourceError();
    }
    keeper::Plan plan;
    plan.path = path->c_str();
    plan.argv = argv.data();
    plan.envp = options.environment ? envp.data() : environ;
    plan.workingFolder = options.workingFolder ? options.workingFolder->c_str() : nullptr;
    plan.input = inputRead ? inputRead.get() : -1;
    plan.output = outputWrite.get();
    plan.error = errorWrite.get();
    plan.control = controlRead.get();
    plan.report = reportWrite.get();
    plan.launch = launchWrite.get();
    pid_t keeperPid = ::_Fork();
    if (keeperPid < 0) return resourceError();
    if (keeperPid == 0) keeper::run(plan);
    state->keeper = keeperPid;
    controlRead.reset();
    reportWrite.reset();
    launchWrite.reset();
    inputRead.reset();
    outputWrite.reset();
    errorWrite.reset();
    // End of file once the program has started (the launch pipe closes on
    // exec); an errno when it couldn't.
    int32_t launchError = 0;
    auto failed = readSome(launchRead.get(), std::span(reinterpret_cast<char*>(&launchError), sizeof launchError));
    int32_t programPid = 0;
    auto reported =
        failed && *failed == 0
            ? readSome(state->pidfd.get(), std::span(reinterpret_cast<char*>(&programPid), sizeof programPid))
            : std::expected<std::size_t, SystemError>(0);
    if (!reported || *reported != sizeof programPid || programPid <= 0) {
      state->keeperControl.reset();
      reap(keeperPid);
      int errorNumber = failed && *failed == sizeof launchError ? launchError : ECHILD;
      return std::unexpected(spawnError(options, *path, errorNumber));
    }
    state->pid = programPid;
    makeNonBlocking(state->output.fd);
    makeNonBlocking(state->error.fd);
    makeNonBlocking(state->pidfd);
    if (state->input) makeNonBlocking(state->input);
    return ChildProcess(std::move(state));
  }

  SpawnSetup setup;
  if (!prepare(setup, inputRead.get(), outputWrite.get(), errorWrite.get(), options.workingFolder)) {
    return resourceError();
  }
  pid_t pid = 0;
  int spawned = ::posix_spawn(&pid, path->c_str(), setup.actions(), setup.attributes(), argv.data(),
                              options.environment ? envp.data() : environ);
  if (spawned != 0) return std::unexpected(spawnError(options, *path, spawned));

  state->pid = pid;
  inputRead.reset();
  outputWrite.reset();
  errorWrite.reset();
  makeNonBlocking(state->output.fd);
  makeNonBlocking(state->error.fd);
  if (state->input) makeNonBlocking(state->input);
#ifdef SYS_pidfd_open
  state->pidfd = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
  return ChildProcess(std::move(state));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (state_) state_->finish();
    state_ = std::move(other.state_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (state_) state_->finish();
}

pid_t ChildProcess::pid() const { return state_ ? state_->pid : 0; }

std::expected<void, SystemError> ChildProcess::write(std::string_view bytes, Clock::time_point deadline) {
  State& state = *state_;
  auto failed = [&state](int errorNumber) {
    return std::unexpected(systemError("write to", state.executable, errorNumber));
  };
  while (!bytes.empty()) {
    if (!state.input) return failed(EPIPE);
    auto written = writeSome(state.input.get(), bytes);
    if (written) {
      bytes.remove_prefix(*written);
      continue;
    }
    if (written.error().errorNumber != EAGAIN) return failed(written.error().errorNumber);
    // The pipe is full: wait for room, reading the child's output meanwhile.
    state.inputReady = false;
    bool room = state.pumpUntil(
        deadline, [&state] { return state.inputReady; }, true);
    if (!room) return failed(ETIMEDOUT);
  }
  return {};
}

void ChildProcess::closeInput() { state_->input.reset(); }

std::optional<std::string> ChildProcess::readLine(Stream which, Clock::time_point deadline) {
  State& state = *state_;
  State::Output& stream = state.streamOf(which);
  std::size_t end = std::string::npos;
  auto lineReady = [&] {
    end = stream.bytes.find('\n');
    return end != std::string::npos || !stream.open() || stream.bytes.size() >= state.outputLimit;
  };
  if (!state.pumpUntil(deadline, lineReady)) return std::nullopt;
  if (end == std::string::npos) {
    if (stream.bytes.empty()) return std::nullopt;
    return std::exchange(stream.bytes, std::string());
  }
  std::string line = stream.bytes.substr(0, end);
  stream.bytes.erase(0, end + 1);
  return line;
}

bool ChildProcess::waitForEnd(Clock::time_point deadline) {
  State& state = *state_;
  return state.pumpUntil(deadline, [&state] { return state.status.has_value(); });
}

bool ChildProcess::waitForEndOfStream(Stream which, Clock::time_point deadline) {
  State::Output& stream = state_->streamOf(which);
  return state_->pumpUntil(deadline, [&stream] { return !stream.open(); });
}

std::string ChildProcess::takeOutput(Stream which) {
  return std::exchange(state_->streamOf(which).bytes, std::string());
}

bool ChildProcess::outputCut(Stream which) const {
  return which == Stream::standardOutput ? state_->output.cut : state_->error.cut;
}

std::optional<std::int32_t> ChildProcess::status() {
  state_->noteEnd();
  return state_->status;
}

void ChildProcess::terminate() {
  if (state_->terminated) return;
  state_->terminated = true;
  ::kill(-state_->pid, SIGTERM);
}

}  // namespace lanternwick
