/*
 * Compares names with ICU collators set up for the user's locale. Each public comparison keeps its
 * own collator per thread, built by `makeCollator` at its first call there, and passes it to
 * `compareWith`. When no collator can be had, or a comparison fails, plain byte order decides, so
 * callers get an order in either case.
 */
#include "LanternwickKit/Platform/LocalizedOrder.hpp"

#include "LanternwickKit/Platform/Handle.hpp"

#include <unicode/ucol.h>

#include <cstdlib>

namespace lanternwick {
namespace {

using Collator = Handle<UCollator, ucol_close>;

// A variable that is set but empty is passed over like one that isn't set.
std::string_view userLocale() {
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "";
}

// `strength` secondary: letters that differ only in case compare alike.
Collator makeCollator(UColAttributeValue strength) {
  const std::string locale = collationLocaleID(userLocale());
  // The user's locale is tried first, then the root collation. A collator that refuses either
  // attribute is given up as well; null is returned only when both ids fail.
  for (const std::string& id : {locale, std::string()}) {
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(id.c_str(), &status));
    if (U_FAILURE(status) || !collator) continue;
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, strength, &status);
    if (U_SUCCESS(status)) return collator;
  }
  return nullptr;
}

}  // namespace

std::string collationLocaleID(std::string_view posixLocale) {
  std::size_t end = posixLocale.find_first_of(".@");
  std::string_view language = posixLocale.substr(0, end);
  // The encoding is already cut off, so "C.UTF-8" also ends up as the root collation.
  if (language == "C" || language == "POSIX") return "";
  return std::string(language);
}

namespace {

std::weak_ordering compareWith(const Collator& collator, std::string_view a, std::string_view b) {
  if (!collator) return a.compare(b) <=> 0;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult result = ucol_strcollUTF8(collator.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                             static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b) <=> 0;
  if (result == UCOL_LESS) return std::weak_ordering::less;
  if (result == UCOL_GREATER) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

}  // namespace

// Opening a collator is costly and its comparisons keep scratch state, so
// each thread opens one of each strength and keeps it.
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) {
  // The environment is read only when the collator is made, so a later change of locale doesn't
  // reach this thread. Tertiary strength lets case decide between otherwise equal texts.
  thread_local const Collator collator = makeCollator(UCOL_TERTIARY);
  return compareWith(collator, a, b);
}

std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
  thread_local const Collator collator = makeCollator(UCOL_SECONDARY);
  return compareWith(collator, a, b);
}

}  // namespace lanternwick
