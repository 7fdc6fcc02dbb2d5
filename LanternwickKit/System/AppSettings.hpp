#pragma once

// The user's settings: the folders whose projects are checked and watched,
// the extra ports never stopped, the ages after which leftovers are offered
// for cleanup, the notification switches and the automatic stop and weekly
// cleanup with their limits. A plain value; copies handed to background tasks
// are independent.
//
// Stored as one JSON object whose keys are the field names. Each key is read
// on its own: a missing key, a null or a value of the wrong kind gives that
// field's default and leaves the others as stored, so one bad value never
// costs the user the rest of their settings. What the settings screen could
// never have written is mended as it is read: a number is brought into its
// control's range, a port outside 1 to 65535 and a folder that is neither
// absolute nor "~/..." are dropped, and each list is cut at `maximumListSize`.

#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Document/PathCoding.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lanternwick {

// What the user let a check start or contact from one project's own files:
// one fingerprint per allowed entry (what runs or where it goes, and the file
// it came from), so a changed or added entry is asked about again. Only
// fingerprints are kept, never the commands, since they may hold secrets.
struct TrustedProject {
  std::string folder;
  std::vector<std::string> allowedEntries;

  bool operator==(const TrustedProject&) const = default;
};

constexpr auto jsonFields(std::type_identity<TrustedProject>) {
  return std::tuple{codedKey<PathCoding>("folder", &TrustedProject::folder),
                    keyOrEmpty("allowedEntries", &TrustedProject::allowedEntries)};
}

struct AppSettings {
  std::vector<std::string> watchedFolders;  // may begin with "~/"; readers expand it
  std::vector<int64_t> extraProtectedPorts;
  int64_t worktreeAgeDays = 14;
  int64_t buildOutputAgeDays = 30;
  int64_t transcriptAgeDays = 90;
  bool launchAtLogin = false;
  bool notifyStrayServers = true;
  bool notifyConfigIssues = true;
  bool notifyWeeklyDisk = false;
  std::vector<std::string> dismissedSuggestions;
  bool autoStopStrayServers = false;
  int64_t autoStopAfterHours = 4;
  bool autoCleanWeekly = false;
  int64_t lowSpaceWarningGB = 20;  // gigabytes of 10^9 bytes
  bool notifyLowSpace = true;
  bool notifyWaitingAgents = true;
  int64_t waitingAlertMinutes = 1;
  // The project folders trusted before trust was kept per entry. Read and
  // written back so the record loses nothing, but they allow nothing: a
  // folder trusted only as a folder is asked about once again, listing its
  // entries, since its commands may have changed since.
  std::vector<std::string> trustedProjectFolders;
  // The entries of a project's own files the user let a check start or
  // contact: a project's file can name any command or address, so each runs
  // only once the user said yes to it as it is.
  std::vector<TrustedProject> trustedProjects;
  // The size, in mebibytes, the copies the config history saves by itself
  // are kept within.
  int64_t historyLimitMB = 200;

  bool operator==(const AppSettings&) const = default;

  // The most entries a list of the record keeps.
  static constexpr std::size_t maximumListSize = 1000;

  // The record as the settings screen could have written it, as above.
  AppSettings withinControls() const;

  // The first-run record: the pack's default folders for which `isFolder`
  // holds (tested with a leading "~/" put in the home folder, kept as the
  // pack writes them), then each extra folder not equal to one of those;
  // every other field its default.
  static AppSettings defaults(const RulePack& pack, std::string_view home, const std::vector<std::string>& extraFolders,
                              const std::function<bool(const std::string&)>& isFolder);

  // The pack's protected ports and `extraProtectedPorts`, ascending, each once.
  std::vector<int64_t> protectedPorts(const RulePack& pack) const;

  // All 19 keys, every time.
  Value jsonValue() const;

  // Nothing unless the document is a JSON object; else every key read on its
  // own, as above. Keys that are not field names are ignored.
  static std::optional<AppSettings> fromJSON(const Value& document);
};

constexpr auto jsonFields(std::type_identity<AppSettings>) {
  return std::tuple{codedKey<PathListCoding>("watchedFolders", &AppSettings::watchedFolders),
                    requiredKey("extraProtectedPorts", &AppSettings::extraProtectedPorts),
                    requiredKey("worktreeAgeDays", &AppSettings::worktreeAgeDays),
                    requiredKey("buildOutputAgeDays", &AppSettings::buildOutputAgeDays),
                    requiredKey("transcriptAgeDays", &AppSettings::transcriptAgeDays),
                    requiredKey("launchAtLogin", &AppSettings::launchAtLogin),
                    requiredKey("notifyStrayServers", &AppSettings::notifyStrayServers),
                    requiredKey("notifyConfigIssues", &AppSettings::notifyConfigIssues),
                    requiredKey("notifyWeeklyDisk", &AppSettings::notifyWeeklyDisk),
                    requiredKey("dismissedSuggestions", &AppSettings::dismissedSuggestions),
                    requiredKey("autoStopStrayServers", &AppSettings::autoStopStrayServers),
                    requiredKey("autoStopAfterHours", &AppSettings::autoStopAfterHours),
                    requiredKey("autoCleanWeekly", &AppSettings::autoCleanWeekly),
                    requiredKey("lowSpaceWarningGB", &AppSettings::lowSpaceWarningGB),
                    requiredKey("notifyLowSpace", &AppSettings::notifyLowSpace),
                    requiredKey("notifyWaitingAgents", &AppSettings::notifyWaitingAgents),
                    requiredKey("waitingAlertMinutes", &AppSettings::waitingAlertMinutes),
                    codedKeyOrDefault<PathListCoding>("trustedProjectFolders", &AppSettings::trustedProjectFolders),
                    keyOrEmpty("trustedProjects", &AppSettings::trustedProjects),
                    requiredKey("historyLimitMB", &AppSettings::historyLimitMB)};
}

}  // namespace lanternwick
