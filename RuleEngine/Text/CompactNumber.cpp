#include "RuleEngine/Text/CompactNumber.hpp"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace lanternwick {

std::string compactNumberText(std::int64_t value, std::string_view locale) {
  const icu::Locale where = icu::Locale::createCanonical(std::string(locale).c_str());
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

}  // namespace lanternwick
