#pragma once

// Runs one outside command to completion with a time limit and hands back its
// exit status and everything it wrote, as text. Every outside command of the
// system (git, the login shell, version probes, container commands, the
// agents' own tools) goes through here; a conversation with a live program
// uses ChildProcess itself.
//
// The call blocks its thread until the run is over: callers are background
// tasks, never the main thread. Runs share nothing, so any number may run at
// once on different threads.

#include "LanternwickKit/System/ChildProcess.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

class ProcessRunner {
 public:
  struct Output {
    // The exit code of a normal exit, the signal number for a child ended by
    // a signal, or -1 when the child was still running when the run gave up.
    int32_t status = 0;
    std::string standardOutput;  // what was read from standard output, as UTF-8 (U+FFFD for bad bytes)
    std::string standardError;   // the same for standard error
    bool timedOut = false;       // the child had not ended within the time limit
    bool outputCut = false;      // a stream wrote more than the output limit; only its start is kept

    bool operator==(const Output&) const = default;
  };

  using Environment = ChildProcess::Environment;

  // Starts `executable` (a path used as it stands: no PATH search, no shell;
  // a bare name is refused and a relative path is taken from the app's current
  // folder) with `arguments` after argument zero, in `workingFolder` when
  // given (else the app's current folder), with exactly `environment` when
  // given (else the app's environment), standard input from /dev/null, in a
  // process group of its own with default signal dispositions.
  //
  // An error when the program cannot be started: missing (`notFound`), not a
  // program the system can run (`notExecutable`), or a path, argument or
  // variable that could not be passed on intact, a bare name or a missing
  // working folder (`invalidArgument`).
  //
  // When `timeLimit` seconds pass, the child's process group gets SIGTERM and
  // the child one more second to end; then the run waits up to 1 s for the end
  // of standard output and 0.2 s for that of standard error, so a run returns
  // at most timeLimit + 2.2 s after the start. A group that is still alive
  // a few seconds after a timed-out run returned is killed (SIGKILL) and every
  // child is reaped: nothing is left running or as a zombie.
  //
  // Each stream keeps its first `outputLimit` bytes; the rest is read and
  // dropped, so the child never blocks on it, and `outputCut` is set.
  //
  // With `endsDescendants`, the program runs under a keeper (see
  // `ChildProcess::Options`), so a helper it left behind, even in a session
  // of its own, is ended when the run returns.
  [[nodiscard]] static std::expected<Output, ProcessError> run(
      const std::string& executable, const std::vector<std::string>& arguments,
      const std::optional<std::string>& workingFolder, const std::optional<Environment>& environment, double timeLimit,
      std::size_t outputLimit = ChildProcess::defaultOutputLimit, bool endsDescendants = false);

  // The app's own environment, for callers that pass it on with changes. An
  // entry without "=" names no variable; of a repeated name the first counts,
  // as getenv reads it.
  static Environment currentEnvironment();

  // How long after a timed-out run returned its process group is killed.
  static constexpr double killGraceSeconds = ChildProcess::killGraceSeconds;
};

}  // namespace lanternwick
