/*
 * Turns a template into finished text in one left-to-right pass. `fillTemplate` cuts the template
 * at "[[" and "]]", hands plain stretches straight to `appendFilled`, and asks
 * `sectionHasAllValues` first about each bracketed section. Output goes into a single string that
 * is appended to and not scanned again, so braces or brackets inside an inserted value stay plain
 * text.
 */
#include "RuleEngine/Engine/MessageTemplate.hpp"

#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {

namespace {

// Each `decodeUTF8` call moves `offset` past one code point, which is what ends the loop. An empty
// name passes, so "{}" is treated as a placeholder, not as literal braces.
bool isPlaceholderName(std::string_view name) {
  std::size_t offset = 0;
  while (offset < name.size()) {
    const char32_t codePoint = decodeUTF8(name, offset);
    if (codePoint != U'_' && !isLetter(codePoint) && !isNumber(codePoint)) return false;
  }
  return true;
}

const std::string* valueNamed(const std::map<std::string, std::string>& values, std::string_view name) {
  const auto found = values.find(std::string(name));
  return found == values.end() ? nullptr : &found->second;
}

// "{name}" becomes the value; braces around anything but a name stay as they
// are; an unclosed brace leaves the rest untouched.
void appendFilled(std::string& out, std::string_view text, const std::map<std::string, std::string>& values) {
  std::size_t position = 0;
  while (true) {
    const std::size_t open = text.find('{', position);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(position));
      return;
    }
    out.append(text.substr(position, open - position));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (isPlaceholderName(name)) {
      if (const std::string* value = valueNamed(values, name)) out.append(maskSecretValue(*value));
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    position = close + 1;
  }
}

// Looks up whatever stands between two braces, without the name test of `appendFilled`: a section
// holding "{a b}" is dropped unless a value has that very key. A section without a closed brace
// pair is kept.
bool sectionHasAllValues(std::string_view section, const std::map<std::string, std::string>& values) {
  std::size_t position = 0;
  while (true) {
    const std::size_t open = section.find('{', position);
    if (open == std::string_view::npos) return true;
    const std::size_t close = section.find('}', open + 1);
    if (close == std::string_view::npos) return true;
    const std::string* value = valueNamed(values, section.substr(open + 1, close - open - 1));
    if (value == nullptr || value->empty()) return false;
    position = close + 1;
  }
}

}  // namespace

std::string fillTemplate(std::string_view templateText, const std::map<std::string, std::string>& values) {
  std::string out;
  out.reserve(templateText.size() + 32);
  std::size_t position = 0;
  while (true) {
    const std::size_t open = templateText.find("[[", position);
    if (open == std::string_view::npos) {
      appendFilled(out, templateText.substr(position), values);
      return out;
    }
    appendFilled(out, templateText.substr(position, open - position), values);
    // The first "]]" closes the section, so sections don't nest. Without one, the rest is filled
    // as ordinary text, "[[" included.
    const std::size_t close = templateText.find("]]", open + 2);
    if (close == std::string_view::npos) {
      appendFilled(out, templateText.substr(open), values);
      return out;
    }
    const std::string_view section = templateText.substr(open + 2, close - open - 2);
    if (sectionHasAllValues(section, values)) appendFilled(out, section, values);
    position = close + 2;
  }
}

}  // namespace lanternwick
