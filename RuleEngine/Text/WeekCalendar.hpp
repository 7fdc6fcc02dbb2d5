#pragma once

// The calendar whose weeks group freed space: weeks begin on the first
// weekday of a locale (Sunday in en_US, Monday in de_DE) at midnight in a
// time zone. Beside DayCalendar, the one other place that asks ICU about dates.

#include "RuleEngine/Text/Date.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

class WeekCalendar {
 public:
  // The Gregorian calendar of a locale ("en_US", "de_DE") in a time zone
  // ("Europe/Berlin"). A zone the database doesn't know gives UTC.
  WeekCalendar(std::string_view localeID, std::string_view zoneID);

  // The calendar of the machine's own locale and time zone.
  static WeekCalendar current();

  // The first instant of the week holding `date`; nothing when the calendar
  // cannot tell.
  std::optional<Date> weekStart(Date date) const;

  // `date` moved by whole weeks in the calendar (so a week across a change
  // of daylight-saving time is 167 or 169 hours long); nothing when the
  // calendar cannot form it.
  std::optional<Date> addingWeeks(Date date, int weeks) const;

  struct State;  // the ICU calendar, behind a lock

 private:
  std::shared_ptr<State> state_;
};

}  // namespace lanternwick
