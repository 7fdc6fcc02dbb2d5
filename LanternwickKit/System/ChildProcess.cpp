#include "LanternwickKit/System/ChildProcess.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/FileDescriptor.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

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

// Kills what is left of a group that was told to stop once its grace period
// is over, then reaps the child, on a thread of its own so the owner needn't
// wait.
void finishLater(pid_t pid) {
  auto finish = [pid] {
    std::this_thread::sleep_for(std::chrono::duration<double>(ChildProcess::killGraceSeconds));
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
      return processError(Kind::invalidArgument, options.executable,
                          "The working folder " + *options.workingFolder + " can't be entered (" + errorText(reason) +
                              ")");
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
    default:
      return processError(Kind::startFailed, options.executable, errorText(errorNumber));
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
  if (executable.empty()) return std::unexpected(processError(Kind::invalidArgument, executable, "No program was named"));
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
  FileDescriptor pidfd;  // readable once the child has ended (absent on old kernels)
  FileDescriptor input;
  Output output;
  Output error;
  std::size_t outputLimit = defaultOutputLimit;
  std::optional<std::int32_t> status;
  bool terminated = false;

  bool inputReady = false;  // the last wait saw room in the input pipe (or its reader gone)

  Output& streamOf(Stream which) { return which == Stream::standardOutput ? output : error; }

  void noteEnd() {
    if (!status) status = endedStatus(pid);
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
    bool room = state.pumpUntil(deadline, [&state] { return state.inputReady; }, true);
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

std::string ChildProcess::takeOutput(Stream which) { return std::exchange(state_->streamOf(which).bytes, std::string()); }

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
