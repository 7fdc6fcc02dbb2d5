#pragma once

// The Usage view's range: a view preference, kept with the appearance and
// the shortcut, which the usage presenter takes as an argument.

#include "RuleEngine/Document/EnumText.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// The days the Usage view covers: today and the 6 or 29 before, or every row.
enum class UsageRange { week, month, all };

constexpr auto textTable(UsageRange) {
  return enumTexts<UsageRange>(
      {{UsageRange::week, "7 days"}, {UsageRange::month, "30 days"}, {UsageRange::all, "All time"}});
}

// Where the chosen range is kept between runs.
inline constexpr std::string_view usageRangeKey = "Lanternwick.usageRange";
// A stored text that names no range reads as the default, 30 days.
UsageRange usageRangeFromStored(const std::optional<std::string>& stored);

}  // namespace lanternwick
