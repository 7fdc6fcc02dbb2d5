#pragma once

// Counts in a locale's compact short notation ("1.2K", "3M" in English, "1,2 k"
// in French), as ICU's locale data writes them, with at most one fraction
// digit. Numbers below a thousand come out whole, as they are.

#include <cstdint>
#include <string>
#include <string_view>

namespace lanternwick {

// The value in the locale's compact short notation, in UTF-8. The locale is an
// ICU or POSIX name ("en_US", "de-DE"); a name ICU doesn't know takes its root
// locale's data. Never empty: when ICU fails the plain decimal digits come back.
std::string compactNumberText(std::int64_t value, std::string_view locale);

// The compact text split for a readout, so the unit can be drawn smaller:
// the leading run of numbers (any script), "." and "," ("1.2" of "1.2K"),
// and what follows it ("K", possibly empty).
std::string readoutNumber(std::int64_t value, std::string_view locale);
std::string readoutUnit(std::int64_t value, std::string_view locale);

}  // namespace lanternwick
