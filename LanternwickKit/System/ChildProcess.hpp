#pragma once

// One running outside program and everything that belongs to it: its process
// group, its three pipes and its reaping.
//
// The child starts in a process group of its own (so that it and whatever it
// starts can be ended together) with every signal at its default disposition
// and none blocked, and inherits no descriptor of the app's but its three
// standard ones. Standard input is /dev/null, or a pipe the owner writes to;
// standard output and standard error are pipes the owner reads as they fill,
// whole (ProcessRunner) or a line at a time (a conversation over stdio).
//
// Each stream keeps at most `outputLimit` unread bytes: what comes past that
// is still read, so the child never blocks on a full pipe, but dropped, and
// the stream is marked as cut.
//
// Ending it: a child that ended by itself is reaped when its owner lets go.
// One that is still running then, or that was told to stop and left members of
// its group behind, has its group sent SIGTERM (once), and `killGraceSeconds`
// later SIGKILL, after which it is reaped: nothing is left running or as a
// zombie. The child is never reaped before its group is signalled, so its
// process id, which is also the group's, can't have been handed to another
// process in between.
//
// One object belongs to one thread at a time; different objects share nothing.

#include "LanternwickKit/Platform/SystemError.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// Why a program could not be started.
struct ProcessError {
  enum class Kind {
    notFound,         // no file at the program's path
    notExecutable,    // a file that can't be run: no permission, a folder, not a program, no interpreter
    invalidArgument,  // a text that can't be passed on intact, a program given by name, a missing working folder
    startFailed,      // the system could not start one more process (out of processes, descriptors, memory)
  };
  Kind kind = Kind::startFailed;
  std::string message;  // one sentence naming the program and the reason

  bool operator==(const ProcessError&) const = default;
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;
  using Environment = std::map<std::string, std::string>;

  enum class Stream { standardOutput, standardError };

  // Unread bytes kept per stream unless the owner asks for another limit.
  static constexpr std::size_t defaultOutputLimit = 32 * 1024 * 1024;
  // How long a group told to stop has before it is killed.
  static constexpr double killGraceSeconds = 3.0;

  struct Options {
    // The program's path, used as it stands: no PATH search, no shell. A name
    // without "/" is refused (look it up first), and a relative path is taken
    // from the app's current folder, never from `workingFolder`.
    std::string executable;
    std::vector<std::string> arguments;        // after argument zero, which is `executable`
    std::optional<std::string> workingFolder;  // none: the app's current folder
    std::optional<Environment> environment;    // the child's whole environment; none: the app's
    bool writableInput = false;                // standard input a pipe to `write` to, else /dev/null
    std::size_t outputLimit = defaultOutputLimit;
    // Started under a keeper that ends every descendant (see above); the
    // status is still the program's own, and `pid` its process id.
    bool endsDescendants = false;
  };

  [[nodiscard]] static std::expected<ChildProcess, ProcessError> start(const Options& options);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The child's process id, which is also its process group's.
  pid_t pid() const;

  // Writes all of `bytes` to standard input, reading both output streams
  // meanwhile so that a child that answers while it reads can't block the
  // write. Fails when the child closed its input (it ended, for one), when
  // there is no input pipe, or at the deadline with the bytes not all taken.
  [[nodiscard]] std::expected<void, SystemError> write(std::string_view bytes, Clock::time_point deadline);

  // Closes standard input: the child reads its end.
  void closeInput();

  // The next line of the stream without its "\n", reading as needed until the
  // deadline. At the stream's end, what is left after the last "\n" is the
  // last line. Nothing at the deadline, or at the end with nothing left. A
  // line longer than the output limit comes back in pieces (the stream is cut).
  std::optional<std::string> readLine(Stream stream, Clock::time_point deadline);

  // Reads both streams until the child has ended; false at the deadline.
  bool waitForEnd(Clock::time_point deadline);

  // Reads both streams until `stream` is at its end; false at the deadline.
  bool waitForEndOfStream(Stream stream, Clock::time_point deadline);

  // The bytes read from the stream and not yet taken; they are taken.
  std::string takeOutput(Stream stream);

  // True once bytes of the stream were dropped at the output limit.
  bool outputCut(Stream stream) const;

  // The child's termination status once it has ended (the exit code, or the
  // signal's number for a child ended by a signal; -1 when someone else
  // reaped it), nothing while it runs. It is not reaped by asking.
  std::optional<std::int32_t> status();

  // Sends SIGTERM to the child's whole group; only the first call sends.
  void terminate();

 private:
  struct State;
  explicit ChildProcess(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace lanternwick
