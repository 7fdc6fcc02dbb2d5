#include "LanternwickWidget/WidgetSnapshot.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace lanternwick::widget {
namespace {

// A count as the writer makes it: a JSON number that is whole and not
// negative. 2.5, "2", true and null are not counts.
std::optional<std::int64_t> count(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  // toInteger answers its default for a number that isn't a whole int64;
  // asking with two defaults tells that apart from a number equal to one.
  const qint64 first = value.toInteger(-1);
  if (first != value.toInteger(-2) || first < 0) return std::nullopt;
  return first;
}

bool digitsAt(const QString& text, qsizetype from, qsizetype length, int& out) {
  if (from + length > text.size()) return false;
  out = 0;
  for (qsizetype i = from; i < from + length; ++i) {
    const QChar c = text[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    out = out * 10 + (c.unicode() - '0');
  }
  return true;
}

bool charAt(const QString& text, qsizetype at, char expected) {
  return at < text.size() && text[at] == QLatin1Char(expected);
}

}  // namespace

std::optional<QDateTime> parseISODateTime(const QString& text) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digitsAt(text, 0, 4, year) || !charAt(text, 4, '-') || !digitsAt(text, 5, 2, month) || !charAt(text, 7, '-') ||
      !digitsAt(text, 8, 2, day) || !(charAt(text, 10, 'T') || charAt(text, 10, 't')) || !digitsAt(text, 11, 2, hour) ||
      !charAt(text, 13, ':') || !digitsAt(text, 14, 2, minute) || !charAt(text, 16, ':') ||
      !digitsAt(text, 17, 2, second)) {
    return std::nullopt;
  }
  qsizetype at = 19;
  int milliseconds = 0;
  if (charAt(text, at, '.')) {
    ++at;
    const qsizetype fractionStart = at;
    int place = 100;
    while (at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9')) {
      milliseconds += (text[at].unicode() - '0') * place;
      place /= 10;
      ++at;
    }
    if (at == fractionStart) return std::nullopt;
  }
  int offsetSeconds = 0;
  if (charAt(text, at, 'Z') || charAt(text, at, 'z')) {
    ++at;
  } else if (charAt(text, at, '+') || charAt(text, at, '-')) {
    const int sign = charAt(text, at, '-') ? -1 : 1;
    int offsetHours = 0, offsetMinutes = 0;
    if (!digitsAt(text, at + 1, 2, offsetHours) || !charAt(text, at + 3, ':') ||
        !digitsAt(text, at + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
      return std::nullopt;
    }
    offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    at += 6;
  } else {
    return std::nullopt;  // a time without a zone could be any moment
  }
  if (at != text.size()) return std::nullopt;

  const QDate date(year, month, day);
  const QTime time(hour, minute, second, milliseconds);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // Counted from UTC rather than through a zone of that offset: Qt's offset
  // zones stop at 14 hours, and a QDateTime with one past that silently reads
  // as UTC, hours away from the moment the text names.
  return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

std::optional<WidgetSnapshot> decodeWidgetSnapshot(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();

  const QJsonValue updated = object.value(QLatin1String("updated"));
  if (!updated.isString()) return std::nullopt;
  std::optional<QDateTime> date = parseISODateTime(updated.toString());
  if (!date) return std::nullopt;

  WidgetSnapshot snapshot;
  snapshot.updated = *date;
  const struct {
    const char* key;
    std::int64_t WidgetSnapshot::*field;
  } counts[] = {
      {"serversLeftBehind", &WidgetSnapshot::serversLeftBehind}, {"devServers", &WidgetSnapshot::devServers},
      {"configErrors", &WidgetSnapshot::configErrors},           {"configIssues", &WidgetSnapshot::configIssues},
      {"liveSessions", &WidgetSnapshot::liveSessions},           {"workingSessions", &WidgetSnapshot::workingSessions},
  };
  for (const auto& field : counts) {
    std::optional<std::int64_t> value = count(object.value(QLatin1String(field.key)));
    if (!value) return std::nullopt;
    snapshot.*field.field = *value;
  }
  const QJsonValue reclaimable = object.value(QLatin1String("reclaimableBytes"));
  if (!reclaimable.isUndefined() && !reclaimable.isNull()) {
    snapshot.reclaimableBytes = count(reclaimable);
    if (!snapshot.reclaimableBytes) return std::nullopt;
  }
  return snapshot;
}

WidgetSnapshot sampleSnapshot(const QDateTime& now) {
  return WidgetSnapshot{
      .updated = now,
      .serversLeftBehind = 0,
      .devServers = 2,
      .configErrors = 0,
      .configIssues = 3,
      .reclaimableBytes = 4'200'000'000,
      .liveSessions = 2,
      .workingSessions = 1,
  };
}

}  // namespace lanternwick::widget
