#pragma once

// Amounts of US dollars as the app writes them, in English whatever the
// user's locale: "$1,234.5", "$3.00", and a loss in parentheses, "($5)".

#include <string>

namespace lanternwick {

// The amount rounded to `maxDigits` fraction digits (halves away from zero),
// with trailing zero digits dropped down to `minDigits`; thousands grouped
// with commas. An amount that is negative before rounding keeps its
// parentheses even when it rounds to nothing: "($0)".
std::string formatUSD(double amount, int minDigits, int maxDigits);

}  // namespace lanternwick
