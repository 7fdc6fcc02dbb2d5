#pragma once

// Dates and times as the screens show them, in the user's locale and time
// zone (ICU's defaults) unless given: the one place dates are formatted for
// people. ICU puts a narrow no-break space before "AM"/"PM" and thin spaces
// in some ranges; they come out as plain spaces, as the rest of the app
// writes them.

#include "RuleEngine/Text/Date.hpp"

#include <string>
#include <string_view>

namespace lanternwick {

enum class DateTextStyle {
  shortTime,        // "3:41 PM"
  abbreviatedDate,  // "Jun 9, 2025"
  dateAndTime,      // "Jun 9, 2025 at 3:41 PM"
  monthDay,         // "May 6"
  weekdayMonthDay,  // "Monday, June 9"
};

// Empty `locale` and `timeZone`: the user's (ICU's default locale and the
// process's time zone). Empty text when ICU can't format the date.
std::string dateText(Date date, DateTextStyle style, std::string_view locale = {}, std::string_view timeZone = {});

}  // namespace lanternwick
