/*
 * Turns path bytes into text that a JSON string can hold and back again, for single paths and for
 * lists. Encoding picks the plain or the escaped form for each path, and a leading NUL tells the
 * reader which one it has. The list coding passes its elements through the single-path coding, so
 * both share one format.
 */
#include "RuleEngine/Document/PathCoding.hpp"

#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {
namespace {

constexpr char escapeMark = '%';
constexpr std::string_view hexDigits = "0123456789ABCDEF";

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// Takes an unsigned byte so that the shift can't bring in sign bits: 0xE9 splits into 0xE and 0x9
// and is written as %E9.
void appendEscaped(std::string& out, unsigned char byte) {
  out.push_back(escapeMark);
  out.push_back(hexDigits[byte >> 4]);
  out.push_back(hexDigits[byte & 0x0F]);
}

}  // namespace

std::string storedPathText(std::string_view path) {
  if (path.find('\0') == std::string_view::npos && isValidUTF8(path)) return std::string(path);
  std::string out(1, '\0');
  out.reserve(path.size() + path.size() / 4 + 1);
  std::size_t offset = 0;
  while (offset < path.size()) {
    const auto byte = static_cast<unsigned char>(path[offset]);
    // A '%' must be escaped in this form, because the reader takes it as the start of an escape; a
    // NUL inside the path becomes %00.
    if (byte == '\0' || byte == static_cast<unsigned char>(escapeMark)) {
      appendEscaped(out, byte);
      ++offset;
      continue;
    }
    const std::size_t start = offset;
    // An ill-formed sequence decodes as U+FFFD one byte long; the character
    // U+FFFD itself takes three.
    if (decodeUTF8(path, offset) == 0xFFFD && offset - start == 1) {
      appendEscaped(out, byte);
    } else {
      out.append(path.substr(start, offset - start));
    }
  }
  return out;
}

std::optional<std::string> pathFromStoredText(std::string_view text) {
  if (text.empty() || text.front() != '\0') return std::string(text);
  std::string path;
  path.reserve(text.size());
  for (std::size_t index = 1; index < text.size(); ++index) {
    if (text[index] != escapeMark) {
      path.push_back(text[index]);
      continue;
    }
    // Both digits must be there: in the 3-byte text NUL, '%', 'E' the mark is at 1, and 1 + 2
    // reaches the size, so it is refused.
    if (index + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[index + 1]);
    const int low = hexValue(text[index + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    path.push_back(static_cast<char>(high * 16 + low));
    index += 2;
  }
  return path;
}

// `out` is written only after both checks pass, so a failed decode leaves it as it was.
void PathCoding::decode(const DecodingNode& node, std::string& out) {
  const OptionalView<std::string_view> text = node.value().stringValue();
  if (!text) {
    node.fail("expected a string");
    return;
  }
  std::optional<std::string> path = pathFromStoredText(*text);
  if (!path) {
    node.fail("expected a stored path");
    return;
  }
  out = std::move(*path);
}

Value PathCoding::encode(const std::string& path) { return Value::string(storedPathText(path)); }

void PathListCoding::decode(const DecodingNode& node, std::vector<std::string>& out) {
  auto elements = node.value().arrayElements();
  if (!elements) {
    node.fail("expected an array");
    return;
  }
  out.clear();
  out.reserve(elements->size());
  // An element that can't be decoded still adds an empty path, so `out` is meaningful only if the
  // node hasn't failed.
  for (std::size_t index = 0; index < elements->size() && !node.failed(); ++index) {
    CodingPathLink link{node.link(), {}, static_cast<int64_t>(index)};
    std::string path;
    PathCoding::decode(node.child((*elements)[index], link), path);
    out.push_back(std::move(path));
  }
}

Value PathListCoding::encode(const std::vector<std::string>& paths) {
  Value::Array elements;
  elements.reserve(paths.size());
  for (const std::string& path : paths) elements.push_back(Node{PathCoding::encode(path), {}});
  return Value::array(std::move(elements));
}

}  // namespace lanternwick
