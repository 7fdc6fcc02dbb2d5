#pragma once

// What the Usage view shows for a range: the totals of the days it covers,
// their texts (money, dates, captions, the price note) and which tool leads
// a model's row. Pure functions of the summaries, the pricer and "now", so
// every figure is tested without a screen.

#include "Lanternwick/Model/Settings/UsageRange.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "LanternwickKit/Sessions/UsageSummary.hpp"
#include "RuleEngine/Document/EnumText.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"
#include "RuleEngine/Text/MoneyText.hpp"

#include <QDate>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// "2025-06-09" (or "2025-6-9") as a date; none unless it holds exactly three
// whole numbers that make a real day. Empty pieces between dashes are skipped.
std::optional<QDate> dayKeyDate(std::string_view key);
// The abbreviated month and the day, in the user's locale: "Jun 9", and
// "Jun 9, 2025" with the year, for dates that span more than one year.
std::string shortDayText(const QDate& date, bool withYear = false);
// A day key as shown: its short date, or the key itself when it doesn't parse.
std::string dayKeyText(std::string_view key, bool withYear = false);

// The loaded pack's model prices; none without a pack.
UsagePricer packPricer(const std::optional<RulePack>& pack);

// The note under the tables; `pricesChecked` is the loaded pack's date of its
// price list, none without a pack or a date.
std::string usagePriceNote(const std::optional<std::string>& pricesChecked);

// The tool whose mark leads a model's row: "claude-code", "codex" or none.
std::optional<std::string> modelToolID(std::string_view model);

struct UsageLook {
  UsageTotal overall;
  std::vector<UsageTotal> days;  // oldest first
  std::vector<UsageTotal> projects;
  std::vector<UsageTotal> models;
  // "Jun 1 to Jun 9"; none without days.
  std::optional<std::string> dateSpan;
  std::string costText;     // the overall cost, whole dollars
  std::string costCaption;  // whether unpriced models are left out
  // "Today $3.00" when the last day is today; none otherwise.
  std::optional<std::string> todayCost;
  std::string note;
};

UsageLook presentUsage(const std::vector<TranscriptSummary>& summaries, const UsagePricer& pricer, UsageRange range,
                       Date now, const DayCalendar& calendar, std::string_view home,
                       const std::optional<std::string>& pricesChecked);

}  // namespace lanternwick
