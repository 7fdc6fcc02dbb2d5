/*
 * Turns process snapshots into a list of agent sessions. `scan` swaps the new snapshot for the
 * kept one and hands both to `classify`, which keeps no state of its own. For each process of the
 * current user, `classify` finds the tool, drops a process nested in a session of the same tool,
 * and gathers signs of activity: CPU use, the tool's status file and transcript times.
 * `decideActivity` comes last because it weighs all of these. A status file or transcript folder
 * that can't be read counts as no sign, not as an error, so the session is still listed.
 */
#include "LanternwickKit/Sessions/LiveSessionScanner.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/System/CommandLabel.hpp"
#include "LanternwickKit/System/PortAnalyzer.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lanternwick {
namespace {

using State = LiveSessionScanner::ReportedStatus::State;

bool contains(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// "~" and a leading "~/" stand for the home folder, which loses one trailing "/".
std::string expandedHome(std::string_view path, std::string_view home) {
  return expandTilde(path, withoutTrailingSlash(home));
}

// The search resumes after the inserted text, so a replacement that itself contains `from` isn't
// replaced again. `from` must not be empty: it would be found at every position and the loop would
// never end.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The newest modification time of the ".jsonl" entries of a folder.
std::optional<Date> newestTranscriptTime(const std::string& folder) {
  Handle<DIR, ::closedir> directory(::opendir(folder.c_str()));
  if (!directory) return std::nullopt;
  std::optional<Date> newest;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (!endsWith(entry->d_name, ".jsonl")) continue;
    struct stat info = {};
    // The name is looked up in the open folder, and flag 0 follows a link to the file it names. An
    // entry that has gone since it was listed is skipped.
    if (::fstatat(::dirfd(directory.get()), entry->d_name, &info, 0) != 0) continue;
    const Date modified = Date(std::chrono::duration_cast<Date::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (!newest || modified > *newest) newest = modified;
  }
  return newest;
}

// A status of `working` or `needsYou` settles it at any age; `finished` is waiting for half an
// hour, then idle. With no status, or with `helper`, CPU use and age decide: at 4% CPU and a
// `since` 10 minutes back, age is 600, past 30 but under 1800, so the session is waiting. A
// `since` later than `now` gives a negative age, which counts as recent.
LiveSession::Activity decideActivity(const std::optional<LiveSessionScanner::ReportedStatus>& status,
                                     const std::optional<double>& cpuPercent, Date since, Date now) {
  const double age = std::chrono::duration<double>(now - since).count();
  if (status && status->state == State::working) return LiveSession::Activity::working;
  if (status && status->state == State::needsYou) return LiveSession::Activity::waiting;
  if (status && status->state == State::finished) {
    return age < 1800 ? LiveSession::Activity::waiting : LiveSession::Activity::idle;
  }
  // Tested before the age, so a busy agent whose files have long been still is working, not idle.
  // Exactly 15 isn't enough.
  if (cpuPercent && *cpuPercent > 15) return LiveSession::Activity::working;
  if (age < 30) return LiveSession::Activity::working;
  if (age < 1800) return LiveSession::Activity::waiting;
  return LiveSession::Activity::idle;
}

}  // namespace

LiveSessionScanner::LiveSessionScanner(const RulePack& pack, std::string home, const ProcessTable& table)
    : pack_(pack), home_(std::move(home)), table_(table) {}

std::vector<LiveSession> LiveSessionScanner::scan(Date now) {
  ProcessSnapshot current = table_.sessionSnapshot();
  std::optional<ProcessSnapshot> previous;
  {
    std::lock_guard guard(lock_);
    // Only the swap is under the lock: the snapshot is taken before it and classified after it, so
    // neither holds up another scan. `previous_` gets a copy because `current` is still needed
    // below.
    previous = std::exchange(previous_, current);
  }
  return classify(current, previous ? &*previous : nullptr, pack_, now, home_);
}

std::vector<LiveSession> LiveSessionScanner::classify(const ProcessSnapshot& current, const ProcessSnapshot* previous,
                                                      const RulePack& pack, Date now, const std::string& home) {
  std::vector<LiveSession> sessions;
  for (const auto& [pid, process] : current.processes) {
    if (process.uid != current.currentUID) continue;
    const ToolSpec* tool = matchingTool(process, pack);
    if (!tool) continue;
    // A process under a session of its own tool is part of that session,
    // unless the session above is only the tool's background helper. Another
    // user's process is never listed, so it hides no child of this user's.
    const bool insideSession = std::ranges::any_of(current.ancestors(process), [&](const ProcessRecord* ancestor) {
      if (ancestor->uid != current.currentUID) return false;
      const ToolSpec* ancestorTool = matchingTool(*ancestor, pack);
      return ancestorTool && ancestorTool->id == tool->id && !isBackgroundHelper(*ancestor, tool->process);
    });
    if (insideSession) continue;

    LiveSession session;
    session.process = process;
    session.toolID = tool->id;
    session.toolName = tool->name;
    session.cpuPercent = cpuPercent(process, current.takenAt, previous);
    // Read before the helper test, because the file alone can mark a process as a helper even when
    // its command line doesn't.
    const std::optional<ReportedStatus> status = reportedStatus(tool->process, pid, home);
    session.isBackgroundHelper =
        isBackgroundHelper(process, tool->process) || (status && status->state == State::helper);
    // A helper keeps `lastActivity` empty, so `lastSeen` falls back to the process's start time
    // when the activity is decided below.
    if (!session.isBackgroundHelper) {
      std::optional<Date> transcript = transcriptActivity(process, tool->id, pack, home);
      std::optional<Date> reported = status ? status->since : std::nullopt;
      if (transcript && reported) {
        session.lastActivity = std::max(*transcript, *reported);
      } else {
        session.lastActivity = transcript ? transcript : reported;
      }
    }
    session.activity = decideActivity(status, session.cpuPercent, session.lastSeen(), now);
    sessions.push_back(std::move(session));
  }
  // Stable, so processes that started at the same time stay in the order the loop above met them.
  std::stable_sort(sessions.begin(), sessions.end(), [](const LiveSession& a, const LiveSession& b) {
    return a.process.startTime > b.process.startTime;
  });
  return sessions;
}

const ToolSpec* LiveSessionScanner::matchingTool(const ProcessRecord& process, const RulePack& pack) {
  for (const ToolSpec& tool : pack.tools) {
    if (matches(process, tool.process)) return &tool;
  }
  return nullptr;
}

// One hit is enough, by name or by argument; a description with neither list matches nothing.
// Names are compared whole but argument pieces as substrings, so an empty piece would match any
// process that has arguments.
bool LiveSessionScanner::matches(const ProcessRecord& process, const std::optional<ProcessMatchSpec>& description) {
  if (!description) return false;
  if (description->names) {
    const std::vector<std::string>& names = *description->names;
    if (contains(names, process.name) || contains(names, process.displayName())) return true;
    // Reduced to its last component, so a program started by its full path still matches a bare
    // name in the list.
    if (!process.arguments.empty() && contains(names, CommandLabel::lastComponent(process.arguments.front()))) {
      return true;
    }
  }
  if (description->argumentContains) {
    for (const std::string& argument : process.arguments) {
      for (const std::string& piece : *description->argumentContains) {
        if (argument.find(piece) != std::string::npos) return true;
      }
    }
  }
  return false;
}

bool LiveSessionScanner::isBackgroundHelper(const ProcessRecord& process,
                                            const std::optional<ProcessMatchSpec>& description) {
  if (!description || !description->helperCommands || description->helperCommands->empty()) return false;
  // Argument 0 is the program itself, so a helper command can stand at 1 at the earliest.
  if (process.arguments.size() < 2) return false;
  const std::vector<std::string>& helpers = *description->helperCommands;
  const std::string& first = process.arguments[1];
  if (contains(helpers, first)) return true;
  // A script handed to a runtime ("node cli.js app-server"): the command follows the script.
  if (endsWith(first, ".js") || endsWith(first, ".mjs") || endsWith(first, ".cjs")) {
    return process.arguments.size() > 2 && contains(helpers, process.arguments[2]);
  }
  return false;
}

std::optional<LiveSessionScanner::ReportedStatus> LiveSessionScanner::reportedStatus(
    const std::optional<ProcessMatchSpec>& description, std::int32_t pid, const std::string& home) {
  if (!description || !description->statusFile) return std::nullopt;
  const SessionStatusSpec& spec = *description->statusFile;
  // The pid is filled in first, then the home folder: with pid 42 and home "/home/u/",
  // "~/run/{pid}.json" becomes "/home/u/run/42.json".
  const std::string path = expandedHome(replacedAll(spec.path, "{pid}", std::to_string(pid)), home);
  std::expected<std::string, FileError> content = readFile(path, statusFileLimit);
  if (!content) return std::nullopt;
  std::expected<Node, ParseError> document = JSONParser{}.parse(*content);
  if (!document || !document->value.isObject()) return std::nullopt;
  const Value& object = document->value;

  const Node* statusNode = object.lookup(spec.statusKey);
  const OptionalView<std::string_view> statusText =
      statusNode ? statusNode->value.stringValue() : OptionalView<std::string_view>();
  if (!statusText) return std::nullopt;
  // When the pack names a pid key, the file must speak of this very process. For pid 42, a value
  // of 42 passes, and so does 42.9, since the fraction is cut off; 43, a missing key or a value
  // that isn't a number means no status.
  if (spec.pidKey) {
    const Node* pidNode = object.lookup(*spec.pidKey);
    std::optional<double> number = pidNode ? pidNode->value.numberValue() : std::nullopt;
    if (!number || !std::isfinite(*number) || std::trunc(*number) != static_cast<double>(pid)) return std::nullopt;
  }
  ReportedStatus status;
  if (spec.updatedKey) {
    const Node* updatedNode = object.lookup(*spec.updatedKey);
    std::optional<double> milliseconds = updatedNode ? updatedNode->value.numberValue() : std::nullopt;
    // Beyond some 290 years the clock cannot hold the time; such a value is no time.
    if (milliseconds && std::isfinite(*milliseconds) && std::fabs(*milliseconds) < 9.0e15) {
      status.since =
          Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double, std::milli>(*milliseconds)));
    }
  }
  // The lists are tried in this order, so a text that stands in two of them takes the first state.
  if (contains(spec.working, *statusText)) {
    status.state = State::working;
  } else if (contains(spec.needsYou, *statusText)) {
    status.state = State::needsYou;
  } else if (contains(spec.finished, *statusText)) {
    status.state = State::finished;
  } else if (spec.helper && contains(*spec.helper, *statusText)) {
    status.state = State::helper;
  } else {
    // An unknown text counts as no status at all: the time read above is dropped with it, and CPU
    // use and age decide instead.
    return std::nullopt;
  }
  return status;
}

// The time belongs to the working folder, not to the process: two sessions with the same `cwd` get
// the same transcript time.
std::optional<Date> LiveSessionScanner::transcriptActivity(const ProcessRecord& process, std::string_view toolID,
                                                           const RulePack& pack, const std::string& home) {
  if (toolID != "claude-code" || !process.cwd) return std::nullopt;
  const ToolSpec* tool = pack.tool("claude-code");
  if (!tool) return std::nullopt;
  auto entry = std::find_if(tool->leftovers.begin(), tool->leftovers.end(),
                            [](const PathSpec& path) { return path.kind == PathKind::transcripts; });
  if (entry == tool->leftovers.end() || !endsWith(entry->path, "/*")) return std::nullopt;
  const std::string folder = expandedHome(std::string_view(entry->path).substr(0, entry->path.size() - 2), home);
  // The tool keeps some names as they are and writes others in ASCII; the
  // folder that exists tells which.
  if (std::optional<Date> time = newestTranscriptTime(folder + "/" + transcriptFolderName(*process.cwd))) {
    return time;
  }
  // Reached when the first folder is missing, but also when it holds no transcript whose time can
  // be read.
  const std::string ascii = asciiTranscriptFolderName(*process.cwd);
  // When both spellings agree, that folder has just been searched, and a second look would only
  // repeat the work.
  if (ascii == transcriptFolderName(*process.cwd)) return std::nullopt;
  return newestTranscriptTime(folder + "/" + ascii);
}

}  // namespace lanternwick
