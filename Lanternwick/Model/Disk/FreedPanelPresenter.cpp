/*
 * Lays out the freed-space bars and the labels under them. The first overload asks the history for
 * its weeks and total and passes them to the second, which finds the peak, scales each bar against
 * it and labels every fourth week.
 */
#include "Lanternwick/Model/Disk/FreedPanelPresenter.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "RuleEngine/Text/DateText.hpp"

#include <algorithm>

namespace lanternwick {
namespace {

// The abbreviated month and the day, in the locale's words.
std::string weekLabel(Date start, const QLocale& locale) {
  return dateText(start, DateTextStyle::monthDay, locale.name().toStdString());
}

}  // namespace

FreedPanelLook presentFreedPanel(const FreedSpaceHistory& history, Date now, const WeekCalendar& calendar,
                                 const QLocale& locale) {
  return presentFreedPanel(history.weeks(freedWeekCount, now, calendar), history.total(), locale);
}

FreedPanelLook presentFreedPanel(const std::vector<FreedSpaceHistory::Week>& weeks, std::int64_t total,
                                 const QLocale& locale) {
  FreedPanelLook look;
  // The peak starts at 1 and is final before any bar is scaled, so the division below never meets
  // a zero.
  for (const auto& week : weeks) look.peak = std::max(look.peak, week.bytes);
  look.total = splitSize(total);
  for (std::size_t i = 0; i < weeks.size(); ++i) {
    FreedBar bar;
    bar.bytes = weeks[i].bytes;
    bar.delay = 0.04 * static_cast<double>(i);
    if (bar.bytes > 0) {
      bar.stub = false;
      // With a peak of 1000 bytes, 500 gives 50 pixels; 10 gives 1, raised to 4 to stand above the
      // 3-pixel stub.
      bar.height = std::max(freedPeakHeight * static_cast<double>(bar.bytes) / static_cast<double>(look.peak), 4.0);
    }
    look.bars.push_back(bar);
    if (i % 4 == 0) look.dateRow.push_back({weekLabel(weeks[i].start, locale), i + 1 != weeks.size()});
  }
  look.dateRow.push_back({"This week", false});
  look.accessibleLabel = "Space freed: " + formatBytes(total) + " in total over the last 12 weeks";
  return look;
}

}  // namespace lanternwick
