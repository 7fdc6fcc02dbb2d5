/*
 * Turns the stored range text into a UsageRange, with month for missing or unknown text.
 */
#include "Lanternwick/Model/Settings/UsageRange.hpp"

namespace lanternwick {

UsageRange usageRangeFromStored(const std::optional<std::string>& stored) {
  if (!stored) return UsageRange::month;
  return enumFromText<UsageRange>(*stored).value_or(UsageRange::month);
}

}  // namespace lanternwick
