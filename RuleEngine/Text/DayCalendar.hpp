#pragma once

// The calendar whose days group token use: the day an instant falls on in a
// given time zone. The one place of the services that asks ICU about dates, so
// that a day never depends on the process's TZ variable or on localtime.

#include "RuleEngine/Text/Date.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace lanternwick {

class DayCalendar {
 public:
  // The Gregorian calendar in the named time zone ("UTC", "Europe/Berlin"). A
  // name the zone database doesn't know gives UTC.
  explicit DayCalendar(std::string_view zoneID);

  // The calendar in the machine's own time zone.
  static DayCalendar current();

  // The zone's canonical name.
  std::string zoneID() const;

  // A day of the calendar: its key ("2026-03-01") and the instants where it
  // begins and where the next one begins.
  struct Day {
    std::string key;
    Date start;
    Date end;
  };

  // The day `date` falls on. Safe to call from several threads at once.
  Day day(Date date) const;

  // The key of the first of "the last `days` days": the day `now` falls on
  // and the `days` - 1 calendar days before it. Every window of the last few
  // days starts here, so two screens counting the same days agree.
  std::string firstDayOfLast(int days, Date now) const;

  struct Zone;  // the ICU calendar, behind a lock

 private:
  std::shared_ptr<Zone> zone_;
};

// Remembers the last day asked for, so that the many instants of one day cost
// one calendar question. One per reader; not shared between threads.
class DayKeyCache {
 public:
  explicit DayKeyCache(const DayCalendar& calendar) : calendar_(calendar) {}

  const std::string& key(Date date);

 private:
  const DayCalendar& calendar_;
  DayCalendar::Day last_;
  bool filled_ = false;
};

}  // namespace lanternwick
