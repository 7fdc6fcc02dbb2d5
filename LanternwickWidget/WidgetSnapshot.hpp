#pragma once

// The status the app leaves for the widget in "widget.json", and the widget's
// own reading of it. The widget is a program of its own that links Qt alone,
// so it keeps this copy of the record rather than the app's; the file format
// binds the two. The format, what each field means and what this reader takes
// are described once, in LanternwickKit/System/WidgetSnapshot.hpp; anything
// else is no snapshot at all, and the widget shows its empty state rather
// than a partly filled one.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace lanternwick::widget {

// The app's record, field for field; `updated` in UTC.
struct WidgetSnapshot {
  QDateTime updated;
  std::int64_t serversLeftBehind = 0;
  std::int64_t devServers = 0;
  std::int64_t configErrors = 0;
  std::int64_t configIssues = 0;
  std::optional<std::int64_t> reclaimableBytes;
  std::int64_t liveSessions = 0;
  std::int64_t workingSessions = 0;

  bool operator==(const WidgetSnapshot&) const = default;
};

// The file's text as a snapshot; none when it isn't a valid one.
std::optional<WidgetSnapshot> decodeWidgetSnapshot(const QByteArray& json);

// ISO-8601 date-time text with a zone: "2026-12-16T10:00:00Z",
// "2026-12-16T10:00:00.123Z", "2026-12-16T11:00:00+01:00". Text without a
// zone, with a space for "T" or with fields out of range is none.
std::optional<QDateTime> parseISODateTime(const QString& text);

// The example the widget shows where no real status is wanted (`--preview`).
WidgetSnapshot sampleSnapshot(const QDateTime& now);

}  // namespace lanternwick::widget
