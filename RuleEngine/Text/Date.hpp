#pragma once

// The program's one type for a point in time, and its one reader and writer
// of dates as text: every stored, compared or shown moment is a `Date`,
// whatever its source (a file's times, a log line, git, another program).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

using Date = std::chrono::system_clock::time_point;

// The forms of an ISO 8601 date and time a reading takes. Every form has a
// whole calendar date, "T", the time to the second and a zone ("Z" at least).
struct ISODateForms {
  bool fraction = true;  // a fraction of a second after the seconds: ".5", ".123456789"
  bool offset = true;    // a numeric offset from UTC, "+01:00" or "+0100", besides "Z"
};

// The date the whole text names, "2026-03-01T12:30:05Z" or with what `forms`
// allows; nothing for any other shape, a field out of range or a day the
// calendar hasn't (February 30).
std::optional<Date> parseISODate(std::string_view text, ISODateForms forms = {});

// The date in UTC with whole seconds, "2026-03-01T09:30:00Z": what a reading
// with no forms allowed reads back.
std::string isoDateText(Date date);

}  // namespace lanternwick
