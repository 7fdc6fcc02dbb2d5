#include "LanternwickWidget/StatusContent.hpp"

#include "LanternwickWidget/ByteText.hpp"

#include <QLocale>

namespace lanternwick::widget {
namespace {

// Counts are plain digits, and the words after them are the same for 1 as for
// any other count ("1 agents running"): the widget has room for one form.
QString counted(std::int64_t count, const char* words) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(words);
}

QString systemTimeOfDay(const QDateTime& moment) {
  return QLocale::system().toString(moment.toLocalTime().time(), QLocale::ShortFormat);
}

}  // namespace

WidgetFamily widgetFamilyFromText(const QString& text) {
  if (text == QLatin1String("small")) return WidgetFamily::small;
  if (text == QLatin1String("medium")) return WidgetFamily::medium;
  return WidgetFamily::other;
}

StatusContent statusContent(const StatusEntry& entry, WidgetFamily family, QString (*timeOfDay)(const QDateTime&)) {
  StatusContent content;
  if (!entry.snapshot) {
    content.layout = StatusLayout::empty;
    content.title = QLatin1String(emptyStateTitle);
    content.caption = QLatin1String(emptyStateCaption);
    return content;
  }
  const WidgetSnapshot& s = *entry.snapshot;
  // Only what the user has to act on turns the header: servers left running
  // and configuration errors, never notes, disk or agents.
  content.needsLook = s.serversLeftBehind >= 1 || s.configErrors >= 1;
  content.title = content.needsLook ? QStringLiteral("Needs a look") : QStringLiteral("All clear");
  content.headerSymbol = content.needsLook ? StatusSymbol::attention : StatusSymbol::allClear;

  const bool leftBehind = s.serversLeftBehind >= 1;
  const bool errors = s.configErrors >= 1;
  if (family == WidgetFamily::small) {
    content.layout = StatusLayout::small;
    content.lines = {
        {StatusSymbol::servers,
         leftBehind ? counted(s.serversLeftBehind, "left behind") : counted(s.devServers, "dev servers"), leftBehind},
        {StatusSymbol::config,
         errors ? counted(s.configErrors, "config errors") : counted(s.configIssues, "config notes"), errors},
        {StatusSymbol::agents, counted(s.liveSessions, "agents running"), false},
    };
    return content;
  }
  content.layout = StatusLayout::medium;
  content.updatedTime = timeOfDay(s.updated);
  const QString disk = s.reclaimableBytes ? formatFileBytes(*s.reclaimableBytes) + QStringLiteral(" to reclaim")
                                          : QStringLiteral("Measuring disk");
  content.lines = {
      {StatusSymbol::servers,
       leftBehind ? counted(s.serversLeftBehind, "servers left behind") : counted(s.devServers, "dev servers running"),
       leftBehind},
      {StatusSymbol::agents,
       counted(s.liveSessions, "agents, ") + counted(s.workingSessions, "working"), false},
      {StatusSymbol::config,
       errors ? counted(s.configErrors, "config errors") : counted(s.configIssues, "config issues"), errors},
      {StatusSymbol::disk, disk, false},
  };
  return content;
}

StatusContent statusContent(const StatusEntry& entry, WidgetFamily family) {
  return statusContent(entry, family, systemTimeOfDay);
}

}  // namespace lanternwick::widget
