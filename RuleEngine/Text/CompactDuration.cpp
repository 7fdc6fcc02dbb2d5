/*
 * Writes the span between two dates as one or two units, and cuts that text down to its first unit
 * for ages.
 */
#include "RuleEngine/Text/CompactDuration.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace lanternwick {

std::string compactDuration(Date from, Date to) {
  // duration_cast truncates toward zero.
  const std::int64_t seconds =
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(to - from).count());
  const auto number = [](std::int64_t value) {
    return std::to_string(value);
  };
  if (seconds < 60) return number(seconds) + "s";
  if (seconds < 3600) return number(seconds / 60) + "m";
  if (seconds < 86400) {
    // The remainder below a whole hour gives the minutes: 7500 seconds are 2 hours and 300 seconds
    // over, so "2h 5m".
    const std::int64_t hours = seconds / 3600, minutes = seconds % 3600 / 60;
    return minutes == 0 ? number(hours) + "h" : number(hours) + "h " + number(minutes) + "m";
  }
  const std::int64_t days = seconds / 86400, hours = seconds % 86400 / 3600;
  return hours == 0 ? number(days) + "d" : number(days) + "d " + number(hours) + "h";
}

std::string compactAgo(Date from, Date to) {
  const std::string duration = compactDuration(from, to);
  // Without a space find returns npos and substr keeps the whole text, so "59s" becomes "59s ago"
  // and "3d 4h" becomes "3d ago".
  return duration.substr(0, duration.find(' ')) + " ago";
}

}  // namespace lanternwick
