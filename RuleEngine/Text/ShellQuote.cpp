/*
 * Tests the decoded code points until one needs quoting, then either returns the word as it is or
 * copies its bytes between single quotes.
 */
#include "RuleEngine/Text/ShellQuote.hpp"

#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {

std::string shellQuote(std::string_view text) {
  // An empty word would vanish, and a leading "~" would be expanded.
  bool plain = !text.empty() && !text.starts_with('~');
  for (std::size_t offset = 0; plain && offset < text.size();) {
    const char32_t character = decodeUTF8(text, offset);
    plain = isLetter(character) || isNumber(character) || character == U'/' || character == U'.' || character == U'_' ||
            character == U'-' || character == U'~';
  }
  if (plain) return std::string(text);
  std::string quoted = "'";
  for (char byte : text) {
    if (byte == '\'') {
      // Inside single quotes a backslash is literal, so the quotes close around it: it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += byte;
    }
  }
  return quoted + "'";
}

}  // namespace lanternwick
