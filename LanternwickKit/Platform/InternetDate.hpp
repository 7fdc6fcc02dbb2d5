#pragma once

// Dates written as text for people and other programs to read: the internet
// date-time form in UTC with whole seconds, "2026-03-01T09:30:00Z".

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// The date in UTC, its fraction of a second dropped.
std::string internetDateTime(std::chrono::system_clock::time_point date);

// Exactly "YYYY-MM-DDTHH:MM:SSZ" with a real calendar date and time; any other
// form (a fraction of a second, another zone, a missing part) gives nothing.
std::optional<std::chrono::system_clock::time_point> parseInternetDateTime(std::string_view text);

// The same form with "Z" or a numeric offset from UTC, "+01:00" (or "+0100"),
// as other programs write their dates; a fraction of a second still gives nothing.
std::optional<std::chrono::system_clock::time_point> parseInternetDateTimeWithOffset(std::string_view text);

}  // namespace lanternwick
