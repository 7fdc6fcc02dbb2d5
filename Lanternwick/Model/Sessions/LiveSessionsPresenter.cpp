#include "Lanternwick/Model/Sessions/LiveSessionsPresenter.hpp"

#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/DisplayLocale.hpp"
#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace lanternwick {
namespace {

const QString unknownFigure = QStringLiteral("–");

QString percentText(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", percent);
  return QString::fromLatin1(text);
}

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::string sessionFolderName(const LiveSession& session) {
  if (!session.process.cwd) return "Unknown folder";
  return lastPathComponent(*session.process.cwd);
}

SessionTileLook presentSessionTile(const LiveSession& session,
                                   const std::unordered_map<ProcessIdentity, std::vector<double>>& cpuHistory,
                                   std::string_view home, Date now) {
  SessionTileLook look;
  look.folderName = sessionFolderName(session);
  if (session.process.cwd) {
    look.folder = *session.process.cwd;
    look.pathLine = abbreviatePath(*session.process.cwd, home);
  }
  switch (session.activity) {
    case LiveSession::Activity::working:
      look.pillText = QStringLiteral("Working");
      look.tone = SessionTileLook::Tone::green;
      look.motion = SessionTileLook::Motion::levels;
      break;
    case LiveSession::Activity::waiting:
      look.pillText = QStringLiteral("Waiting");
      look.tone = SessionTileLook::Tone::accent;
      look.motion = SessionTileLook::Motion::ping;
      break;
    case LiveSession::Activity::idle:
      look.pillText = QStringLiteral("Idle");
      look.tone = SessionTileLook::Tone::neutral;
      look.motion = SessionTileLook::Motion::still;
      break;
  }
  if (const auto found = cpuHistory.find(session.id()); found != cpuHistory.end()) look.cpuHistory = found->second;
  look.started = qtext(compactDuration(session.process.startTime, now));
  look.lastActivity = session.lastActivity ? qtext(compactAgo(*session.lastActivity, now)) : unknownFigure;
  look.cpu = session.cpuPercent ? percentText(*session.cpuPercent) + "%" : unknownFigure;
  look.memory = session.process.residentBytes
                    ? qtext(formatMemory(static_cast<std::int64_t>(*session.process.residentBytes)))
                    : unknownFigure;
  look.waiting = session.activity == LiveSession::Activity::waiting;
  if (look.waiting) {
    look.waitingLine = session.lastActivity
                           ? "Waiting on you for " + qtext(compactDuration(*session.lastActivity, now))
                           : QStringLiteral("Waiting on you");
  }
  look.processIDText = std::to_string(session.process.pid);
  look.menu.push_back(QStringLiteral("Copy Process ID"));
  if (look.folder) look.menu.push_back(QStringLiteral("Copy Folder Path"));
  QStringList spoken{qtext(session.toolName), qtext(look.folderName), look.pillText,
                     "Started " + look.started, "Last activity " + look.lastActivity, "CPU " + look.cpu,
                     "Memory " + look.memory};
  if (look.waitingLine) spoken << *look.waitingLine;
  look.spoken = spoken.join(QStringLiteral(", "));
  return look;
}

QString helperDetailLine(const LiveSession& helper, Date now) {
  QStringList parts{"PID " + QString::number(helper.process.pid),
                    "up " + qtext(compactDuration(helper.process.startTime, now))};
  if (helper.process.residentBytes) {
    parts << qtext(formatMemory(static_cast<std::int64_t>(*helper.process.residentBytes)));
  }
  return parts.join(QStringLiteral(" · "));
}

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

LiveListLook presentLiveList(const AppModel& model, const std::optional<std::string>& tool) {
  LiveListLook look;
  const std::vector<LiveSession>& sessions = model.liveSessions();
  const std::vector<LiveSession>& helpers = model.backgroundHelpers();
  const Date now = model.context().clock.now();
  if (!model.hasScannedSessions()) {
    look.layout = LiveListLook::Layout::loading;
    return look;
  }
  if (sessions.empty()) {
    look.layout = LiveListLook::Layout::empty;
    look.helpers = helpers;
    return look;
  }
  look.layout = LiveListLook::Layout::list;

  look.shown = sessions;
  sortLiveSessions(look.shown);
  if (tool) std::erase_if(look.shown, [&](const LiveSession& session) { return session.toolID != *tool; });
  for (const LiveSession& helper : helpers) {
    if (!tool || helper.toolID == *tool) look.helpers.push_back(helper);
  }

  look.pills.push_back({QStringLiteral("All"), static_cast<int>(sessions.size()), !tool, std::nullopt});
  for (const LiveToolEntry& entry : liveToolEntries(sessions)) {
    look.pills.push_back({qtext(entry.name), entry.count, tool == entry.id, entry.id});
  }

  int working = 0, idle = 0;
  std::vector<const LiveSession*> waiting;
  double cpu = 0;
  for (const LiveSession& session : sessions) {
    if (session.activity == LiveSession::Activity::working) ++working;
    if (session.activity == LiveSession::Activity::idle) ++idle;
    if (session.activity == LiveSession::Activity::waiting) waiting.push_back(&session);
    if (session.cpuPercent) cpu += *session.cpuPercent;
  }
  look.running = {QStringLiteral("Running"), QString::number(sessions.size()), QString(),
                  QStringLiteral("%1 working, %2 waiting, %3 idle").arg(working).arg(waiting.size()).arg(idle), false};
  if (waiting.empty()) {
    look.waiting = {QStringLiteral("Waiting on you"), QStringLiteral("0"), QString(), QStringLiteral("Nobody's waiting"), false};
  } else {
    const LiveSession& first = *waiting.front();
    QString caption = qtext(sessionFolderName(first));
    if (first.lastActivity) caption += ", for " + qtext(compactDuration(*first.lastActivity, now));
    look.waiting = {QStringLiteral("Waiting on you"), QString::number(waiting.size()), QString(), caption, true};
  }
  if (const std::optional<UsageTotal> today = model.todayUsage()) {
    const std::string locale = displayLocaleName();
    look.tokens = {QStringLiteral("Tokens today"), qtext(readoutNumber(today->tokens, locale)),
                   qtext(readoutUnit(today->tokens, locale)),
                   today->cost > 0 ? "About " + formatUSD(today->cost, 0, 0) + " at API prices"
                                   : QStringLiteral("No priced tokens yet"),
                   false};
  } else {
    look.tokens = {QStringLiteral("Tokens today"), QStringLiteral("…"), QString(), QStringLiteral("Reading transcripts…"),
                   false};
  }
  look.cpu = {QStringLiteral("CPU"), percentText(cpu), QStringLiteral("%"), QStringLiteral("All agents together"), false};

  if (const auto& summaries = model.transcriptSummaries()) {
    const std::vector<UsageTotal> days = UsageSummary{SessionStore::usageRows(*summaries), model.usagePricer()}.byDay();
    const std::size_t first = days.size() > 14 ? days.size() - 14 : 0;
    for (std::size_t index = first; index < days.size(); ++index) {
      look.dailyTokens.push_back(static_cast<double>(days[index].tokens));
    }
  }
  look.cpuHistory = model.sessionCPUHistory();
  return look;
}

}  // namespace lanternwick
