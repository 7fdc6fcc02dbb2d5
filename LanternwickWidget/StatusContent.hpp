#pragma once

// What the widget shows for one reading, decided without a widget: the empty
// state, or the header and the status lines of the small or the medium
// layout, each line's words, symbol and whether it is highlighted. The view
// only places and paints these.

#include "LanternwickWidget/WidgetSnapshot.hpp"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace lanternwick::widget {

// The sizes a widget comes in; `other` stands for a size this program
// doesn't know, drawn as medium.
enum class WidgetFamily { small, medium, other };

// The family named on the command line ("small", "medium"); anything else is `other`.
WidgetFamily widgetFamilyFromText(const QString& text);

// The drawn symbols, named after what they show.
enum class StatusSymbol { attention, allClear, servers, config, agents, disk };

// One reading of the snapshot file: when it was made and what it held.
struct StatusEntry {
  QDateTime date;
  std::optional<WidgetSnapshot> snapshot;

  bool operator==(const StatusEntry&) const = default;
};

struct StatusLine {
  StatusSymbol symbol = StatusSymbol::servers;
  QString text;
  bool highlighted = false;

  bool operator==(const StatusLine&) const = default;
};

enum class StatusLayout { empty, small, medium };

struct StatusContent {
  StatusLayout layout = StatusLayout::empty;
  // The header: "Needs a look" with the attention symbol in orange, or
  // "All clear" with the seal in green. The empty state's title is
  // "Lanternwick" and its caption the one sentence below.
  QString title;
  StatusSymbol headerSymbol = StatusSymbol::allClear;
  bool needsLook = false;
  QString caption;
  // Medium: when the app wrote the status, as a time of day.
  QString updatedTime;
  // Small: top to bottom. Medium: row by row, left to right (servers,
  // agents, configuration, disk).
  std::vector<StatusLine> lines;
};

inline constexpr auto emptyStateTitle = "Lanternwick";
inline constexpr auto emptyStateCaption = "Open Lanternwick once to fill this in.";

// A time of day in the locale's short form, as the app writes it: "10:55 AM"
// for English and for the C locale.
QString timeOfDayText(const QDateTime& moment, const QLocale& locale);

// `timeOfDay` words the snapshot's `updated` in the medium layout.
StatusContent statusContent(const StatusEntry& entry, WidgetFamily family, QString (*timeOfDay)(const QDateTime&));
// The same with the system locale's short time in local time.
StatusContent statusContent(const StatusEntry& entry, WidgetFamily family);

}  // namespace lanternwick::widget
