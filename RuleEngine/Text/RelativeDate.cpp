/*
 * Takes the signed gap between two moments, reduces it to one count and one unit, and has ICU word
 * that pair for a locale. The sign set by the first subtraction is carried through to ICU, where
 * it alone tells past from future. Failures come back as null or as an empty string, not as
 * exceptions.
 */
#include "RuleEngine/Text/RelativeDate.hpp"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

namespace lanternwick {
namespace {

struct Distance {
  double count;
  URelativeDateTimeUnit unit;
};

// Whole units, cut toward zero, so "23 hours ago" never reads as a day.
Distance distance(std::int64_t seconds) {
  // Months and years are fixed lengths, not calendar ones: 364 days is 12 months, 365 days is 1
  // year.
  constexpr std::int64_t minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30 * day, year = 365 * day;
  const std::int64_t size = seconds < 0 ? -seconds : seconds;
  // Divides the signed value, not `size`: -7200 seconds gives -2 hours, which keeps the past in
  // the past.
  const auto in = [seconds](std::int64_t unit) {
    return static_cast<double>(seconds / unit);
  };
  // The order matters, largest unit first: 13 days also passes the day test, but stops at the week
  // and gives 1.
  if (size >= year) return {in(year), UDAT_REL_UNIT_YEAR};
  if (size >= month) return {in(month), UDAT_REL_UNIT_MONTH};
  if (size >= week) return {in(week), UDAT_REL_UNIT_WEEK};
  if (size >= day) return {in(day), UDAT_REL_UNIT_DAY};
  if (size >= hour) return {in(hour), UDAT_REL_UNIT_HOUR};
  if (size >= minute) return {in(minute), UDAT_REL_UNIT_MINUTE};
  return {static_cast<double>(seconds), UDAT_REL_UNIT_SECOND};
}

std::unique_ptr<icu::RelativeDateTimeFormatter> formatter(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto made = std::make_unique<icu::RelativeDateTimeFormatter>(locale, nullptr, UDAT_STYLE_LONG,
                                                               UDISPCTX_CAPITALIZATION_NONE, status);
  if (U_FAILURE(status)) return nullptr;
  return made;
}

}  // namespace

std::string relativeDateText(Date date, Date now, std::string_view localeID) {
  const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(date - now).count();
  const Distance away = distance(seconds);
  // The view may lack a terminating NUL, so it is copied before `c_str`.
  const icu::Locale locale = localeID.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(localeID).c_str());
  std::unique_ptr<icu::RelativeDateTimeFormatter> format = formatter(locale);
  if (!format) format = formatter(icu::Locale::getEnglish());
  if (!format) return {};
  icu::UnicodeString text;
  UErrorCode status = U_ZERO_ERROR;
  // `format` (not `formatNumeric`) picks the named form where there is one.
  format->format(away.count, away.unit, text, status);
  if (U_FAILURE(status)) return {};
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace lanternwick
