#include "RuleEngine/Text/DisplayText.hpp"

#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {

bool isUnsafeToDisplay(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0x2028 || c == 0x2029) return true;
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string displaySafeText(std::string_view text, std::size_t maxLength) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t c = decodeUTF8(text, offset);
    appendUTF8(safe, isUnsafeToDisplay(c) ? char32_t{0xFFFD} : c);
  }
  if (maxLength == 0 || graphemeCount(safe) <= maxLength) return safe;
  std::string cut(graphemePrefix(safe, maxLength - 1));
  cut += "\u2026";
  return cut;
}

}  // namespace lanternwick
