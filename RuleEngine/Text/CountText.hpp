#pragma once

// Counts in words, English plurals only: the noun for exactly one, the other
// for every other count (zero too).

#include <concepts>
#include <string>
#include <string_view>

namespace lanternwick {

// `one` for a count of exactly 1, else `many`.
template <std::integral Count>
std::string_view pluralNoun(Count count, std::string_view one, std::string_view many) {
  return count == 1 ? one : many;
}

// The count and its noun: "1 file", "0 files", "12 files".
template <std::integral Count>
std::string counted(Count count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(pluralNoun(count, one, many));
}

}  // namespace lanternwick
