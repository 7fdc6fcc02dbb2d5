/*
 * Reads and writes ISO 8601 dates without any locale. parseISODate moves one index through the
 * text from left to right, collects the fields, and checks their ranges before it computes an
 * instant. isoDateText goes the other way, splitting an instant into a UTC day and the time within
 * it.
 */
#include "RuleEngine/Text/Date.hpp"

#include <cstdint>
#include <cstdio>

namespace lanternwick {

using namespace std::chrono;

namespace {

// Takes exactly `count` digits. After a failure the index and value may be left halfway, so
// callers must give up on the text. The index must not lie past the end, or the unsigned
// subtraction would wrap.
bool readDigits(std::string_view text, std::size_t& index, std::size_t count, int& value) {
  if (text.size() - index < count) return false;
  value = 0;
  for (std::size_t end = index + count; index < end; ++index) {
    if (text[index] < '0' || text[index] > '9') return false;
    value = value * 10 + (text[index] - '0');
  }
  return true;
}

bool readSeparator(std::string_view text, std::size_t& index, char separator) {
  if (index >= text.size() || text[index] != separator) return false;
  ++index;
  return true;
}

}  // namespace

std::optional<Date> parseISODate(std::string_view text, ISODateForms forms) {
  std::size_t index = 0;
  int yearNumber = 0, monthNumber = 0, dayNumber = 0, hour = 0, minute = 0, second = 0;
  // The widths are fixed: "2026-3-1" fails at the month because "3-" isn't two digits.
  if (!readDigits(text, index, 4, yearNumber) || !readSeparator(text, index, '-') ||
      !readDigits(text, index, 2, monthNumber) || !readSeparator(text, index, '-') ||
      !readDigits(text, index, 2, dayNumber) || !readSeparator(text, index, 'T') || !readDigits(text, index, 2, hour) ||
      !readSeparator(text, index, ':') || !readDigits(text, index, 2, minute) || !readSeparator(text, index, ':') ||
      !readDigits(text, index, 2, second)) {
    return std::nullopt;
  }
  nanoseconds fraction{0};
  if (forms.fraction && index < text.size() && text[index] == '.') {
    ++index;
    const std::size_t first = index;
    std::int64_t count = 0;
    // The first digit counts hundreds of millions of nanoseconds, so ".5" gives 500000000. After
    // nine divisions the scale is 0 and further digits add nothing.
    std::int64_t scale = 100'000'000;  // digits past the ninth are read and dropped
    while (index < text.size() && text[index] >= '0' && text[index] <= '9') {
      count += (text[index] - '0') * scale;
      scale /= 10;
      ++index;
    }
    if (index == first) return std::nullopt;
    fraction = nanoseconds(count);
  }
  if (index >= text.size()) return std::nullopt;  // no zone, no date
  int offsetMinutes = 0;
  if (text[index] == 'Z') {
    ++index;
  } else if (forms.offset && (text[index] == '+' || text[index] == '-')) {
    const int sign = text[index] == '-' ? -1 : 1;
    ++index;
    int offsetHours = 0, offsetRest = 0;
    if (!readDigits(text, index, 2, offsetHours)) return std::nullopt;
    // The colon is optional, so "+01:00" and "+0100" read alike.
    if (index < text.size() && text[index] == ':') ++index;
    if (!readDigits(text, index, 2, offsetRest) || offsetHours > 23 || offsetRest > 59) return std::nullopt;
    offsetMinutes = sign * (offsetHours * 60 + offsetRest);
  } else {
    return std::nullopt;
  }
  if (index != text.size()) return std::nullopt;
  const year_month_day calendar{year(yearNumber), month(static_cast<unsigned>(monthNumber)),
                                day(static_cast<unsigned>(dayNumber))};
  if (!calendar.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // Local time is ahead of UTC by the offset, hence the subtraction: 12:30:05+01:00 is 11:30:05Z.
  const auto instant = sys_days(calendar) + hours(hour) + minutes(minute) + seconds(second) - minutes(offsetMinutes);
  // A date the clock's nanoseconds can't hold (after 2262, before 1677) is no
  // date: converting it would overflow.
  if (instant <= time_point_cast<seconds>(Date::min()) || instant >= time_point_cast<seconds>(Date::max()))
    return std::nullopt;
  // The fraction comes last; the strict bounds above leave a whole second of room, and it is
  // always shorter than that.
  return time_point_cast<Date::duration>(instant) + duration_cast<Date::duration>(fraction);
}

std::string isoDateText(Date date) {
  // Rounding down, not toward zero, keeps dates before 1970 right: half a second before the epoch
  // is 23:59:59 of the previous day.
  const sys_seconds whole = floor<seconds>(date);
  const sys_days dayStart = floor<days>(whole);
  const year_month_day calendar(dayStart);
  const hh_mm_ss time(whole - dayStart);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(calendar.year()),
                static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace lanternwick
