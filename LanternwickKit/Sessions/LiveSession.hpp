#pragma once

// One running agent session as the live view shows it: its process, its tool,
// its CPU use and whether the agent is working, waiting for the user or idle.

#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "LanternwickKit/System/ProcessRecord.hpp"
#include "RuleEngine/Document/EnumText.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"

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

constexpr auto textTable(LiveSession::Activity) {
  return enumTexts<LiveSession::Activity>({{LiveSession::Activity::working, "working"},
                                           {LiveSession::Activity::waiting, "waiting"},
                                           {LiveSession::Activity::idle, "idle"}});
}

// A session as the screen kit's fixtures give it; dates in seconds since
// 1 January 2001.
constexpr auto jsonFields(std::type_identity<LiveSession>) {
  return std::tuple{requiredKey("process", &LiveSession::process),
                    requiredKey("toolID", &LiveSession::toolID),
                    keyOrEmpty("toolName", &LiveSession::toolName),
                    optionalKey("cpuPercent", &LiveSession::cpuPercent),
                    optionalCodedKey<ReferenceDateCoding>("lastActivity", &LiveSession::lastActivity),
                    requiredKey("activity", &LiveSession::activity),
                    keyOrEmpty("isBackgroundHelper", &LiveSession::isBackgroundHelper)};
}

}  // namespace lanternwick
