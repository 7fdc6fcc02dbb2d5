#pragma once

// A moment as a person says it from now: "yesterday", "2 hours ago", "in 3
// days". Unit names are written out in full, and a word stands in for a count
// where the language has one (yesterday, tomorrow, last week).

#include "RuleEngine/Text/Date.hpp"

#include <string>
#include <string_view>

namespace lanternwick {

// `date` against `now` in the largest whole unit that fits (seconds up to
// years), in the language of `localeID` ("en_US", "de_DE"; empty: the
// machine's own). Never fails: a formatter the locale can't give falls back
// to English.
std::string relativeDateText(Date date, Date now, std::string_view localeID = {});

}  // namespace lanternwick
