/*
 * Turns one reading of the status into the words, symbols and highlights to be painted. The
 * three-argument `statusContent` decides: without a snapshot it stops at the empty state,
 * otherwise the counts settle the header first and then the lines of the small or the medium
 * layout. The two-argument form hands it a time formatter that follows the system locale. Nothing
 * is kept between calls.
 */
#include "LanternwickWidget/StatusContent.hpp"

#include "LanternwickWidget/ByteText.hpp"

#include <QLocale>

namespace lanternwick::widget {
namespace {

// Counts are plain digits, followed by the words for one or for any other
// count ("1 agent running", "2 agents running").
QString counted(std::int64_t count, const char* one, const char* many) {
  // One is the single count that takes `one`; zero takes `many`, giving "0 agents running".
  // Wording without a plural is passed twice.
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// Binds the system locale, because `statusContent` takes a plain function pointer whose sole
// argument is the moment.
QString systemTimeOfDay(const QDateTime& moment) { return timeOfDayText(moment, QLocale::system()); }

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

  // A problem count replaces the ordinary count on its line: with 2 servers left behind and 3 dev
  // servers, the small layout says "2 left behind", highlighted, and the 3 isn't shown.
  const bool leftBehind = s.serversLeftBehind >= 1;
  const bool errors = s.configErrors >= 1;
  if (family == WidgetFamily::small) {
    content.layout = StatusLayout::small;
    content.lines = {
        {StatusSymbol::servers,
         leftBehind ? counted(s.serversLeftBehind, "left behind", "left behind")
                    : counted(s.devServers, "dev server", "dev servers"),
         leftBehind},
        {StatusSymbol::config,
         errors ? counted(s.configErrors, "config error", "config errors")
                : counted(s.configIssues, "config note", "config notes"),
         errors},
        {StatusSymbol::agents, counted(s.liveSessions, "agent running", "agents running"), false},
    };
    return content;
  }
  // Both `medium` and `other` get here.
  content.layout = StatusLayout::medium;
  content.updatedTime = timeOfDay(s.updated);
  // No figure and a figure of zero differ: the first reads "Measuring disk", the second "0 bytes
  // to reclaim".
  const QString disk = s.reclaimableBytes ? formatFileBytes(*s.reclaimableBytes) + QStringLiteral(" to reclaim")
                                          : QStringLiteral("Measuring disk");
  content.lines = {
      {StatusSymbol::servers,
       leftBehind ? counted(s.serversLeftBehind, "server left behind", "servers left behind")
                  : counted(s.devServers, "dev server running", "dev servers running"),
       leftBehind},
      {StatusSymbol::agents,
       counted(s.liveSessions, "agent, ", "agents, ") + counted(s.workingSessions, "working", "working"), false},
      {StatusSymbol::config,
       errors ? counted(s.configErrors, "config error", "config errors")
              : counted(s.configIssues, "config issue", "config issues"),
       errors},
      {StatusSymbol::disk, disk, false},
  };
  return content;
}

QString timeOfDayText(const QDateTime& moment, const QLocale& locale) {
  // The C locale (LANG=C.UTF-8) writes seconds in a short time; the app
  // reads it as English, and so does its widget.
  const QLocale shown = locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
  QString text = shown.toString(moment.toLocalTime().time(), QLocale::ShortFormat);
  // Some locale data puts a narrow no-break space (U+202F) before AM or PM; a plain space keeps
  // the text the same everywhere.
  text.replace(QChar(0x202F), QChar(' '));
  return text;
}

StatusContent statusContent(const StatusEntry& entry, WidgetFamily family) {
  return statusContent(entry, family, systemTimeOfDay);
}

}  // namespace lanternwick::widget
