#pragma once

// One running agent session as the live view shows it: its process, its tool,
// its CPU use and whether the agent is working, waiting for the user or idle.

#include "LanternwickKit/System/ProcessRecord.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

struct LiveSession {
  enum class Activity { working, waiting, idle };

  ProcessRecord process;
  std::string toolID;
  std::string toolName;
  std::optional<double> cpuPercent;  // of one core since the previous scan; not capped at 100
  std::optional<Date> lastActivity;  // status-file or transcript time; never for a helper
  Activity activity = Activity::idle;
  bool isBackgroundHelper = false;

  ProcessIdentity id() const { return ProcessIdentity::of(process); }

  // `lastActivity` when known, else when the process started.
  Date lastSeen() const { return lastActivity.value_or(process.startTime); }

  bool operator==(const LiveSession&) const = default;
};

// "working", "waiting", "idle"; any other text is none.
std::string_view toText(LiveSession::Activity activity);
std::optional<LiveSession::Activity> activityFromText(std::string_view text);

}  // namespace lanternwick
