/*
 * Builds the totals and texts of the Usage view from transcript summaries. presentUsage prices the
 * rows, cuts them to the range and takes the overall, day, project and model totals from that one
 * summary, so they cover the same days. Day keys link the totals to the date texts: the helpers
 * parse a key into a date and write it in the user's locale, or fall back to the key itself.
 */
#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"

#include "Lanternwick/Model/DisplayLocale.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"

#include <algorithm>
#include <charconv>

namespace lanternwick {

std::optional<QDate> dayKeyDate(std::string_view key) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (start <= key.size()) {
    // Without a further dash the piece ends at the end of the key, and the next start lies past
    // it, which ends the loop.
    const std::size_t end = std::min(key.find('-', start), key.size());
    const std::string_view piece = key.substr(start, end - start);
    int number = 0;
    const auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    // A number must fill its piece. In "2025-06-9x" the last piece is dropped, two numbers remain
    // and there is no date.
    if (!piece.empty() && error == std::errc() && rest == piece.data() + piece.size()) numbers.push_back(number);
    start = end + 1;
  }
  if (numbers.size() != 3) return std::nullopt;
  const QDate date(numbers[0], numbers[1], numbers[2]);
  // Rejects numbers that make no real day, such as 2025-02-30.
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::string shortDayText(const QDate& date, bool withYear) {
  return calendarDayText(date, withYear ? DateTextStyle::abbreviatedDate : DateTextStyle::monthDay);
}

std::string dayKeyText(std::string_view key, bool withYear) {
  if (const std::optional<QDate> date = dayKeyDate(key)) return shortDayText(*date, withYear);
  return std::string(key);
}

UsagePricer packPricer(const std::optional<RulePack>& pack) {
  // A missing pack and a pack without prices both give the pricer an empty list.
  return UsagePricer(pack ? pack->defaults.modelPrices.value_or(std::vector<ModelPrice>{}) : std::vector<ModelPrice>{});
}

std::string usagePriceNote(const std::optional<std::string>& pricesChecked) {
  std::string note =
      "What these sessions would cost at Anthropic API prices, from the token counts in Claude Code and Codex "
      "transcripts on this computer.";
  if (pricesChecked) note += " Prices checked " + *pricesChecked + ".";
  note +=
      " A Claude or ChatGPT subscription is billed differently. Models without a known price count toward tokens but "
      "not cost. Cursor doesn't keep transcripts Lanternwick can read.";
  return note;
}

std::optional<std::string> modelToolID(std::string_view model) {
  std::string lower(model);
  // The unsigned parameter matters: std::tolower is undefined for negative values, which bytes
  // outside ASCII can be as plain char.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.contains("claude")) return "claude-code";
  // The two short names count only at the start, so "o3-mini" matches but a name that merely
  // contains "o3" doesn't.
  if (lower.contains("gpt") || lower.contains("codex") || lower.starts_with("o3") || lower.starts_with("o4"))
    return "codex";
  return std::nullopt;
}

UsageLook presentUsage(const std::vector<TranscriptSummary>& summaries, const UsagePricer& pricer, UsageRange range,
                       Date now, const DayCalendar& calendar, std::string_view home,
                       const std::optional<std::string>& pricesChecked) {
  UsageSummary summary{SessionStore::usageRows(summaries), pricer};
  // A range other than week or month keeps every row.
  if (range == UsageRange::week) summary = summary.since(calendar.firstDayOfLast(7, now));
  if (range == UsageRange::month) summary = summary.since(calendar.firstDayOfLast(30, now));

  UsageLook look;
  look.overall = summary.overall();
  look.days = summary.byDay();
  look.projects = summary.byProject(home);
  // Sessions run outside any project folder are grouped under no path.
  for (UsageTotal& project : look.projects)
    if (project.label.empty()) project.label = "No project";
  look.models = summary.byModel();
  const std::string today = UsageRow::dayKey(now, calendar);
  if (!look.days.empty()) {
    // The range runs to today, whether or not today has sessions.
    const std::string& first = look.days.front().id;
    // Keys compare as text, which follows the calendar while months and days are zero-padded. With
    // the last use on 2025-06-07 and today 2025-06-09, the span ends on June 9.
    const std::string& last = std::max(look.days.back().id, today);
    // The first four characters are the year; when they differ, both ends of the span show it.
    const bool withYear = first.substr(0, 4) != last.substr(0, 4);
    look.dateSpan = dayKeyText(first, withYear) + " to " + dayKeyText(last, withYear);
  }
  look.costText = formatUSD(look.overall.cost, 0, 0);
  look.costCaption = look.overall.hasUnpriced ? "Plus models without a known price" : "Estimated from token counts";
  // Relies on the days being oldest first, so only the last one is compared with today.
  if (!look.days.empty() && look.days.back().id == today) {
    look.todayCost = "Today " + formatUSD(look.days.back().cost, 2, 2);
  }
  look.note = usagePriceNote(pricesChecked);
  return look;
}

}  // namespace lanternwick
