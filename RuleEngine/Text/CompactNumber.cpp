/*
 * Formats an integer through ICU's compact notation and splits the result into figure and unit.
 * Both halves format the value anew and cut at the same place, so for one value and locale they
 * join up to the whole compact text again.
 */
#include "RuleEngine/Text/CompactNumber.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace lanternwick {
namespace {

// Where the figure of a compact text ends, in bytes.
std::size_t figureEnd(std::string_view text) {
  // The end moves only past a character that was accepted, so the cut never falls inside a
  // multi-byte one. For "1.2K" it stops at 3.
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end;
    const char32_t scalar = decodeUTF8(text, next);
    if (scalar != U'.' && scalar != U',' && !isNumber(scalar)) break;
    end = next;
  }
  return end;
}

}  // namespace

std::string compactNumberText(std::int64_t value, std::string_view locale) {
  const icu::Locale where = icu::Locale::createCanonical(std::string(locale).c_str());
  // One status runs through formatting and conversion, so a single check afterwards covers both.
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(where)
                                      .notation(icu::number::Notation::compactShort())
                                      .precision(icu::number::Precision::minMaxFraction(0, 1))
                                      .formatInt(value, status)
                                      .toString(status);
  if (U_FAILURE(status)) return std::to_string(value);
  std::string result;
  text.toUTF8String(result);
  return result.empty() ? std::to_string(value) : result;
}

std::string readoutNumber(std::int64_t value, std::string_view locale) {
  const std::string text = compactNumberText(value, locale);
  return text.substr(0, figureEnd(text));
}

std::string readoutUnit(std::int64_t value, std::string_view locale) {
  const std::string text = compactNumberText(value, locale);
  return text.substr(figureEnd(text));
}

}  // namespace lanternwick
