/*
 * Converts between time points and internet date-time text. Both parsers pass the first 19
 * characters to `localDateTime`, which checks them against a fixed shape with `readShape` and then
 * checks the calendar and clock ranges. What follows those characters decides the zone: one parser
 * takes only "Z", the other also applies a numeric offset.
 */
#include "LanternwickKit/Platform/InternetDate.hpp"

#include <array>
#include <cstdio>

namespace lanternwick {

using namespace std::chrono;

std::string internetDateTime(system_clock::time_point date) {
  // `floor` rounds towards the past also before 1970: half a second before the epoch becomes
  // 23:59:59 on 1969-12-31, and the time of day is never negative.
  const sys_seconds seconds = floor<std::chrono::seconds>(date);
  const sys_days day = floor<days>(seconds);
  const year_month_day calendar(day);
  const hh_mm_ss time(seconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(calendar.year()),
                static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

namespace {

// The digits of a shape such as "dd:dd" ('d' a digit, anything else itself),
// read as one number per run of digits; none when the text is not of the shape.
template <std::size_t count>
std::optional<std::array<int, count>> readShape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return std::nullopt;
  std::array<int, count> numbers{};
  std::size_t run = 0;
  for (std::size_t index = 0; index < shape.size(); ++index) {
    const bool digit = text[index] >= '0' && text[index] <= '9';
    if (shape[index] != 'd') {
      if (text[index] != shape[index]) return std::nullopt;
      // The first literal after a digit closes the current number. "09:30" with the shape "dd:dd"
      // builds 0, then 9, moves on at the colon, and ends as {9, 30}.
      if (index > 0 && shape[index - 1] == 'd') ++run;
      continue;
    }
    // A shape with more runs of digits than `count` fails here rather than writing past the array.
    if (!digit || run >= count) return std::nullopt;
    numbers[run] = numbers[run] * 10 + (text[index] - '0');
  }
  return numbers;
}

// "YYYY-MM-DDTHH:MM:SS" as a time in the zone it was written in.
std::optional<sys_seconds> localDateTime(std::string_view text) {
  auto numbers = readShape<6>(text, "dddd-dd-ddTdd:dd:dd");
  if (!numbers) return std::nullopt;
  const auto [yearNumber, monthNumber, dayNumber, hour, minute, second] = *numbers;
  const year_month_day calendar{year(yearNumber), month(static_cast<unsigned>(monthNumber)),
                                day(static_cast<unsigned>(dayNumber))};
  // `ok()` refuses dates such as February 30. A leap second written as 60 is refused too.
  if (!calendar.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return sys_days(calendar) + hours(hour) + minutes(minute) + seconds(second);
}

constexpr std::size_t localDateTimeLength = 19;

}  // namespace

std::optional<system_clock::time_point> parseInternetDateTime(std::string_view text) {
  if (text.size() != localDateTimeLength + 1 || text.back() != 'Z') return std::nullopt;
  return localDateTime(text.substr(0, localDateTimeLength));
}

std::optional<system_clock::time_point> parseInternetDateTimeWithOffset(std::string_view text) {
  // At least one character must follow the date and time, so `zone[0]` below exists.
  if (text.size() <= localDateTimeLength) return std::nullopt;
  auto local = localDateTime(text.substr(0, localDateTimeLength));
  if (!local) return std::nullopt;
  std::string_view zone = text.substr(localDateTimeLength);
  if (zone == "Z") return *local;
  if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
  // "+01:00", or "+0100" read as if it had its colon.
  const std::string hoursAndMinutes =
      zone.size() == 5 ? std::string(zone.substr(1, 2)) + ":" + std::string(zone.substr(3)) : std::string(zone.substr(1));
  auto offset = readShape<2>(hoursAndMinutes, "dd:dd");
  if (!offset || (*offset)[0] > 23 || (*offset)[1] > 59) return std::nullopt;
  const minutes east((*offset)[0] * 60 + (*offset)[1]);
  // An offset east of UTC means the local clock is ahead: 10:30 at "+01:00" is 09:30 UTC, so it is
  // subtracted, and a western one is added.
  return zone[0] == '+' ? *local - east : *local + east;
}

}  // namespace lanternwick
