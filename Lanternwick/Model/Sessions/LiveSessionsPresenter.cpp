/*
 * Turns the scanned sessions and helpers into ready-made texts, tones and counts, so a view only
 * has to draw them. One path fills a single tile from its session; the other fills the whole list,
 * with its filter, pills and headline figures. Both measure ages against the `now` they are given
 * rather than reading a clock, and nothing is remembered between calls. A missing reading becomes
 * a placeholder or is left out, so it can't be mistaken for zero.
 */
#include "Lanternwick/Model/Sessions/LiveSessionsPresenter.hpp"

#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/MoneyText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace lanternwick {
namespace {

const std::string unknownFigure = "–";

// Rounds to a whole number, so 12.6 gives "13". The sign is left off because the tile appends "%"
// itself while the CPU headline carries it in its separate unit field.
std::string percentText(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", percent);
  return text;
}

// The separator goes in only once there is text before it, so an empty first part, such as a
// session without a tool name, leaves no stray comma at the front.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

}  // namespace

std::string sessionFolderName(const LiveSession& session) {
  if (!session.process.cwd) return "Unknown folder";
  return displaySafeText(lastPathComponent(*session.process.cwd));
}

SessionTileLook presentSessionTile(const LiveSession& session,
                                   const std::unordered_map<ProcessIdentity, std::vector<double>>& cpuHistory,
                                   std::string_view home, Date now) {
  SessionTileLook look;
  look.folderName = sessionFolderName(session);
  if (session.process.cwd) {
    look.folder = *session.process.cwd;
    look.pathLine = displaySafePath(*session.process.cwd, home);
  }
  // There is no default case: an activity added later would keep the look's neutral, still
  // defaults and an empty pill text until it gets a case here.
  switch (session.activity) {
    case LiveSession::Activity::working:
      look.pillText = "Working";
      look.tone = SessionTileLook::Tone::green;
      look.motion = SessionTileLook::Motion::levels;
      break;
    case LiveSession::Activity::waiting:
      look.pillText = "Waiting";
      look.tone = SessionTileLook::Tone::accent;
      look.motion = SessionTileLook::Motion::ping;
      break;
    case LiveSession::Activity::idle:
      look.pillText = "Idle";
      look.tone = SessionTileLook::Tone::neutral;
      look.motion = SessionTileLook::Motion::still;
      break;
  }
  // A session without recorded history keeps an empty one. The lookup uses find because the map is
  // const and can't take a new entry.
  if (const auto found = cpuHistory.find(session.id()); found != cpuHistory.end()) look.cpuHistory = found->second;
  look.started = compactDuration(session.process.startTime, now);
  look.lastActivity = session.lastActivity ? compactAgo(*session.lastActivity, now) : unknownFigure;
  // Unknown and idle stay apart: no reading shows the dash without a sign, while a reading of 0
  // shows "0%".
  look.cpu = session.cpuPercent ? percentText(*session.cpuPercent) + "%" : unknownFigure;
  look.memory = session.process.residentBytes ? formatMemory(static_cast<std::int64_t>(*session.process.residentBytes))
                                              : unknownFigure;
  look.waiting = session.activity == LiveSession::Activity::waiting;
  if (look.waiting) {
    look.waitingLine =
        session.lastActivity ? "Waiting on you for " + compactDuration(*session.lastActivity, now) : "Waiting on you";
  }
  look.processIDText = std::to_string(session.process.pid);
  look.menu.push_back("Copy Process ID");
  if (look.folder) look.menu.push_back("Copy Folder Path");
  // Must come after the texts above are set, since it reads them back from `look`; built earlier,
  // it would speak empty figures.
  std::vector<std::string> spoken{session.toolName,
                                  look.folderName,
                                  look.pillText,
                                  "Started " + look.started,
                                  "Last activity " + look.lastActivity,
                                  "CPU " + look.cpu,
                                  "Memory " + look.memory};
  if (look.waitingLine) spoken.push_back(*look.waitingLine);
  look.spoken = joined(spoken, ", ");
  look.revealName = "Show the folder of " + look.folderName;
  return look;
}

// Unlike the tile, which shows a dash for unknown memory, this line drops the part altogether,
// leaving "PID 7 · up 2h".
std::string helperDetailLine(const LiveSession& helper, Date now) {
  std::vector<std::string> parts{"PID " + std::to_string(helper.process.pid),
                                 "up " + compactDuration(helper.process.startTime, now)};
  if (helper.process.residentBytes) {
    parts.push_back(formatMemory(static_cast<std::int64_t>(*helper.process.residentBytes)));
  }
  return joined(parts, " · ");
}

// Counts by tool id with a linear search over the entries found so far. Sessions of tools a, b, a
// give a with 2 and b with 1. Only the first session of a tool sets the name, and an empty name
// falls back to the id so the pill always has a title.
std::vector<LiveToolEntry> liveToolEntries(const std::vector<LiveSession>& sessions) {
  std::vector<LiveToolEntry> entries;
  for (const LiveSession& session : sessions) {
    auto found = std::ranges::find(entries, session.toolID, &LiveToolEntry::id);
    if (found == entries.end()) {
      entries.push_back({session.toolID, session.toolName.empty() ? session.toolID : session.toolName, 1});
    } else {
      ++found->count;
    }
  }
  // Byte order of UTF-8 is the order of Unicode scalar values (char_traits
  // compares as unsigned char); ties go by id so pills never swap.
  std::ranges::sort(entries, [](const LiveToolEntry& a, const LiveToolEntry& b) {
    return std::tie(a.name, a.id) < std::tie(b.name, b.id);
  });
  return entries;
}

// The chosen tool narrows only the tiles and the helpers; the pills and headline figures cover all
// sessions. Before the first scan everything but the layout stays at its defaults, so even helpers
// that were passed in are not shown.
LiveListLook presentLiveList(const std::vector<LiveSession>& sessions, const std::vector<LiveSession>& helpers,
                             bool hasScanned, const std::vector<double>& cpuHistory,
                             const std::optional<UsageTotal>& today,
                             const std::optional<std::vector<TranscriptSummary>>& summaries, const UsagePricer& pricer,
                             const std::optional<std::string>& tool, Date now, std::string_view locale) {
  LiveListLook look;
  if (!hasScanned) {
    look.layout = LiveListLook::Layout::loading;
    return look;
  }
  if (sessions.empty()) {
    look.layout = LiveListLook::Layout::empty;
    // The filter is ignored here because this layout gets no pills, which would leave no way to
    // see why some helpers were hidden.
    look.helpers = helpers;
    return look;
  }
  look.layout = LiveListLook::Layout::list;

  look.shown = sessions;
  // Sorts the copy in `look`, leaving the caller's order alone. Erasing afterwards keeps the
  // remaining tiles in sorted order.
  sortLiveSessions(look.shown);
  if (tool) std::erase_if(look.shown, [&](const LiveSession& session) { return session.toolID != *tool; });
  for (const LiveSession& helper : helpers) {
    if (!tool || helper.toolID == *tool) look.helpers.push_back(helper);
  }

  look.pills.push_back({"All", static_cast<int>(sessions.size()), !tool, std::nullopt});
  for (const LiveToolEntry& entry : liveToolEntries(sessions)) {
    // An empty `tool` equals no id, so "All" is then the only pill that is on. If the chosen tool
    // has no sessions left, no pill is on and `shown` is empty, though the layout is still the
    // list.
    look.pills.push_back({entry.name, entry.count, tool == entry.id, entry.id});
  }

  int working = 0, idle = 0;
  // Holds pointers into the caller's `sessions`, which stay valid because that vector isn't
  // changed during the call.
  std::vector<const LiveSession*> waiting;
  double cpu = 0;
  for (const LiveSession& session : sessions) {
    if (session.activity == LiveSession::Activity::working) ++working;
    if (session.activity == LiveSession::Activity::idle) ++idle;
    if (session.activity == LiveSession::Activity::waiting) waiting.push_back(&session);
    // A session without a reading adds nothing. The sum isn't capped, so sessions at 60 and 70
    // show 130.
    if (session.cpuPercent) cpu += *session.cpuPercent;
  }
  look.running = {"Running", std::to_string(sessions.size()), "",
                  std::to_string(working) + " working, " + std::to_string(waiting.size()) + " waiting, " +
                      std::to_string(idle) + " idle",
                  false};
  if (waiting.empty()) {
    look.waiting = {"Waiting on you", "0", "", "Nobody's waiting", false};
  } else {
    // The caption names just one waiting session, the first in the caller's order, which need not
    // be the first tile shown.
    const LiveSession& first = *waiting.front();
    std::string caption = sessionFolderName(first);
    if (first.lastActivity) caption += ", for " + compactDuration(*first.lastActivity, now);
    look.waiting = {"Waiting on you", std::to_string(waiting.size()), "", caption, true};
  }
  // No total means usage hasn't been loaded yet and shows the reading text; a loaded total of zero
  // tokens still shows its number.
  if (today) {
    look.tokens = {
        "Tokens today", readoutNumber(today->tokens, locale), readoutUnit(today->tokens, locale),
        today->cost > 0 ? "About " + formatUSD(today->cost, 0, 0) + " at API prices" : "No priced tokens yet", false};
  } else {
    look.tokens = {"Tokens today", "…", "", "Reading transcripts…", false};
  }
  look.cpu = {"CPU", percentText(cpu), "%", "All agents together", false};

  if (summaries) {
    const std::vector<UsageTotal> days = UsageSummary{SessionStore::usageRows(*summaries), pricer}.byDay();
    // The size is compared first because the subtraction is unsigned: 20 days start at index 6 and
    // keep 14, while 9 days start at 0, where 9 - 14 would wrap to a huge index and leave the
    // chart empty.
    const std::size_t first = days.size() > 14 ? days.size() - 14 : 0;
    for (std::size_t index = first; index < days.size(); ++index) {
      look.dailyTokens.push_back(static_cast<double>(days[index].tokens));
    }
  }
  look.cpuHistory = cpuHistory;
  return look;
}

}  // namespace lanternwick
