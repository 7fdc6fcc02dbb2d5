#pragma once

// The Config screen's tabs and the header line that says when the last
// check finished.

#include "RuleEngine/Document/EnumText.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// The tabs in the order of the tab control; each text is also its title.
enum class ConfigTab { findings, inventory, history };

constexpr auto textTable(ConfigTab) {
  return enumTexts<ConfigTab>(
      {{ConfigTab::findings, "Findings"}, {ConfigTab::inventory, "Inventory"}, {ConfigTab::history, "History"}});
}

// "Checked at " and the time of day in the short time style: the one way
// every screen says when the last check ended. Empty `locale` and
// `timeZone`: the user's.
std::string checkedAtText(Date finishedAt, std::string_view locale = {}, std::string_view timeZone = {});

// "Checking…" while a check runs; empty before the first report; else
// "Checked at " and the report's time of day in the short time style.
// Empty `locale` and `timeZone`: the user's.
std::string configSubtitle(bool isChecking, const std::optional<Date>& finishedAt, std::string_view locale = {},
                           std::string_view timeZone = {});

}  // namespace lanternwick
