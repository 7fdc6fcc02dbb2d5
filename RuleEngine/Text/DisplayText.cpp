#include "RuleEngine/Text/DisplayText.hpp"

#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>

namespace lanternwick {

bool isUnsafeToDisplay(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0x2028 || c == 0x2029) return true;
  if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
    return true;
  }
  // Characters that draw nothing: a name holding one reads as another name.
  return c == 0x00AD || c == 0x034F || c == 0x180E || (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) ||
         c == 0xFEFF;
}

namespace {

bool isPictograph(char32_t c) { return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF); }

}  // namespace

std::string displaySafeText(std::string_view text, std::size_t maxLength) {
  std::string safe;
  safe.reserve(text.size());
  char32_t previous = 0;  // the last character but a variation selector
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t c = decodeUTF8(text, offset);
    // A joiner between two pictographs draws one emoji of them; anywhere
    // else it hides.
    std::size_t next = offset;
    const bool joinsEmoji =
        c == 0x200D && isPictograph(previous) && next < text.size() && isPictograph(decodeUTF8(text, next));
    appendUTF8(safe, isUnsafeToDisplay(c) && !joinsEmoji ? char32_t{0xFFFD} : c);
    if (c != 0xFE0F) previous = c;
  }
  if (maxLength == 0 || graphemeCount(safe) <= maxLength) return safe;
  std::string cut(graphemePrefix(safe, maxLength - 1));
  cut += "\u2026";
  return cut;
}

std::string displaySafeLines(std::string_view text) {
  std::string safe;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (start > 0) safe += '\n';
    safe += displaySafeText(text.substr(start, end - start));
    start = end + 1;
  }
  return safe;
}

std::string displaySafePath(std::string_view path, std::string_view home) {
  return displaySafeText(abbreviatePath(path, home));
}

}  // namespace lanternwick
