/*
 * Words the time of the last check; in configSubtitle a running check comes before any finish
 * time, so a new check hides the old time until it ends.
 */
#include "Lanternwick/Model/Config/ConfigScreenPresenter.hpp"

#include "RuleEngine/Text/DateText.hpp"

namespace lanternwick {

std::string checkedAtText(Date finishedAt, std::string_view locale, std::string_view timeZone) {
  return "Checked at " + dateText(finishedAt, DateTextStyle::shortTime, locale, timeZone);
}

std::string configSubtitle(bool isChecking, const std::optional<Date>& finishedAt, std::string_view locale,
                           std::string_view timeZone) {
  if (isChecking) return "Checking\u2026";
  if (!finishedAt) return {};
  return checkedAtText(*finishedAt, locale, timeZone);
}

}  // namespace lanternwick
