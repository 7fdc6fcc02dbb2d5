/*
 * Runs a program to its end or its time limit and returns its status with both output streams as
 * valid UTF-8. The order matters: wait for the end, terminate on timeout, let the streams drain,
 * and only then take status and output. A timeout is a normal result with a flag set; an error is
 * returned only when the child cannot be started.
 */
#include "LanternwickKit/System/ProcessRunner.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>

extern char** environ;

namespace lanternwick {

namespace {

using Clock = ChildProcess::Clock;
using Stream = ChildProcess::Stream;

// Each call counts from the present moment, so successive waits add up and do not share one
// deadline.
Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

std::expected<ProcessRunner::Output, ProcessError> ProcessRunner::run(const std::string& executable,
                                                                      const std::vector<std::string>& arguments,
                                                                      const std::optional<std::string>& workingFolder,
                                                                      const std::optional<Environment>& environment,
                                                                      double timeLimit, std::size_t outputLimit,
                                                                      bool endsDescendants) {
  auto started = ChildProcess::start({.executable = executable,
                                      .arguments = arguments,
                                      .workingFolder = workingFolder,
                                      .environment = environment,
                                      .outputLimit = outputLimit,
                                      .endsDescendants = endsDescendants});
  if (!started) return std::unexpected(started.error());
  ChildProcess& child = *started;

  // Written as a negation so that NaN, which fails every comparison, becomes 0 along with negative
  // limits.
  if (!(timeLimit > 0)) timeLimit = 0;
  // Infinity becomes 1e8 seconds, about three years; even in nanoseconds that is 1e17, which fits
  // a 64-bit count.
  timeLimit = std::min(timeLimit, 1e8);

  Output output;
  if (!child.waitForEnd(after(timeLimit))) {
    output.timedOut = true;
    child.terminate();
    child.waitForEnd(after(1.0));
  }
  // Let the streams drain what the child wrote before it ended; a grandchild
  // that keeps a pipe open only costs these waits.
  child.waitForEndOfStream(Stream::standardOutput, after(1.0));
  // After the time limit these waits add at most 1.0 + 1.0 + 0.2 = 2.2 seconds.
  child.waitForEndOfStream(Stream::standardError, after(0.2));

  // -1 stands for a child whose status is still unknown.
  output.status = child.status().value_or(-1);
  output.standardOutput = repairedUTF8(child.takeOutput(Stream::standardOutput));
  output.standardError = repairedUTF8(child.takeOutput(Stream::standardError));
  output.outputCut = child.outputCut(Stream::standardOutput) || child.outputCut(Stream::standardError);
  return output;
}

ProcessRunner::Environment ProcessRunner::currentEnvironment() {
  Environment variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    std::size_t equals = text.find('=');
    // Skips entries without a name or without "="; later "=" signs belong to the value.
    if (equals == std::string_view::npos || equals == 0) continue;
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return variables;
}

}  // namespace lanternwick
