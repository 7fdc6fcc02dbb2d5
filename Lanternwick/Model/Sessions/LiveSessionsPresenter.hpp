#pragma once

// What the live sessions list, its tiles and the helpers card show, worked
// out from the sessions area's live state: the order and filter of the tiles, the
// tool pills, the four headline figures, each tile's texts and tones, and a
// helper's detail line.

#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "LanternwickKit/Sessions/UsageSummary.hpp"
#include "LanternwickKit/System/ProcessRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lanternwick {

// The folder a session works in, by its last component; "Unknown folder"
// without one.
std::string sessionFolderName(const LiveSession& session);

struct SessionTileLook {
  // The tone of the pill, the sparkline and (accent) the waiting border.
  enum class Tone { green, accent, neutral };
  enum class Motion { levels, ping, still };

  std::string folderName;
  // The working folder with "~", and as it is (what "Show folder" reveals
  // and "Copy Folder Path" copies); none without a working folder.
  std::optional<std::string> pathLine;
  std::optional<std::string> folder;
  std::string pillText;
  Tone tone = Tone::neutral;
  Motion motion = Motion::still;
  std::vector<double> cpuHistory;
  std::string started, lastActivity, cpu, memory;
  bool waiting = false;
  // "Waiting on you for 3m" while waiting; none otherwise.
  std::optional<std::string> waitingLine;
  std::string processIDText;
  std::vector<std::string> menu;  // "Copy Process ID", then "Copy Folder Path" when there is a folder
  // The tile's texts as one sentence for a screen reader.
  std::string spoken;
  // "Show folder" as a screen reader hears it: "Show the folder of shop".
  std::string revealName;

  bool operator==(const SessionTileLook&) const = default;
};

SessionTileLook presentSessionTile(const LiveSession& session,
                                   const std::unordered_map<ProcessIdentity, std::vector<double>>& cpuHistory,
                                   std::string_view home, Date now);

// "PID 7 · up 2h · 412 MB"; the memory only when known.
std::string helperDetailLine(const LiveSession& helper, Date now);

struct LiveToolEntry {
  std::string id;
  std::string name;
  int count = 0;
  bool operator==(const LiveToolEntry&) const = default;
};

// One entry per tool among the sessions, named after the tool's first
// session, ordered by name in Unicode scalar order (equal names by id).
std::vector<LiveToolEntry> liveToolEntries(const std::vector<LiveSession>& sessions);

struct LiveReadoutLook {
  std::string label, value, unit, caption;
  bool accent = false;
  bool operator==(const LiveReadoutLook&) const = default;
};

struct LiveListLook {
  enum class Layout { loading, empty, list };
  Layout layout = Layout::loading;
  // Sorted (the user's first), then filtered by the chosen tool.
  std::vector<LiveSession> shown;
  // The chosen tool's helpers, or all of them (always all when empty).
  std::vector<LiveSession> helpers;
  struct Pill {
    std::string title;
    int count = 0;
    bool on = false;
    std::optional<std::string> tool;  // none for "All"
    bool operator==(const Pill&) const = default;
  };
  std::vector<Pill> pills;
  LiveReadoutLook running, waiting, tokens, cpu;
  std::vector<double> dailyTokens;  // the last 14 used days, oldest first
  std::vector<double> cpuHistory;
};

// `hasScanned` is false before the first scan; `today` and `summaries` are
// none before the first usage load. The summaries' days are priced by
// `pricer`; compact numbers are written in `locale` (an ICU name).
LiveListLook presentLiveList(const std::vector<LiveSession>& sessions, const std::vector<LiveSession>& helpers,
                             bool hasScanned, const std::vector<double>& cpuHistory,
                             const std::optional<UsageTotal>& today,
                             const std::optional<std::vector<TranscriptSummary>>& summaries, const UsagePricer& pricer,
                             const std::optional<std::string>& tool, Date now, std::string_view locale);

}  // namespace lanternwick
