/*
 * Ends a listening server's process and then the processes that share its sockets, and folds the
 * results into one outcome. stop() wraps attempt() and logs what it returns; attempt() calls end()
 * once per process, and goes on to listeningAgain() only when something was stopped. end() must
 * pin a process before it compares start times, and compare them before it sends a signal. Nothing
 * is remembered between calls: each decision rests on a fresh read of the process table.
 */
#include "LanternwickKit/System/PortActions.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace lanternwick {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto readingInterval = std::chrono::milliseconds(100);
constexpr int readingsAfterKill = 20;
constexpr auto relistenInterval = std::chrono::milliseconds(200);

// Backslashes are escaped as well as quotes, so that an escaped quote can be told from the closing
// one: say "hi" becomes "say \"hi\"".
std::string quoted(std::string_view message) {
  std::string text = "\"";
  for (char c : message) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\"";
}

std::string logTarget(const DevServer& server) {
  std::string target = server.command + " on port ";
  for (std::size_t index = 0; index < server.ports.size(); ++index) {
    if (index > 0) target += ", ";
    target += std::to_string(server.ports[index]);
  }
  return target;
}

}  // namespace

std::string StopOutcome::logText() const {
  switch (kind) {
    case Kind::stopped:
      return std::string(forced ? "stopped(forced: true" : "stopped(forced: false") +
             (message.empty() ? "" : ", " + quoted(message)) + ")";
    case Kind::refused: return "refused(" + quoted(message) + ")";
    case Kind::failed: return "failed(" + quoted(message) + ")";
    case Kind::alreadyGone: return "alreadyGone";
  }
  // Reached only if kind holds a value outside the enumeration; every named kind returns inside
  // the switch.
  return "alreadyGone";
}

// The function-local static is built once, even with concurrent first calls, and lives until the
// program exits, so the constructor's default argument can't dangle.
const ProcessSignaller& PortActions::systemSignaller() {
  static const LinuxProcessSignaller signaller;
  return signaller;
}

PortActions::PortActions(const ProcessTable& table, Options options, const ProcessSignaller& signaller)
    : table_(table), options_(std::move(options)), signaller_(signaller) {}

// A missing record counts as a different process, which is how end() learns that its target has
// gone. Start times 0.4 seconds apart still match; a full second apart does not.
bool PortActions::isSameProcess(const ProcessIdentity& scanned) const {
  std::optional<ProcessRecord> now = table_.record(scanned.pid);
  // Start times are read with a second's rounding.
  return now && std::chrono::abs(now->startTime - scanned.startTime) < std::chrono::seconds(1);
}

StopOutcome PortActions::stop(const DevServer& server) const {
  StopOutcome outcome = attempt(server);
  if (options_.log) {
    // The folder logged is the project's root, else the process's working folder, else empty text.
    options_.log->append({options_.clock->now(), "stop-server", logTarget(server),
                          server.project ? server.project->root : server.process.cwd.value_or(""), outcome.logText()});
  }
  return outcome;
}

StopOutcome PortActions::attempt(const DevServer& server) const {
  if (server.status == DevServer::Status::protected_)
    return StopOutcome::refused("This process is on the protected list.");
  const ProcessIdentity scanned = server.id();
  // Pid 1 is the system's first process, and zero or a negative pid names no single process.
  if (scanned.pid < 2 || scanned.pid == ::getpid()) return StopOutcome::refused("Lanternwick won't stop this process.");
  StopOutcome outcome = end(scanned);
  // A refusal leaves the sharers untouched, while a server that is already gone or failed to end
  // doesn't spare them.
  if (outcome.kind == StopOutcome::Kind::refused) return outcome;
  // A worker that outlives its parent would keep the port; each is checked
  // again before it is signalled, like the server itself.
  for (const ProcessIdentity& sharer : server.sharers) {
    if (sharer.pid < 2 || sharer.pid == ::getpid()) continue;
    StopOutcome ended = end(sharer);
    // The first sharer that fails ends the loop, so later sharers get no signal and the ports
    // aren't watched.
    if (ended.kind == StopOutcome::Kind::failed) return ended;
    if (ended.kind == StopOutcome::Kind::stopped) {
      outcome.forced = outcome.forced || ended.forced;
      // Ending a sharer counts as a stop even when the server had gone before: alreadyGone
      // followed by a forced sharer gives stopped(forced: true).
      if (outcome.kind == StopOutcome::Kind::alreadyGone) outcome = ended;
    }
  }
  if (outcome.kind == StopOutcome::Kind::stopped) outcome.message = listeningAgain(server);
  return outcome;
}

// What listens on one of the server's ports within the window after the stop:
// "Stopped, but port 8016 is listening again (node, pid 4242)."; empty when
// nothing does.
std::string PortActions::listeningAgain(const DevServer& server) const {
  if (server.ports.empty()) return {};
  const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(std::max(options_.relistenWindow, 0.0)));
  while (true) {
    const ProcessSnapshot snapshot = table_.snapshot({});
    for (const auto& [pid, process] : snapshot.processes) {
      const ProcessIdentity identity = ProcessIdentity::of(process);
      // The processes just dealt with may still appear in the snapshot, and must not be taken for
      // a restart.
      if (identity == server.id() ||
          std::find(server.sharers.begin(), server.sharers.end(), identity) != server.sharers.end()) {
        continue;
      }
      for (const Listener& listener : process.listeners) {
        if (std::find(server.ports.begin(), server.ports.end(), listener.port) == server.ports.end()) continue;
        return "Stopped, but port " + std::to_string(listener.port) + " is listening again (" + process.name +
               ", pid " + std::to_string(pid) + ").";
      }
    }
    // Tested after the snapshot, so even a window of zero gets one reading.
    if (SteadyClock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::min<SteadyClock::duration>(relistenInterval, deadline - SteadyClock::now()));
  }
}

// Ends one process of the user's that is still the one scanned: SIGTERM, the
// grace period, then SIGKILL.
StopOutcome PortActions::end(const ProcessIdentity& scanned) const {
  // The pidfd pins the process, so the identity check can't race a reused
  // pid: once the check passes, every signal reaches that process or none.
  auto pinned = signaller_.pin(scanned.pid);
  if (!pinned) {
    if (pinned.error() == ESRCH) return StopOutcome::alreadyGone();
    return StopOutcome::failed(errorText(pinned.error()));
  }
  PinnedProcess& process = **pinned;
  if (!isSameProcess(scanned)) return StopOutcome::alreadyGone();
  std::optional<ProcessRecord> owner = table_.record(scanned.pid);
  if (!owner) return StopOutcome::alreadyGone();
  if (owner->uid != static_cast<std::uint32_t>(::getuid())) {
    return StopOutcome::refused("This process belongs to another user.");
  }

  if (int error = process.send(SIGTERM); error != 0) {
    if (error == ESRCH) return StopOutcome::alreadyGone();
    return StopOutcome::failed(errorText(error));
  }
  const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(std::max(options_.gracePeriod, 0.0)));
  while (SteadyClock::now() < deadline) {
    // Less than a millisecond left truncates to zero, so the clamp raises it to 1 ms; 3 seconds
    // left is cut to 100 ms, which keeps the identity check frequent.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    process.waitForEnd(std::clamp(left, std::chrono::milliseconds(1), readingInterval));
    if (!isSameProcess(scanned)) return StopOutcome::stopped(false);
  }
  // With a grace period of zero the loop above never runs, and this is the only check between the
  // two signals.
  if (!isSameProcess(scanned)) return StopOutcome::stopped(false);

  if (int error = process.send(SIGKILL); error != 0) {
    // The process ended between the check and SIGKILL, so the stop wasn't forced.
    if (error == ESRCH) return StopOutcome::stopped(false);
    return StopOutcome::failed(errorText(error));
  }
  // Twenty waits of up to 100 ms give the kernel about 2 seconds to remove the process.
  for (int reading = 0; reading < readingsAfterKill; ++reading) {
    process.waitForEnd(readingInterval);
    if (!isSameProcess(scanned)) return StopOutcome::stopped(true);
  }
  return StopOutcome::failed("The process is still running after SIGKILL.");
}

}  // namespace lanternwick
