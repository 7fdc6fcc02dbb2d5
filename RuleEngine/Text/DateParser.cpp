/*
 * Wraps an ICU date format so that a text reads as a date in full or not at all. make opens a
 * strict format for a pattern, and parse runs texts through it and turns ICU's milliseconds since
 * 1970 into a time point. Copies of a parser share one handle, which closes with the last of them.
 */
#include "RuleEngine/Text/DateParser.hpp"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cmath>
#include <string>

namespace lanternwick {

struct DateParser::Format {
  UDateFormat* handle = nullptr;
  ~Format() {
    if (handle) udat_close(handle);
  }
};

namespace {

// UTF-16 for ICU; nothing for text that is not valid UTF-8.
std::optional<std::u16string> utf16(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // The first call only measures, so its buffer overflow is expected. The status must be cleared
  // before the second call, since ICU functions do nothing when handed a failure.
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<DateParser> DateParser::make(std::string_view pattern, std::string_view locale) {
  // A NUL inside the locale would cut the name short at c_str() and open another locale.
  if (pattern.size() > 1024 || locale.find('\0') != std::string_view::npos) return std::nullopt;
  std::optional<std::u16string> pattern16 = utf16(pattern);
  if (!pattern16) return std::nullopt;
  const std::string localeID(locale);
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_shared<Format>();
  format->handle = udat_open(UDAT_PATTERN, UDAT_PATTERN, localeID.c_str(), nullptr, -1, pattern16->data(),
                             static_cast<int32_t>(pattern16->size()), &status);
  if (U_FAILURE(status) || !format->handle) return std::nullopt;
  udat_setLenient(format->handle, false);
  return DateParser(std::move(format));
}

std::optional<std::chrono::system_clock::time_point> DateParser::parse(std::string_view text) const {
  if (text.empty() || text.size() > 1024) return std::nullopt;
  std::optional<std::u16string> text16 = utf16(text);
  if (!text16) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  int32_t position = 0;
  const UDate milliseconds =
      udat_parse(format_->handle, text16->data(), static_cast<int32_t>(text16->size()), &position, &status);
  // ICU can succeed on just the front of a text, so the position must have reached the end.
  if (U_FAILURE(status) || position != static_cast<int32_t>(text16->size()) || !std::isfinite(milliseconds)) {
    return std::nullopt;
  }
  // Beyond some 250 years either side of now a time point would overflow.
  if (std::fabs(milliseconds) > 8.0e12) return std::nullopt;
  // At the limit, 8.0e12 milliseconds are 8.0e18 nanoseconds, which still fits a signed 64-bit
  // count.
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double, std::milli>(milliseconds)));
}

}  // namespace lanternwick
