/*
 * Turns time spans and counts into short texts. compactAgo() cuts down the text compactDuration()
 * builds, so the two agree on units and truncation.
 */
#include "Lanternwick/DesignSystem/CompactText.hpp"

#include "RuleEngine/Text/CompactNumber.hpp"

#include <QLocale>

namespace lanternwick {

QString compactDuration(Date from, Date to) {
  // duration_cast truncates toward zero.
  const std::int64_t seconds = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(to - from).count());
  const auto number = [](std::int64_t value) { return QString::number(value); };
  if (seconds < 60) return number(seconds) + QLatin1Char('s');
  if (seconds < 3600) return number(seconds / 60) + QLatin1Char('m');
  if (seconds < 86400) {
    // The remainder below a full hour gives the minutes: 7500 s is 2 h with 300 s over, so "2h
    // 5m"; 7200 s is just "2h".
    const std::int64_t hours = seconds / 3600, minutes = seconds % 3600 / 60;
    return minutes == 0 ? number(hours) + QLatin1Char('h') : number(hours) + QLatin1String("h ") + number(minutes) + QLatin1Char('m');
  }
  const std::int64_t days = seconds / 86400, hours = seconds % 86400 / 3600;
  return hours == 0 ? number(days) + QLatin1Char('d') : number(days) + QLatin1String("d ") + number(hours) + QLatin1Char('h');
}

QString compactAgo(Date from, Date to) {
  // Relies on the space between the units: "3d 4h" keeps "3d", and a text without a space stays
  // whole.
  return compactDuration(from, to).section(QLatin1Char(' '), 0, 0) + QLatin1String(" ago");
}

QString compactNumber(std::int64_t value) {
  return QString::fromStdString(compactNumberText(value, QLocale().name().toStdString()));
}

}  // namespace lanternwick
