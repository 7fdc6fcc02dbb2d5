/*
 * Finds the calendar day an instant falls on in one time zone, with the instants that bound it.
 * The constructor settles the zone and hands it to one ICU calendar, which `day` then moves about
 * under a lock, since each question overwrites the calendar's fields. `firstDayOfLast` walks back
 * through `day`, and `DayKeyCache` calls it again only when an instant leaves the day it holds.
 */
#include "RuleEngine/Text/DayCalendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace lanternwick {

// Copies of a `DayCalendar` point to the same Zone, so they share this lock as well as the
// calendar.
struct DayCalendar::Zone {
  std::mutex lock;  // ICU calendars keep their fields between calls
  std::unique_ptr<icu::Calendar> calendar;
};

namespace {

UDate toUDate(Date date) { return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count(); }

Date fromUDate(UDate milliseconds) {
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double, std::milli>(milliseconds)));
}

std::shared_ptr<DayCalendar::Zone> makeZone(icu::TimeZone* timeZone) {
  auto zone = std::make_shared<DayCalendar::Zone>();
  UErrorCode status = U_ZERO_ERROR;
  zone->calendar = std::make_unique<icu::GregorianCalendar>(timeZone, status);  // adopts the zone
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    zone->calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), status);
  }
  return zone;
}

}  // namespace

DayCalendar::DayCalendar(std::string_view zoneID) {
  icu::UnicodeString name =
      icu::UnicodeString::fromUTF8(icu::StringPiece(zoneID.data(), static_cast<int32_t>(zoneID.size())));
  icu::TimeZone* timeZone = icu::TimeZone::createTimeZone(name);
  // ICU answers an unknown name with its "Etc/Unknown" zone rather than null. Swapping that for
  // GMT makes `zoneID` report a real zone.
  if (*timeZone == icu::TimeZone::getUnknown()) {
    delete timeZone;
    timeZone = icu::TimeZone::getGMT()->clone();
  }
  zone_ = makeZone(timeZone);
}

// The host's zone is read once, here; a calendar already made keeps its zone when the machine's
// changes.
DayCalendar DayCalendar::current() {
  icu::TimeZone* timeZone = icu::TimeZone::detectHostTimeZone();
  icu::UnicodeString name;
  timeZone->getID(name);
  delete timeZone;
  std::string text;
  name.toUTF8String(text);
  return DayCalendar(text);
}

std::string DayCalendar::zoneID() const {
  std::lock_guard guard(zone_->lock);
  icu::UnicodeString name;
  zone_->calendar->getTimeZone().getID(name);
  std::string text;
  name.toUTF8String(text);
  return text;
}

DayCalendar::Day DayCalendar::day(Date date) const {
  std::lock_guard guard(zone_->lock);
  icu::Calendar& calendar = *zone_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.clear();
  calendar.setTime(toUDate(date), status);
  // A field the calendar cannot give counts 0.
  auto field = [&](UCalendarDateFields name, int offset) {
    UErrorCode fieldStatus = U_ZERO_ERROR;
    int32_t value = calendar.get(name, fieldStatus);
    return U_FAILURE(fieldStatus) ? 0 : value + offset;
  };
  const int year = field(UCAL_YEAR, 0);
  const int month = field(UCAL_MONTH, 1);
  const int dayOfMonth = field(UCAL_DATE, 0);
  char key[48];
  std::snprintf(key, sizeof key, "%04d-%02d-%02d", year, month, dayOfMonth);

  // Start and end both begin as the instant itself. That empty range stays when ICU fails or its
  // bounds don't enclose the instant, and `DayKeyCache::key` recognizes it.
  Day result{key, date, date};
  calendar.set(UCAL_HOUR_OF_DAY, 0);
  calendar.set(UCAL_MINUTE, 0);
  calendar.set(UCAL_SECOND, 0);
  calendar.set(UCAL_MILLISECOND, 0);
  UDate start = calendar.getTime(status);
  // Adding a calendar day, not 24 hours, keeps the end at local midnight: in Europe/Berlin
  // 2026-03-29 runs from 23:00 UTC to 22:00 UTC, 23 hours.
  calendar.add(UCAL_DATE, 1, status);
  UDate end = calendar.getTime(status);
  if (U_SUCCESS(status) && start <= toUDate(date) && toUDate(date) < end) {
    result.start = fromUDate(start);
    result.end = fromUDate(end);
  }
  return result;
}

// For 3 days and an instant on 2026-03-02 the loop steps twice, over 03-01 to "2026-02-28". With
// `days` of 1 or less it doesn't run, and today's key comes back.
std::string DayCalendar::firstDayOfLast(int days, Date now) const {
  Day first = day(now);
  // Stepping back a day at a time from each day's start keeps to calendar
  // days, so a day of 23 or 25 hours doesn't shift the start.
  for (int step = 1; step < days; ++step) first = day(first.start - std::chrono::seconds(1));
  return first.key;
}

// The reference points into the cache, so a later call for another day changes the text behind it.
// The end is exclusive: an instant equal to it belongs to the next day.
const std::string& DayKeyCache::key(Date date) {
  if (!filled_ || date < last_.start || date >= last_.end) {
    last_ = calendar_.day(date);
    filled_ = true;
    // A day whose bounds could not be had answers only for its own instant.
    if (last_.start == last_.end) last_.end = last_.start + Date::duration(1);
  }
  return last_.key;
}

}  // namespace lanternwick
