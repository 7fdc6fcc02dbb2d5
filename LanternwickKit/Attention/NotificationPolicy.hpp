#pragma once

// Which notifications are due. Each rule is a plain function of what the app
// hands it (the servers of the last scan, the live sessions, the last check's
// findings, free and reclaimable bytes, numbers from the settings, the current
// time) and of one `State` that remembers what was already announced. A rule
// changes the state it is given and returns what to post; it posts nothing,
// and never reads the clock, the disk or the settings itself.
//
// Texts carry names, counts and sizes only: never a transcript's text, an
// argument list or an environment, so nothing secret reaches a notification.
// Each name is made safe to show and cut to `longestName`.

#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/System/DevServer.hpp"
#include "RuleEngine/Document/EnumText.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/RulePack/Finding.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct PendingNotification {
  enum class Kind {
    strayServer,
    configIssue,
    weeklyDisk,
    autoStopped,
    autoCleaned,
    lowSpace,
    agentWaiting,
    toolUpdate
  };

  Kind kind = Kind::strayServer;
  std::string id;  // what it is posted under; its form depends on the kind
  std::string title;
  std::string body;

  bool operator==(const PendingNotification&) const = default;
};

constexpr auto textTable(PendingNotification::Kind) {
  using Kind = PendingNotification::Kind;
  return enumTexts<Kind>({
      {Kind::strayServer, "strayServer"},
      {Kind::configIssue, "configIssue"},
      {Kind::weeklyDisk, "weeklyDisk"},
      {Kind::autoStopped, "autoStopped"},
      {Kind::autoCleaned, "autoCleaned"},
      {Kind::lowSpace, "lowSpace"},
      {Kind::agentWaiting, "agentWaiting"},
      {Kind::toolUpdate, "toolUpdate"},
  });
}

// A tool whose installed version changed between two configuration checks.
struct ToolUpdate {
  std::string tool;  // the rule pack's id
  std::string from;
  std::string to;
  Date date{};

  // "tool@from->to": the same change found twice shares it.
  std::string id() const { return tool + "@" + from + "->" + to; }

  // The pack's notes for the versions after `from` up to `to`, oldest first.
  // Each version is read strictly, else as the first version in its text;
  // nothing when `to` reads as neither or the pack has no notes for the tool.
  std::vector<ReleaseNote> releaseNotes(const RulePack& pack) const;

  bool operator==(const ToolUpdate&) const = default;
};

constexpr auto jsonFields(std::type_identity<ToolUpdate>) {
  return std::tuple{
      requiredKey("tool", &ToolUpdate::tool),
      requiredKey("from", &ToolUpdate::from),
      requiredKey("to", &ToolUpdate::to),
      codedKey<ReferenceDateCoding>("date", &ToolUpdate::date),
  };
}

struct NotificationPolicy {
  // The most characters of one name (a command, a folder, a file) a text
  // shows; control and bidi characters in a name are replaced.
  static constexpr std::size_t longestName = 60;

  // What was already announced; kept by the app under `stateKey`.
  struct State {
    std::vector<std::string> notifiedServers;               // process keys
    std::optional<std::vector<std::string>> knownFindings;  // absent until the first check
    TextMap<std::string> toolVersions;                      // tool id to the version text of the last check
    std::optional<Date> lastWeeklySummary;
    std::optional<bool> lowSpaceNotified;                   // only ever true or absent
    std::optional<std::vector<std::string>> notifiedWaits;  // wait keys

    bool operator==(const State&) const = default;
  };

  double strayAfter = 14400;       // seconds a server must have run to count as left running
  double weeklyInterval = 604800;  // least seconds between two weekly summaries
  std::int64_t weeklyMinimumBytes = 500000000;

  // The largest warning threshold in gigabytes: a larger one is taken as this,
  // so that 1.25 times its bytes still fits in 64 bits.
  static constexpr std::int64_t maximumWarningGB = INT64_MAX / 5 * 4 / 1000000000;

  // Left-behind development servers that have run at least max(afterHours, 1)
  // hours. Touches no state.
  std::vector<DevServer> autoStopCandidates(const std::vector<DevServer>& servers, Date now,
                                            std::int64_t afterHours) const;

  // One notification per left-behind server that ran at least `strayAfter`
  // and wasn't announced yet; servers no longer listed are forgotten.
  std::vector<PendingNotification> strayServers(const std::vector<DevServer>& servers, Date now, State& state) const;

  // Sessions that have waited on the user at least `minimumSeconds`.
  std::vector<LiveSession> waitingSessions(const std::vector<LiveSession>& sessions, Date now,
                                           double minimumSeconds) const;

  // One notification per wait not yet announced; waits of sessions no longer
  // listed are forgotten. Leaves `notifiedWaits` present.
  std::vector<PendingNotification> waitingAgents(const std::vector<LiveSession>& sessions, Date now, State& state,
                                                 double minimumSeconds) const;

  // At most one notification for the errors and warnings that are new since
  // the last check; the findings of the first check are taken as known.
  std::vector<PendingNotification> configIssues(const DoctorReport& report, const RulePack& pack, State& state) const {
    return configIssues(report.findings, report.toolVersions, pack, state);
  }
  // The same from the report's findings and tool versions.
  std::vector<PendingNotification> configIssues(const std::vector<Finding>& findings,
                                                const std::map<std::string, SemVer>& toolVersions, const RulePack& pack,
                                                State& state) const;

  // At most one notification when free space falls below `warningGB` decimal
  // gigabytes; re-armed once free space is back to 1.25 times that.
  std::vector<PendingNotification> lowSpace(std::optional<std::int64_t> freeBytes, std::int64_t warningGB,
                                            std::int64_t reclaimableBytes, State& state) const;

  // At most one summary of the reclaimable bytes per `weeklyInterval`.
  std::vector<PendingNotification> weeklySummary(std::int64_t reclaimableBytes, Date now, State& state) const;

  // The tools whose version text changed since `known` recorded it, by tool
  // id; records every current version in `known`.
  std::vector<ToolUpdate> toolUpdates(const std::map<std::string, SemVer>& current, TextMap<std::string>& known,
                                      Date now) const;

  // "<pid>@<start time in whole seconds since 1970>".
  static std::string processKey(const ProcessRecord& process);

  // Where the app keeps the state and the tool-update records.
  static constexpr std::string_view stateKey = "Lanternwick.notificationState";
  static constexpr std::string_view knownToolVersionsKey = "Lanternwick.knownToolVersions";
  static constexpr std::string_view toolUpdatesKey = "Lanternwick.toolUpdates";

  // The stored state; the empty state when there is none or it can't be read.
  static State loadState(const UserDefaults& defaults);
  [[nodiscard]] static std::expected<void, FileError> saveState(UserDefaults& defaults, const State& state);

  // The stored known versions and update records; empty when unreadable.
  static TextMap<std::string> loadKnownToolVersions(const UserDefaults& defaults);
  [[nodiscard]] static std::expected<void, FileError> saveKnownToolVersions(UserDefaults& defaults,
                                                                            const TextMap<std::string>& known);
  static std::vector<ToolUpdate> loadToolUpdates(const UserDefaults& defaults);
  [[nodiscard]] static std::expected<void, FileError> saveToolUpdates(UserDefaults& defaults,
                                                                      const std::vector<ToolUpdate>& updates);
};

constexpr auto jsonFields(std::type_identity<NotificationPolicy::State>) {
  using State = NotificationPolicy::State;
  return std::tuple{
      requiredKey("notifiedServers", &State::notifiedServers),
      optionalKey("knownFindings", &State::knownFindings),
      requiredKey("toolVersions", &State::toolVersions),
      optionalCodedKey<ReferenceDateCoding>("lastWeeklySummary", &State::lastWeeklySummary),
      optionalKey("lowSpaceNotified", &State::lowSpaceNotified),
      optionalKey("notifiedWaits", &State::notifiedWaits),
  };
}

}  // namespace lanternwick
