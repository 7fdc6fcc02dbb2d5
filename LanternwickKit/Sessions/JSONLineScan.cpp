/*
 * Reads JSON text in place, passing byte offsets into one text from function to function instead
 * of building a tree. valueEnd finds where a value stops; forEachElement steps through an array
 * with it, while walkObject relies on its visitor to report each value's end. The Spans they yield
 * mean something only with the text they came from, and stringValue, numberValue and decodedWindow
 * turn them into real values on request. Brackets and separators are checked just enough to find
 * the next boundary, so success doesn't prove that the text is valid JSON. Failure is an empty
 * optional or false.
 */
#include "LanternwickKit/Sessions/JSONLineScan.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace lanternwick::JSONLineScan {
namespace {

bool isWhiteSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

// Gives the text's size when nothing but white space is left, so callers test the bound before
// they read a byte.
std::size_t skipWhiteSpace(std::string_view text, std::size_t index) {
  while (index < text.size() && isWhiteSpace(text[index])) ++index;
  return index;
}

// The end of the string whose opening quote is at `quote`, just after its
// closing quote: the first quote after an even run of backslashes. Quotes are
// found with memchr, the fastest search there is for one byte.
std::optional<std::size_t> stringEnd(std::string_view text, std::size_t quote) {
  const char* data = text.data();
  std::size_t index = quote + 1;
  while (index < text.size()) {
    const void* found = std::memchr(data + index, '"', text.size() - index);
    if (!found) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    // Counting stops at the first byte after the opening quote. In "a\"b" the inner quote follows
    // one backslash and is passed over; in "a\\" the last quote follows two, which escape each
    // other, so it closes the string.
    std::size_t run = 0;
    while (at - run > quote + 1 && data[at - run - 1] == '\\') ++run;
    if (run % 2 == 0) return at + 1;
    index = at + 1;
  }
  return std::nullopt;
}

// The bytes a container's walk stops at: quotes and brackets.
struct StructureBytes {
  // Quotes are among the stops because a bracket inside a string must not change the depth.
  bool stops[256] = {};
  constexpr StructureBytes() {
    for (unsigned char byte : {'"', '{', '}', '[', ']'}) stops[byte] = true;
  }
};
constexpr StructureBytes structureBytes;

int hexValue(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

std::optional<char32_t> hex4(std::string_view text, std::size_t index) {
  if (index + 4 > text.size()) return std::nullopt;
  char32_t value = 0;
  for (std::size_t offset = 0; offset < 4; ++offset) {
    const int digit = hexValue(text[index + offset]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

bool isHighSurrogate(char32_t value) { return value >= 0xD800 && value <= 0xDBFF; }
bool isLowSurrogate(char32_t value) { return value >= 0xDC00 && value <= 0xDFFF; }

// The length of the escape whose backslash is at `backslash`: a pair of
// "\u" escapes for a surrogate pair counts as one.
std::size_t escapeLength(std::string_view text, std::size_t backslash) {
  // A lone backslash at the end of the text also counts as 2, so the length can reach past the
  // text and callers have to clamp it.
  if (backslash + 1 >= text.size() || text[backslash + 1] != 'u') return 2;
  const std::optional<char32_t> first = hex4(text, backslash + 2);
  // A parsed first value proves that six bytes are there, so this substr starts no later than the
  // text's end and can't throw.
  if (first && isHighSurrogate(*first) && text.substr(backslash + 6, 2) == "\\u") {
    const std::optional<char32_t> second = hex4(text, backslash + 8);
    if (second && isLowSurrogate(*second)) return 12;
  }
  return 6;
}

// Whether the backslash at `index` begins an escape rather than ends one: an
// odd number of backslashes ends with it, counted back no further than `floor`.
bool startsEscape(std::string_view text, std::size_t index, std::size_t floor) {
  // The backslash at index is counted too: in \\n the first gives a run of 1 and begins an escape,
  // the second a run of 2 and doesn't.
  std::size_t run = 0;
  for (std::size_t at = index + 1; at > floor && text[at - 1] == '\\'; --at) ++run;
  return run % 2 == 1;
}

// The escape that holds the byte at `index`, as its first byte; none when the
// byte is no part of one. An escape is at most twelve bytes long.
std::optional<std::size_t> escapeAround(std::string_view text, std::size_t index, std::size_t floor) {
  // Eleven is how far the last byte of a twelve-byte escape lies from its backslash. The
  // comparison with floor comes before the subtraction, which could otherwise wrap below zero.
  for (std::size_t back = 1; back <= 11 && index >= floor + back; ++back) {
    const std::size_t candidate = index - back;
    if (text[candidate] != '\\' || !startsEscape(text, candidate, floor)) continue;
    if (candidate + escapeLength(text, candidate) > index) return candidate;
    return std::nullopt;
  }
  return std::nullopt;
}

std::string decoded(std::string_view contents) {
  std::string out;
  out.reserve(contents.size());
  std::size_t index = 0;
  while (index < contents.size()) {
    const std::size_t backslash = contents.find('\\', index);
    out.append(contents.substr(index, std::min(backslash, contents.size()) - index));
    // A backslash with nothing after it is dropped.
    if (backslash == std::string_view::npos || backslash + 1 >= contents.size()) break;
    const char kind = contents[backslash + 1];
    // Set for a two-byte escape up front; only the "u" case moves further.
    index = backslash + 2;
    switch (kind) {
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        std::optional<char32_t> value = hex4(contents, backslash + 2);
        if (!value) break;
        index = backslash + 6;
        if (isHighSurrogate(*value) && contents.substr(index, 2) == "\\u") {
          const std::optional<char32_t> second = hex4(contents, index + 2);
          if (second && isLowSurrogate(*second)) {
            appendUTF8(out, 0x10000 + ((*value - 0xD800) << 10) + (*second - 0xDC00));
            index += 6;
            break;
          }
        }
        // Half a pair has no UTF-8 form of its own, so the replacement character stands in for it.
        appendUTF8(out, isHighSurrogate(*value) || isLowSurrogate(*value) ? U'\uFFFD' : *value);
        break;
      }
      default: out.push_back(kind);  // '"', '\\', '/'
    }
  }
  // Bytes outside escapes are copied unchecked, so the result can still hold broken UTF-8 from the
  // input.
  return isValidUTF8(out) ? out : repairedUTF8(out);
}

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::optional<std::size_t> valueEnd(std::string_view text, std::size_t begin) {
  std::size_t index = skipWhiteSpace(text, begin);
  if (index >= text.size()) return std::nullopt;
  const char first = text[index];
  if (first == '"') return stringEnd(text, index);
  if (first == '{' || first == '[') {
    // Braces and brackets share one count, so their kinds aren't matched against each other. For
    // {"a":[1]} it goes 1, 2, 1, 0 and the result is 9. The first byte is an opener, so the count
    // can't drop below zero.
    std::size_t depth = 0;
    const char* data = text.data();
    while (index < text.size()) {
      while (index < text.size() && !structureBytes.stops[static_cast<unsigned char>(data[index])]) ++index;
      if (index >= text.size()) return std::nullopt;
      const char byte = data[index];
      if (byte == '"') {
        std::optional<std::size_t> end = stringEnd(text, index);
        if (!end) return std::nullopt;
        index = *end;
        continue;
      }
      if (byte == '{' || byte == '[') {
        ++depth;
      } else if (--depth == 0) {
        return index + 1;
      }
      ++index;
    }
    return std::nullopt;
  }
  const std::size_t start = index;
  while (index < text.size() && !isWhiteSpace(text[index]) && text[index] != ',' && text[index] != '}' &&
         text[index] != ']') {
    ++index;
  }
  // An empty run means the value is missing, as in {"a":}.
  if (index == start) return std::nullopt;
  return index;
}

// The visitor gets the key as written, escapes undecoded, and must return the end of the value.
// Returning none stops the walk, which the caller can't tell from malformed text.
std::optional<std::size_t> walkObject(std::string_view text, std::size_t object, const MemberVisit& visit) {
  std::size_t index = skipWhiteSpace(text, object);
  if (index >= text.size() || text[index] != '{') return std::nullopt;
  index = skipWhiteSpace(text, index + 1);
  if (index < text.size() && text[index] == '}') return index + 1;
  while (index < text.size()) {
    if (text[index] != '"') return std::nullopt;
    const std::optional<std::size_t> keyEnd = stringEnd(text, index);
    if (!keyEnd) return std::nullopt;
    const std::string_view name = text.substr(index + 1, *keyEnd - index - 2);
    index = skipWhiteSpace(text, *keyEnd);
    if (index >= text.size() || text[index] != ':') return std::nullopt;
    const std::size_t valueBegin = skipWhiteSpace(text, index + 1);
    const std::optional<std::size_t> end = visit(name, valueBegin);
    if (!end) return std::nullopt;
    index = skipWhiteSpace(text, *end);
    if (index >= text.size()) return std::nullopt;
    if (text[index] == '}') return index + 1;
    if (text[index] != ',') return std::nullopt;
    // After a comma the loop demands another key, so {"a":1,} fails.
    index = skipWhiteSpace(text, index + 1);
  }
  return std::nullopt;
}

std::optional<Span> member(std::string_view text, std::size_t object, std::string_view key) {
  std::optional<Span> found;
  const bool walked = walkObject(text, object, [&](std::string_view name, std::size_t begin) {
                        std::optional<std::size_t> end = valueEnd(text, begin);
                        // No early stop here: a later duplicate replaces an earlier one, and an
                        // object broken further on yields nothing even when the key was found.
                        if (end && name == key) found = Span{begin, *end};
                        return end;
                      }).has_value();
  return walked ? found : std::nullopt;
}

std::optional<double> numberValue(std::string_view text, Span value) {
  const char* first = text.data() + value.begin;
  const char* last = text.data() + value.end;
  if (first == last || (*first != '-' && (*first < '0' || *first > '9'))) return std::nullopt;
  double number = 0;
  auto [end, error] = std::from_chars(first, last, number);
  // The number must fill the whole span, so 12x is refused. This holds for out-of-range numbers
  // too, since from_chars still reports where they end.
  if (end != last) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Too small is 0, too large infinite: a whole part of zero or a negative
    // exponent tells the first.
    const std::string_view written(first, static_cast<std::size_t>(last - first));
    const std::size_t exponent = written.find_first_of("eE");
    const std::string_view whole = written.substr(*first == '-' ? 1 : 0, written.find_first_of(".eE"));
    const bool tiny = whole == "0" || (exponent != std::string_view::npos && exponent + 1 < written.size() &&
                                       written[exponent + 1] == '-');
    // from_chars leaves number untouched when out of range, so the result is made here: 1e400
    // gives infinity, 1e-400 gives 0.
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return *first == '-' ? -magnitude : magnitude;
  }
  if (error != std::errc()) return std::nullopt;
  return number;
}

bool isWhiteSpaceAfter(std::string_view text, std::size_t index) { return skipWhiteSpace(text, index) == text.size(); }

bool forEachElement(std::string_view text, std::size_t array, const std::function<bool(Span)>& visit) {
  std::size_t index = skipWhiteSpace(text, array);
  if (index >= text.size() || text[index] != '[') return false;
  index = skipWhiteSpace(text, index + 1);
  if (index < text.size() && text[index] == ']') return true;
  while (index < text.size()) {
    const std::optional<std::size_t> end = valueEnd(text, index);
    if (!end) return false;
    // Stopping early counts as success, and the rest of the array goes unchecked. A false result,
    // in turn, may come after some elements were already visited.
    if (!visit(Span{index, *end})) return true;
    index = skipWhiteSpace(text, *end);
    if (index >= text.size()) return false;
    if (text[index] == ']') return true;
    if (text[index] != ',') return false;
    index = skipWhiteSpace(text, index + 1);
  }
  return false;
}

std::optional<Span> stringContents(std::string_view text, Span value) {
  // At least two bytes are required, or a single quote would pass as both the opening and the
  // closing one.
  if (value.end < value.begin + 2 || value.end > text.size() || text[value.begin] != '"' ||
      text[value.end - 1] != '"') {
    return std::nullopt;
  }
  return Span{value.begin + 1, value.end - 1};
}

std::optional<std::string> stringValue(std::string_view text, Span value) {
  const std::optional<Span> contents = stringContents(text, value);
  if (!contents) return std::nullopt;
  return decoded(text.substr(contents->begin, contents->end - contents->begin));
}

// The offsets count bytes of the contents as written, not decoded characters. Contents should come
// from stringContents: begin may equal their end, and the byte read there is then the closing
// quote.
std::string decodedWindow(std::string_view text, Span contents, std::size_t from, std::size_t to) {
  // Clamping to the length before adding keeps huge offsets from overflowing; a to below from
  // gives an empty range before the edges are widened.
  std::size_t begin = contents.begin + std::min(from, contents.end - contents.begin);
  std::size_t end = contents.begin + std::min(std::max(from, to), contents.end - contents.begin);
  // Both edges move outwards so that no escape is cut: in a\nb, offsets 2 to 3 start on the n,
  // begin steps back to 1, and the result is a newline.
  if (std::optional<std::size_t> escape = escapeAround(text, begin, contents.begin)) begin = *escape;
  while (begin > contents.begin && isContinuationByte(text[begin])) --begin;
  if (std::optional<std::size_t> escape = escapeAround(text, end, contents.begin)) {
    end = std::min(contents.end, *escape + escapeLength(text, *escape));
  }
  while (end < contents.end && isContinuationByte(text[end])) ++end;
  return decoded(text.substr(begin, end - begin));
}

}  // namespace lanternwick::JSONLineScan
