#include "RuleEngine/Text/DisplayText.hpp"

#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <unicode/uchar.h>

#include <algorithm>

namespace lanternwick {

bool isUnsafeToDisplay(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return false;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0x2028 || c == 0x2029) return true;
  // Characters that draw nothing or steer how others draw (bidi controls,
  // joiners, variation selectors, tag characters, fillers, and the code
  // points kept for more of them): a name holding one reads as another name,
  // and tag characters carry whole texts no reader sees.
  const auto codePoint = static_cast<UChar32>(c);
  return u_hasBinaryProperty(codePoint, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(codePoint) == U_FORMAT_CHAR;
}

namespace {

constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t emojiPresentationSelector = 0xFE0F;

bool isPictograph(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC); }

// What may stand before a joiner of an emoji sequence: a pictograph, or the
// skin tone that modifies one.
bool endsEmoji(char32_t c) {
  return isPictograph(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_MODIFIER);
}

// A character with an emoji form, which the presentation selector after it
// asks for (a pictograph, and the digits of a keycap).
bool hasEmojiForm(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI); }

}  // namespace

std::string displaySafeText(std::string_view text, std::size_t maxLength) {
  std::string safe;
  safe.reserve(text.size());
  char32_t before = 0;    // the character just before
  char32_t previous = 0;  // the last character but a presentation selector
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t c = decodeUTF8(text, offset);
    // A joiner between two pictographs draws one emoji of them, and the
    // presentation selector after a character with an emoji form draws it as
    // one; anywhere else they hide.
    bool drawsEmoji = false;
    if (c == zeroWidthJoiner && endsEmoji(previous) && offset < text.size()) {
      std::size_t next = offset;
      drawsEmoji = isPictograph(decodeUTF8(text, next));
    } else if (c == emojiPresentationSelector) {
      drawsEmoji = hasEmojiForm(before);
    }
    appendUTF8(safe, isUnsafeToDisplay(c) && !drawsEmoji ? char32_t{0xFFFD} : c);
    if (c != emojiPresentationSelector) previous = c;
    before = c;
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
