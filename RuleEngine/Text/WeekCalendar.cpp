/*
 * Answers week questions by setting one ICU calendar to a date, shifting its fields and reading
 * the instant back. The constructor builds that calendar once, or leaves it empty when ICU reports
 * a failure, and both queries then return nothing. Copies share the calendar through `state_`, so
 * a query holds the lock from setting the date until it has read the result.
 */
#include "RuleEngine/Text/WeekCalendar.hpp"

#include "RuleEngine/Text/DayCalendar.hpp"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <mutex>

namespace lanternwick {

struct WeekCalendar::State {
  std::mutex lock;  // ICU calendars keep their fields between calls
  std::unique_ptr<icu::Calendar> calendar;
};

namespace {

UDate toUDate(Date date) { return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count(); }

Date fromUDate(UDate milliseconds) {
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double, std::milli>(milliseconds)));
}

// The calendar set to `date`; the caller holds the lock.
icu::Calendar& calendarAt(WeekCalendar::State& state, Date date, UErrorCode& status);

}  // namespace

WeekCalendar::WeekCalendar(std::string_view localeID, std::string_view zoneID) : state_(std::make_shared<State>()) {
  icu::UnicodeString name =
      icu::UnicodeString::fromUTF8(icu::StringPiece(zoneID.data(), static_cast<int32_t>(zoneID.size())));
  icu::TimeZone* timeZone = icu::TimeZone::createTimeZone(name);
  // ICU answers an unrecognised name with its unknown zone, not with null. GMT is cloned because
  // `getGMT` keeps ownership of its zone, while the calendar below adopts the one it is given.
  if (*timeZone == icu::TimeZone::getUnknown()) {
    delete timeZone;
    timeZone = icu::TimeZone::getGMT()->clone();
  }
  // The locale only chooses the first weekday: the calendar itself is always
  // Gregorian, whatever calendar the locale would name.
  std::string locale(localeID);
  locale += "@calendar=gregorian";
  UErrorCode status = U_ZERO_ERROR;
  state_->calendar.reset(icu::Calendar::createInstance(timeZone, icu::Locale(locale.c_str()), status));  // adopts
  if (U_FAILURE(status)) state_->calendar.reset();
}

WeekCalendar WeekCalendar::current() {
  return WeekCalendar(icu::Locale::getDefault().getName(), DayCalendar::current().zoneID());
}

namespace {

icu::Calendar& calendarAt(WeekCalendar::State& state, Date date, UErrorCode& status) {
  state.calendar->clear();
  state.calendar->setTime(toUDate(date), status);
  return *state.calendar;
}

}  // namespace

std::optional<Date> WeekCalendar::weekStart(Date date) const {
  // Tested before locking, since the pointer no longer changes once the constructor is done.
  if (!state_->calendar) return std::nullopt;
  std::lock_guard guard(state_->lock);
  UErrorCode status = U_ZERO_ERROR;
  icu::Calendar& calendar = calendarAt(*state_, date, status);
  const int32_t weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
  // Days back to the first weekday, 0 to 6. ICU counts Sunday as 1, so a Sunday in weeks that
  // begin on Monday (2) gives (1 - 2 + 7) % 7 = 6; without the 7 it would be -1 and move forward.
  const int32_t back = (weekday - static_cast<int32_t>(calendar.getFirstDayOfWeek(status)) + 7) % 7;
  calendar.add(UCAL_DATE, -back, status);
  calendar.set(UCAL_HOUR_OF_DAY, 0);
  calendar.set(UCAL_MINUTE, 0);
  calendar.set(UCAL_SECOND, 0);
  calendar.set(UCAL_MILLISECOND, 0);
  const UDate start = calendar.getTime(status);
  // A failed status stays failed through later ICU calls, so one test covers the steps above.
  if (U_FAILURE(status) || start > toUDate(date)) return std::nullopt;
  return fromUDate(start);
}

std::optional<Date> WeekCalendar::addingWeeks(Date date, int weeks) const {
  if (!state_->calendar) return std::nullopt;
  std::lock_guard guard(state_->lock);
  UErrorCode status = U_ZERO_ERROR;
  icu::Calendar& calendar = calendarAt(*state_, date, status);
  // A negative count moves back.
  calendar.add(UCAL_WEEK_OF_YEAR, weeks, status);
  const UDate moved = calendar.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromUDate(moved);
}

}  // namespace lanternwick
