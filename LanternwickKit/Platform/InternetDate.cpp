#include "LanternwickKit/Platform/InternetDate.hpp"

#include <cstdio>

namespace lanternwick {

using namespace std::chrono;

std::string internetDateTime(system_clock::time_point date) {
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

std::optional<system_clock::time_point> parseInternetDateTime(std::string_view text) {
  constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != shape.size()) return std::nullopt;
  for (std::size_t index = 0; index < shape.size(); ++index) {
    const bool digit = text[index] >= '0' && text[index] <= '9';
    if (shape[index] == 'd' ? !digit : text[index] != shape[index]) return std::nullopt;
  }
  auto number = [&](std::size_t offset, std::size_t length) {
    int value = 0;
    for (std::size_t index = offset; index < offset + length; ++index) value = value * 10 + (text[index] - '0');
    return value;
  };
  const year_month_day calendar{year(number(0, 4)), month(static_cast<unsigned>(number(5, 2))),
                                day(static_cast<unsigned>(number(8, 2)))};
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!calendar.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return sys_days(calendar) + hours(hour) + minutes(minute) + seconds(second);
}

}  // namespace lanternwick
