#pragma once

// The order in which a file browser lists names: the collation of the user's
// locale (LC_ALL, else LC_COLLATE, else LANG), with runs of digits compared by
// their value, so "web2" comes before "web10".

#include <compare>
#include <string>
#include <string_view>

namespace lanternwick {

// Compares two UTF-8 texts. The collator is built once per thread; texts that
// collate alike compare equivalent.
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b);

// The same order with letters that differ only in case taken as alike
// ("alpha", "Beta", "gamma"; "web" and "Web" equivalent).
std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

// The ICU locale id for a POSIX locale value: "de_DE.UTF-8@euro" gives "de_DE";
// "C", "POSIX" and the empty text give "" (the root collation).
std::string collationLocaleID(std::string_view posixLocale);

}  // namespace lanternwick
