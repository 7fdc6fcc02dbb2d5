/*
 * Picks the app's display locale and formats days and times in it. Qt's day and time values become
 * UTC instants, which dateText then formats in UTC again.
 */
#include "Lanternwick/Model/DisplayLocale.hpp"

#include "RuleEngine/Text/DateText.hpp"

#include <QDateTime>
#include <QTimeZone>

namespace lanternwick {

QLocale displayLocale() {
  QLocale locale;
  if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

std::string displayLocaleName() { return displayLocale().name().toStdString(); }

Date calendarDayDate(const QDate& day) {
  // Noon is twelve hours from either midnight, so the instant stays well inside its day.
  return Date{std::chrono::seconds(QDateTime(day, QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch())};
}

QString shortTimeText(const QTime& time, const QLocale& locale) {
  // The date only carries the time; UTC has no daylight-saving gap, so 02:30 stays 02:30.
  const Date at{std::chrono::seconds(QDateTime(QDate(2000, 1, 3), time, QTimeZone::utc()).toSecsSinceEpoch())};
  return QString::fromStdString(dateText(at, DateTextStyle::shortTime, locale.name().toStdString(), "UTC"));
}

std::string calendarDayText(const QDate& day, DateTextStyle style) {
  return dateText(calendarDayDate(day), style, displayLocaleName(), "UTC");
}

}  // namespace lanternwick
