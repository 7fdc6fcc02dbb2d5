#pragma once

// Stops one development server safely and says what happened. It refuses what
// must never be stopped (protected servers, the system's first processes, the
// app itself, other users' processes), makes sure the process it signals is
// still the one that was scanned, asks it to end, waits a grace period, then
// forces it, and does the same for the processes below it that shared its
// sockets. It then watches the ports for a moment, since a supervisor or a
// restart loop may start the server again at once. Every attempt, refused or
// not, goes to the action log.
//
// A plain value; several stops may run at once. A stop blocks its thread for
// its waits (about the grace period plus 2 seconds for each process it ends,
// and the second the ports are watched): callers are background tasks.

#include "LanternwickKit/System/ActionLog.hpp"
#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/ProcessSignaller.hpp"
#include "LanternwickKit/System/ProcessTable.hpp"
#include "RuleEngine/Text/Clock.hpp"

#include <memory>
#include <string>

namespace lanternwick {

struct StopOutcome {
  enum class Kind { stopped, refused, failed, alreadyGone };

  Kind kind = Kind::alreadyGone;
  bool forced = false;  // stopped: SIGKILL was needed
  // refused, failed: one sentence saying why; stopped: empty, or the sentence
  // that says a port is listening again and what holds it
  std::string message;

  static StopOutcome stopped(bool forced) { return {Kind::stopped, forced, {}}; }
  static StopOutcome refused(std::string message) { return {Kind::refused, false, std::move(message)}; }
  static StopOutcome failed(std::string message) { return {Kind::failed, false, std::move(message)}; }
  static StopOutcome alreadyGone() { return {Kind::alreadyGone, false, {}}; }

  // As the action log words it: "stopped(forced: true)" (with ", \"<message>\""
  // before the ")" when there is one), "refused(\"<message>\")",
  // "failed(\"<message>\")", "alreadyGone".
  std::string logText() const;

  bool operator==(const StopOutcome&) const = default;
};

class PortActions {
 public:
  struct Options {
    std::shared_ptr<ActionLog> log;                      // none: nothing is logged
    double gracePeriod = 5.0;                            // seconds between SIGTERM and SIGKILL
    double relistenWindow = 1.0;                         // seconds the ports are watched after a stop
    std::shared_ptr<const Clock> clock = systemClock();  // the date of a log line
  };

  // `table` and `signaller` must outlive the value.
  PortActions(const ProcessTable& table, Options options, const ProcessSignaller& signaller = systemSignaller());

  const Options& options() const { return options_; }

  // Never fails; the outcome is logged before it is returned.
  StopOutcome stop(const DevServer& server) const;

  static const ProcessSignaller& systemSignaller();

 private:
  StopOutcome attempt(const DevServer& server) const;
  StopOutcome end(const ProcessIdentity& scanned) const;
  std::string listeningAgain(const DevServer& server) const;
  bool isSameProcess(const ProcessIdentity& scanned) const;

  const ProcessTable& table_;
  const Options options_;
  const ProcessSignaller& signaller_;
};

}  // namespace lanternwick
