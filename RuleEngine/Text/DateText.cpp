/*
 * Writes a date for a locale and time zone through ICU. dateText opens a format for the wanted
 * style, either from ICU's ready styles or from a pattern, formats the date's milliseconds since
 * 1970 with it and returns UTF-8. ICU works in UTF-16, so the zone is converted on the way in and
 * the result on the way out. A zone that isn't valid UTF-8 or a format that won't open gives an
 * empty text.
 */
#include "RuleEngine/Text/DateText.hpp"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <memory>
#include <optional>

namespace lanternwick {
namespace {

// unique_ptr calls this only for a handle that isn't null, so an empty Format needs no check.
struct FormatCloser {
  void operator()(UDateFormat* format) const { udat_close(format); }
};
using Format = std::unique_ptr<UDateFormat, FormatCloser>;

struct GeneratorCloser {
  void operator()(UDateTimePatternGenerator* generator) const { udatpg_close(generator); }
};

// Measures first, then converts into a buffer of that size. Malformed UTF-8 gives nothing, which
// keeps it apart from an empty text, a valid input that dateText uses for the default zone.
std::optional<std::u16string> utf16(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::string utf8(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  return U_FAILURE(status) ? std::string() : out;
}

// A pattern longer than 256 units overflows the buffer, counts as a failure and comes back empty.
std::u16string pattern(const Format& format) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(256, u'\0');
  // Passing false asks for the unlocalized pattern, whose letters are the same in every locale;
  // the search for "MMMM" depends on that.
  const int32_t length = udat_toPattern(format.get(), false, out.data(), static_cast<int32_t>(out.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// The locale's best pattern for a skeleton ("MMMd" → "MMM d").
std::u16string bestPattern(const char* locale, std::u16string_view skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UDateTimePatternGenerator, GeneratorCloser> generator(udatpg_open(locale, &status));
  if (U_FAILURE(status)) return {};
  std::u16string out(256, u'\0');
  const int32_t length = udatpg_getBestPattern(generator.get(), skeleton.data(), static_cast<int32_t>(skeleton.size()),
                                               out.data(), static_cast<int32_t>(out.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

Format open(UDateFormatStyle time, UDateFormatStyle date, const char* locale, const std::u16string& zone,
            const std::u16string& pattern = {}) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes the time style before the date style, and both have the same type, so a swap would
  // still compile. A null zone selects ICU's default time zone, and the pattern counts only with
  // UDAT_PATTERN.
  UDateFormat* format = udat_open(
      time, date, locale, zone.empty() ? nullptr : zone.data(), zone.empty() ? 0 : static_cast<int32_t>(zone.size()),
      pattern.empty() ? nullptr : pattern.data(), static_cast<int32_t>(pattern.size()), &status);
  if (U_FAILURE(status)) {
    if (format) udat_close(format);
    return nullptr;
  }
  return Format(format);
}

}  // namespace

std::string dateText(Date date, DateTextStyle style, std::string_view locale, std::string_view timeZone) {
  const std::string localeID(locale);
  // A null name makes ICU use its default locale.
  const char* localeName = localeID.empty() ? nullptr : localeID.c_str();
  const std::optional<std::u16string> zone = utf16(timeZone);
  if (!zone) return {};

  Format format;
  switch (style) {
    case DateTextStyle::shortTime: format = open(UDAT_SHORT, UDAT_NONE, localeName, *zone); break;
    case DateTextStyle::abbreviatedDate: format = open(UDAT_NONE, UDAT_MEDIUM, localeName, *zone); break;
    case DateTextStyle::dateAndTime: {
      // The locale's long date-and-time pattern joins them as people say it
      // ("… at …"); its full month name is then abbreviated.
      Format joined = open(UDAT_SHORT, UDAT_LONG, localeName, *zone);
      if (!joined) return {};
      std::u16string combined = pattern(joined);
      // Dropping one of the four letters turns the full month into the short one: "MMMM d, y"
      // becomes "MMM d, y". A pattern without "MMMM" stays as it is.
      if (const std::size_t month = combined.find(u"MMMM"); month != std::u16string::npos) combined.erase(month, 1);
      format = open(UDAT_PATTERN, UDAT_PATTERN, localeName, *zone, combined);
      break;
    }
    case DateTextStyle::monthDay:
      // The skeleton names only the fields; their order and punctuation come from the locale.
      format = open(UDAT_PATTERN, UDAT_PATTERN, localeName, *zone, bestPattern(localeName, u"MMMd"));
      break;
    case DateTextStyle::weekdayMonthDay:
      format = open(UDAT_PATTERN, UDAT_PATTERN, localeName, *zone, bestPattern(localeName, u"EEEEMMMMd"));
      break;
  }
  if (!format) return {};

  const UDate milliseconds =
      static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(128, u'\0');
  int32_t length =
      udat_format(format.get(), milliseconds, out.data(), static_cast<int32_t>(out.size()), nullptr, &status);
  // After an overflow the length is the size the text needs without its terminator, hence the one
  // extra unit. The status is reset or the second call would do nothing.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(length) + 1, u'\0');
    status = U_ZERO_ERROR;
    length = udat_format(format.get(), milliseconds, out.data(), static_cast<int32_t>(out.size()), nullptr, &status);
  }
  if (U_FAILURE(status)) return {};
  // Cuts off the unused zeros of the buffer, which would otherwise end up in the result.
  out.resize(static_cast<std::size_t>(length));
  // ICU may put a narrow, thin or no-break space between time and day period; each becomes a plain
  // one. All three are single UTF-16 units, so replacing them in place never splits a surrogate
  // pair.
  for (char16_t& unit : out)
    if (unit == u'\u202F' || unit == u'\u2009' || unit == u'\u00A0') unit = u' ';
  return utf8(out);
}

}  // namespace lanternwick
