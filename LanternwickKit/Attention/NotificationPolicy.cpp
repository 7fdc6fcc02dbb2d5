/*
 * Decides which notifications are due from snapshots of servers, sessions, config findings, disk
 * space and tool versions, and words them; it sends nothing itself. What has been announced lives
 * in a State that the caller loads, passes in and saves again, and a call may change it even when
 * it returns nothing, so skipping the save can repeat old news. Servers and waits are remembered
 * by keys built from pid and start time, and dropped once their process leaves the list. Stored
 * data that is missing or does not decode loads as an empty value.
 */
#include "LanternwickKit/Attention/NotificationPolicy.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <unordered_set>

namespace lanternwick {
namespace {

// A name from outside (a command line, a folder, a project, a file) as a
// notification shows it: one line, no control or bidi characters that could
// make it read as something else, and short.
std::string shownName(std::string_view name) { return displaySafeText(name, NotificationPolicy::longestName); }

// Whole seconds since 1970, truncated toward zero.
std::int64_t unixSeconds(Date time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

double secondsBetween(Date earlier, Date later) { return std::chrono::duration<double>(later - earlier).count(); }

// The age counts from the start of the process, not from the end of its agent session, and exactly
// the minimum is enough.
bool isStray(const DevServer& server, Date now, double minimumSeconds) {
  return server.isDevServer && server.isLeftBehind() && secondsBetween(server.process.startTime, now) >= minimumSeconds;
}

// A session with no recorded activity counts as waiting since its process started.
Date waitStart(const LiveSession& session) { return session.lastActivity.value_or(session.process.startTime); }

// The start of the wait is part of the key, so a new wait in the same process is announced again.
// Pid 812 started at 1700000000 and waiting since 1700000600 gives "812@1700000000@1700000600".
std::string waitKey(const LiveSession& session) {
  return NotificationPolicy::processKey(session.process) + "@" + std::to_string(unixSeconds(waitStart(session)));
}

// The process key a wait key starts with: its first two "@"-separated parts.
std::string_view processKeyOfWait(std::string_view key) {
  // Cuts before the second "@": "812@1700000000@1700000600" gives "812@1700000000". A key with
  // fewer than two separators comes back whole.
  std::size_t first = key.find('@');
  if (first == std::string_view::npos) return key;
  std::size_t second = key.find('@', first + 1);
  return second == std::string_view::npos ? key : key.substr(0, second);
}

// FNV-1a over the ids, each followed by a separator byte no id holds.
std::int64_t hashOfIDs(const std::vector<std::string>& ids) {
  // Unsigned, so the multiplication wraps by definition. The order of the ids matters: the same
  // ids in another order give another hash.
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  for (const std::string& id : ids) {
    for (char c : id) mix(static_cast<unsigned char>(c));
    // Without the separator, the ids "ab", "c" and "a", "bc" would hash alike.
    mix(0);
  }
  return static_cast<std::int64_t>(hash);
}

// Tries the whole text as a version first, and only then looks for the first version inside a
// longer text.
std::optional<SemVer> readVersion(std::string_view text) {
  if (std::optional<SemVer> strict = SemVer::parse(text)) return strict;
  return SemVer::firstVersion(text);
}

// A missing key and a value that no longer decodes both give a default T, so the caller starts
// afresh and sees no error.
template <class T>
T loadStored(const UserDefaults& defaults, std::string_view key) {
  std::optional<Value> stored = defaults.value(key);
  if (!stored) return T{};
  auto decoded = decodeJSON<T>(Node{std::move(*stored), {}});
  return decoded ? std::move(*decoded) : T{};
}

}  // namespace

// The system reuses pids, so the start time is added to tell a new process from an old one with
// the same number.
std::string NotificationPolicy::processKey(const ProcessRecord& process) {
  return std::to_string(process.pid) + "@" + std::to_string(unixSeconds(process.startTime));
}

std::vector<DevServer> NotificationPolicy::autoStopCandidates(const std::vector<DevServer>& servers, Date now,
                                                              std::int64_t afterHours) const {
  // Never less than one hour: a setting of 0 or below still gives 3600 seconds.
  double minimum = static_cast<double>(std::max<std::int64_t>(afterHours, 1)) * 3600.0;
  std::vector<DevServer> result;
  for (const DevServer& server : servers) {
    if (isStray(server, now, minimum)) result.push_back(server);
  }
  return result;
}

std::vector<PendingNotification> NotificationPolicy::strayServers(const std::vector<DevServer>& servers, Date now,
                                                                  State& state) const {
  std::unordered_set<std::string> listed;
  for (const DevServer& server : servers) listed.insert(processKey(server.process));
  // Forgets keys of processes that are gone, which keeps the list from growing. It tests against
  // all listed servers, not just the strays, so one that is stray on and off is announced once.
  std::erase_if(state.notifiedServers, [&](const std::string& key) { return !listed.contains(key); });

  std::vector<PendingNotification> result;
  for (const DevServer& server : servers) {
    if (!isStray(server, now, strayAfter)) continue;
    std::string key = processKey(server.process);
    if (std::ranges::find(state.notifiedServers, key) != state.notifiedServers.end()) continue;
    // Recorded at once, so a process listed twice in the same call gives one notification.
    state.notifiedServers.push_back(key);

    // Whole hours, rounded down: 3.9 hours reads as 3.
    auto hours = static_cast<std::int64_t>(secondsBetween(server.process.startTime, now) / 3600.0);
    std::string body = shownName(server.command);
    if (server.project) body += " in " + shownName(server.project->name);
    body += " has held ";
    body += server.ports.empty() ? std::string("a port") : "port " + std::to_string(server.ports.front());
    body += " for " + std::to_string(hours) + " hours since its ";
    body += server.agent ? shownName(server.agent->toolName) : std::string("agent");
    body += " session ended.";
    result.push_back(
        {PendingNotification::Kind::strayServer, "server:" + key, "A dev server was left running", std::move(body)});
  }
  return result;
}

std::vector<LiveSession> NotificationPolicy::waitingSessions(const std::vector<LiveSession>& sessions, Date now,
                                                             double minimumSeconds) const {
  std::vector<LiveSession> result;
  for (const LiveSession& session : sessions) {
    if (session.activity == LiveSession::Activity::waiting &&
        secondsBetween(waitStart(session), now) >= minimumSeconds) {
      result.push_back(session);
    }
  }
  return result;
}

std::vector<PendingNotification> NotificationPolicy::waitingAgents(const std::vector<LiveSession>& sessions, Date now,
                                                                   State& state, double minimumSeconds) const {
  std::unordered_set<std::string> listed;
  for (const LiveSession& session : sessions) listed.insert(processKey(session.process));
  std::vector<std::string> kept = state.notifiedWaits.value_or(std::vector<std::string>{});
  // A wait stays remembered while its process is listed, even if the session is busy at the
  // moment; the time in the key tells a later wait apart.
  std::erase_if(kept, [&](const std::string& key) { return !listed.contains(std::string(processKeyOfWait(key))); });

  std::vector<PendingNotification> result;
  for (const LiveSession& session : waitingSessions(sessions, now, minimumSeconds)) {
    std::string key = waitKey(session);
    if (std::ranges::find(kept, key) != kept.end()) continue;
    kept.push_back(key);

    auto minutes = static_cast<std::int64_t>(secondsBetween(waitStart(session), now) / 60.0);
    std::string body;
    if (session.process.cwd) body = "In " + shownName(lastPathComponent(*session.process.cwd)) + ", ";
    // Minutes are rounded down but shown as at least 1: 59 seconds reads "1 minute", 150 seconds
    // "2 minutes".
    body += "for " + std::to_string(std::max<std::int64_t>(minutes, 1)) + (minutes >= 2 ? " minutes." : " minute.");
    result.push_back({PendingNotification::Kind::agentWaiting, "waiting:" + key,
                      shownName(session.toolName) + " is waiting on you", std::move(body)});
  }
  state.notifiedWaits = std::move(kept);
  return result;
}

std::vector<PendingNotification> NotificationPolicy::configIssues(const std::vector<Finding>& findings,
                                                                  const std::map<std::string, SemVer>& toolVersions,
                                                                  const RulePack& pack, State& state) const {
  // Changed tools in tool-id order (the map's order).
  std::vector<std::pair<std::string, std::string>> changed;
  for (const auto& [tool, version] : toolVersions) {
    std::string text = version.description();
    auto recorded = state.toolVersions.find(tool);
    // A tool seen for the first time is recorded but not counted as changed, as there is no
    // earlier version to compare.
    if (recorded != state.toolVersions.end() && recorded->second != text) changed.emplace_back(tool, text);
    // Recorded before the early returns below, so an update that brings no new finding is used up
    // and does not title a later notification.
    state.toolVersions.insert_or_assign(tool, std::move(text));
  }

  std::vector<std::string> ids;
  ids.reserve(findings.size());
  for (const Finding& finding : findings) ids.push_back(finding.id());

  // The first run only takes a baseline: findings that were already there are not announced. The
  // tool versions above are recorded all the same.
  if (!state.knownFindings) {
    state.knownFindings = std::move(ids);
    return {};
  }
  std::unordered_set<std::string> known(state.knownFindings->begin(), state.knownFindings->end());
  std::vector<const Finding*> fresh;
  for (std::size_t index = 0; index < findings.size(); ++index) {
    const Finding& finding = findings[index];
    // Info findings are not announced, yet their ids join the known ones. If one returns later
    // with a higher severity and the same id, it counts as known.
    if (finding.severity == Severity::info || known.contains(ids[index])) continue;
    fresh.push_back(&finding);
  }
  // Taken over all current ids, not just the fresh ones, and before they are moved away on the
  // next line.
  std::int64_t hash = hashOfIDs(ids);
  // Replaces the old list and does not merge with it, so a finding that disappears and comes back
  // is fresh again.
  state.knownFindings = std::move(ids);
  if (fresh.empty()) return {};

  std::string title;
  if (!changed.empty()) {
    title = "After updating to ";
    for (std::size_t index = 0; index < changed.size(); ++index) {
      if (index > 0) title += ", ";
      // A tool the rule pack does not know is shown by its id.
      const ToolSpec* spec = pack.tool(changed[index].first);
      title += shownName(spec ? spec->name : changed[index].first) + " " + shownName(changed[index].second);
    }
  } else {
    title = fresh.size() == 1 ? "New config issue" : "New config issues";
  }
  std::string body = shownName(fresh.front()->title) + " in " + shownName(lastPathComponent(fresh.front()->path));
  if (fresh.size() > 1) body += " and " + std::to_string(fresh.size() - 1) + " more";
  body += ".";
  return {
      {PendingNotification::Kind::configIssue, "config:" + std::to_string(hash), std::move(title), std::move(body)}};
}

std::vector<PendingNotification> NotificationPolicy::lowSpace(std::optional<std::int64_t> freeBytes,
                                                              std::int64_t warningGB, std::int64_t reclaimableBytes,
                                                              State& state) const {
  if (!freeBytes || warningGB <= 0) return {};
  // The cap also bounds the multiplication by a billion on the next line.
  warningGB = std::min(warningGB, maximumWarningGB);
  std::int64_t threshold = warningGB * 1000000000;
  // Clears the flag only at a quarter above the limit. With a 20 GB limit it warns below 20 GB and
  // is ready again from 25 GB, so free space hovering around 20 does not repeat the warning.
  if (*freeBytes >= threshold + threshold / 4) state.lowSpaceNotified.reset();
  if (*freeBytes >= threshold || state.lowSpaceNotified.value_or(false)) return {};

  state.lowSpaceNotified = true;
  std::string body = "This computer is running low on space.";
  if (reclaimableBytes >= weeklyMinimumBytes) {
    body += " Agent leftovers hold " + formatBytes(reclaimableBytes) + " you could clear.";
  }
  return {{PendingNotification::Kind::lowSpace, "low-space:" + std::to_string(warningGB),
           "Only " + formatBytes(*freeBytes) + " free", std::move(body)}};
}

std::vector<PendingNotification> NotificationPolicy::weeklySummary(std::int64_t reclaimableBytes, Date now,
                                                                   State& state) const {
  if (reclaimableBytes < weeklyMinimumBytes) return {};
  // The first summary has no earlier time to wait for. If the clock was set back, the difference
  // is negative and nothing is sent until the interval has passed again.
  if (state.lastWeeklySummary && secondsBetween(*state.lastWeeklySummary, now) < weeklyInterval) return {};
  // Set only when a summary is returned, so a call with too little to reclaim does not start a new
  // interval.
  state.lastWeeklySummary = now;
  return {{PendingNotification::Kind::weeklyDisk, "disk:" + std::to_string(unixSeconds(now)),
           formatBytes(reclaimableBytes) + " of agent leftovers",
           "Old worktrees and build output are safe to clear. Open Lanternwick to review them."}};
}

// Works on its own record of versions, apart from the one in State that configIssues updates, so
// neither uses up a change the other still has to see. A tool absent from current keeps its entry
// and is compared with it on return.
std::vector<ToolUpdate> NotificationPolicy::toolUpdates(const std::map<std::string, SemVer>& current,
                                                        TextMap<std::string>& known, Date now) const {
  std::vector<ToolUpdate> result;
  for (const auto& [tool, version] : current) {
    std::string text = version.description();
    auto recorded = known.find(tool);
    if (recorded != known.end() && recorded->second != text) result.push_back({tool, recorded->second, text, now});
    known.insert_or_assign(tool, std::move(text));
  }
  return result;
}

// Gives nothing if the new version cannot be read or the pack has no notes for the tool. An
// unreadable old version does not stop it: the lower bound is then passed on empty.
std::vector<ReleaseNote> ToolUpdate::releaseNotes(const RulePack& pack) const {
  std::optional<SemVer> later = readVersion(to);
  if (!later) return {};
  const ToolSpec* spec = pack.tool(tool);
  if (!spec || !spec->releaseNotes) return {};
  return ReleaseNote::between(*spec->releaseNotes, readVersion(from), *later);
}

NotificationPolicy::State NotificationPolicy::loadState(const UserDefaults& defaults) {
  return loadStored<State>(defaults, stateKey);
}

// A failed write is handed back to the caller; the State in memory is left as it was.
std::expected<void, FileError> NotificationPolicy::saveState(UserDefaults& defaults, const State& state) {
  return defaults.setValue(stateKey, encodeJSON(state));
}

TextMap<std::string> NotificationPolicy::loadKnownToolVersions(const UserDefaults& defaults) {
  return loadStored<TextMap<std::string>>(defaults, knownToolVersionsKey);
}

std::expected<void, FileError> NotificationPolicy::saveKnownToolVersions(UserDefaults& defaults,
                                                                         const TextMap<std::string>& known) {
  return defaults.setValue(knownToolVersionsKey, encodeJSON(known));
}

std::vector<ToolUpdate> NotificationPolicy::loadToolUpdates(const UserDefaults& defaults) {
  return loadStored<std::vector<ToolUpdate>>(defaults, toolUpdatesKey);
}

std::expected<void, FileError> NotificationPolicy::saveToolUpdates(UserDefaults& defaults,
                                                                   const std::vector<ToolUpdate>& updates) {
  return defaults.setValue(toolUpdatesKey, encodeJSON(updates));
}

}  // namespace lanternwick
