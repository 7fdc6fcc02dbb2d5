#include "RuleEngine/Document/JSONParser.hpp"

#include "RuleEngine/Document/ByteCursor.hpp"
#include "RuleEngine/Document/DocumentArena.hpp"
#include "RuleEngine/Text/Text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace lanternwick {
namespace {

// Bytes that end a run of plain string text: the closing quote, the start of an
// escape, and the control bytes (line breaks included) that a string refuses.
constexpr std::array<bool, 256> stringRunStops = [] {
  std::array<bool, 256> stops{};
  for (int byte = 0; byte < 0x20; ++byte) stops[byte] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}();

bool isDigit(std::string_view bytes, std::size_t index) {
  return index < bytes.size() && bytes[index] >= '0' && bytes[index] <= '9';
}

int hexDigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

bool isSurrogate(uint32_t value) { return value >= 0xD800 && value <= 0xDFFF; }

// For a well-formed JSON number that a double cannot hold: whether it is too
// large (an infinity) rather than too small (a zero). The decimal exponent of
// the first significant digit decides; the mantissa is known not to be zero,
// since zero always fits.
bool isBeyondDoubleRange(std::string_view number) {
  std::size_t index = number[0] == '-' ? 1 : 0;
  // The power of ten just above the first significant digit.
  int64_t magnitude = 0;
  if (number[index] == '0') {
    ++index;
    if (index < number.size() && number[index] == '.') {
      ++index;
      while (index < number.size() && number[index] == '0') {
        --magnitude;
        ++index;
      }
    }
  } else {
    while (isDigit(number, index)) {
      ++magnitude;
      ++index;
    }
  }
  std::size_t exponentMark = number.find_first_of("eE");
  int64_t exponent = 0;
  if (exponentMark != std::string_view::npos) {
    std::size_t digits = exponentMark + 1;
    bool negative = number[digits] == '-';
    if (number[digits] == '-' || number[digits] == '+') ++digits;
    // Saturate: only the sign of magnitude + exponent matters, and the text's
    // own length bounds the magnitude.
    constexpr int64_t limit = int64_t{1} << 52;
    for (; digits < number.size() && exponent < limit; ++digits) exponent = exponent * 10 + (number[digits] - '0');
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// The offset of the first byte at or after `start` that ends a run of plain
// string text, or the size. Sixteen bytes at a time where the CPU allows.
std::size_t stringRunEnd(std::string_view bytes, std::size_t start) {
  std::size_t end = start;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  for (; end + 16 <= bytes.size(); end += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + end));
    // A byte at most 0x1F is its own unsigned minimum with 0x1F.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)), control);
    const int mask = _mm_movemask_epi8(stops);
    if (mask != 0) return end + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (end < bytes.size() && !stringRunStops[static_cast<unsigned char>(bytes[end])]) ++end;
  return end;
}

class Reader {
 public:
  // The tree of a record-shaped document takes a little over three times its
  // text; a first block of that size holds most documents whole.
  Reader(std::string_view text, bool allowComments)
      : cursor_(text), allowComments_(allowComments), builder_(text.size() / 2 * 7) {}

  [[nodiscard]] std::expected<Node, ParseError> run() {
    if (!skipWhitespace()) return std::unexpected(std::move(error_));
    if (cursor_.atEnd())
      return std::unexpected(ParseError{"The file is empty; expected a JSON value", cursor_.location()});
    Node root;
    if (!parseValue(root, 0)) return std::unexpected(std::move(error_));
    if (!skipWhitespace()) return std::unexpected(std::move(error_));
    if (!cursor_.atEnd()) {
      return std::unexpected(
          ParseError{"Unexpected " + ByteCursor::describe(cursor_.peek()) + " after the end of the JSON value",
                     cursor_.location()});
    }
    return builder_.finish(std::move(root));
  }

 private:
  // Every step returns false after recording the first problem in error_; the
  // caller stops and passes the false on.
  bool fail(std::string message, SourceLocation location) {
    error_ = ParseError{std::move(message), location};
    return false;
  }

  bool skipWhitespace() {
    std::string_view bytes = cursor_.bytes();
    while (std::optional<unsigned char> byte = cursor_.peek()) {
      // Blanks come in short runs (indentation), where advancing byte by byte
      // is cheaper than counting a run.
      if (*byte == ' ' || *byte == '\t' || *byte == '\n' || *byte == '\r') {
        cursor_.advance();
        continue;
      }
      if (*byte != '/') return true;
      SourceLocation slash = cursor_.location();
      std::optional<unsigned char> next = cursor_.peek(1);
      if (!allowComments_ || !next || (*next != '/' && *next != '*')) {
        return fail("Comments aren't allowed in JSON", slash);
      }
      cursor_.advanceBy(2);
      if (*next == '/') {
        // The line feed that ends the comment is left to be skipped as white space.
        std::size_t lineEnd = bytes.find('\n', cursor_.offset());
        if (lineEnd == std::string_view::npos) lineEnd = bytes.size();
        cursor_.advanceWithinLine(lineEnd - cursor_.offset());
        continue;
      }
      while (!cursor_.startsWith("*/")) {
        if (cursor_.atEnd()) return fail("Comment is never closed", slash);
        cursor_.advance();
      }
      cursor_.advanceBy(2);
    }
    return true;
  }

  bool parseValue(Node& node, int depth) {
    SourceLocation location = cursor_.location();
    node.setLocation(location);
    // Checked before anything of the value is read, so the depth of the
    // recursion (and of every later walk of the tree) stays bounded.
    if (depth >= maximumNestingDepth) return fail("Nesting is too deep", location);
    std::optional<unsigned char> byte = cursor_.peek();
    if (!byte) return fail("Unexpected end of file; expected a value", location);
    switch (*byte) {
      case '"': {
        std::string_view text;
        if (!parseString(text)) return false;
        node.value = builder_.string(text);
        return true;
      }
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': {
        double number = 0;
        std::optional<int64_t> whole;
        if (!parseNumber(number, whole)) return false;
        node.value = whole ? Value::integer(*whole) : Value::number(number);
        return true;
      }
      case '[': return parseArray(node, depth);
      case '{': return parseObject(node, depth);
      case 't': return parseLiteral(node, location, "true", Value::boolean(true));
      case 'f': return parseLiteral(node, location, "false", Value::boolean(false));
      case 'n': return parseLiteral(node, location, "null", Value::null());
      case '\'': return fail("Strings must use double quotes", location);
      default: return fail("Unexpected " + ByteCursor::describe(byte) + "; expected a value", location);
    }
  }

  // What follows the word is left to the caller, so "truex" fails on the x.
  bool parseLiteral(Node& node, SourceLocation location, std::string_view word, Value value) {
    if (!cursor_.startsWith(word)) {
      return fail("Unexpected " + ByteCursor::describe(cursor_.peek()) + "; expected a value", location);
    }
    cursor_.advanceWithinLine(word.size());
    node.value = std::move(value);
    return true;
  }

  bool parseObject(Node& node, int depth) {
    SourceLocation opening = cursor_.location();
    cursor_.advance();
    if (!skipWhitespace()) return false;
    if (cursor_.peek() == '}') {
      cursor_.advance();
      node.value = builder_.object({});
      return true;
    }
    std::vector<Member>& members = gatheringBuffer(memberBuffers_, depth);
    for (;;) {
      std::optional<unsigned char> byte = cursor_.peek();
      if (allowComments_ && byte == '}' && !members.empty()) {
        cursor_.advance();
        break;
      }
      SourceLocation keyLocation = cursor_.location();
      if (byte == '}') return fail("Trailing comma before '}'", keyLocation);
      if (byte != '"') return fail("Expected a quoted key but found " + ByteCursor::describe(byte), keyLocation);
      std::string_view key;
      if (!parseString(key)) return false;
      Member& member = members.emplace_back(storedMember(key, keyLocation));
      if (!skipWhitespace()) return false;
      if (cursor_.peek() != ':') {
        return fail("Expected ':' after key \"" + std::string(member.key()) + "\"", cursor_.location());
      }
      cursor_.advance();
      if (!skipWhitespace()) return false;
      if (!parseValue(member.value, depth + 1)) return false;
      Separator separator = readSeparator('}', "Object", opening);
      if (separator == Separator::failed) return false;
      if (separator == Separator::closing) break;
    }
    node.value = builder_.object(members);
    members.clear();
    return true;
  }

  bool parseArray(Node& node, int depth) {
    SourceLocation opening = cursor_.location();
    cursor_.advance();
    if (!skipWhitespace()) return false;
    if (cursor_.peek() == ']') {
      cursor_.advance();
      node.value = builder_.array({});
      return true;
    }
    std::vector<Node>& elements = gatheringBuffer(elementBuffers_, depth);
    for (;;) {
      if (cursor_.peek() == ']') {
        if (!allowComments_ || elements.empty()) return fail("Trailing comma before ']'", cursor_.location());
        cursor_.advance();
        break;
      }
      if (!parseValue(elements.emplace_back(), depth + 1)) return false;
      Separator separator = readSeparator(']', "Array", opening);
      if (separator == Separator::failed) return false;
      if (separator == Separator::closing) break;
    }
    node.value = builder_.array(elements);
    elements.clear();
    return true;
  }

  enum class Separator { comma, closing, failed };

  // After a member or an element: a comma (and the blanks after it) leads to
  // the next one, the container's closing bracket ends it, anything else is an
  // error. `container` names the container in the message for a missing end.
  Separator readSeparator(char closing, const char* container, SourceLocation opening) {
    if (!skipWhitespace()) return Separator::failed;
    std::optional<unsigned char> byte = cursor_.peek();
    if (!byte) {
      fail(std::string(container) + " is never closed; expected '" + closing + "'", opening);
      return Separator::failed;
    }
    if (*byte == ',') {
      cursor_.advance();
      return skipWhitespace() ? Separator::comma : Separator::failed;
    }
    if (*byte == closing) {
      cursor_.advance();
      return Separator::closing;
    }
    fail(std::string("Expected ',' or '") + closing + "' but found " + ByteCursor::describe(byte) +
             ". Is a comma missing?",
         cursor_.location());
    return Separator::failed;
  }

  // Members and elements are gathered in a buffer kept for each depth and
  // reused by every container at that depth, then copied into the arena as a
  // list of exactly their number. A deque, so that opening a deeper level never
  // moves the buffers in use.
  template <typename List>
  static List& gatheringBuffer(std::deque<List>& buffers, int depth) {
    if (buffers.size() <= static_cast<std::size_t>(depth)) buffers.resize(static_cast<std::size_t>(depth) + 1);
    return buffers[static_cast<std::size_t>(depth)];
  }

  // Objects of one document mostly repeat a few short keys: each is stored
  // once and shared by the members that use it.
  Member storedMember(std::string_view key, SourceLocation keyLocation) {
    if (key.size() > 24) return builder_.member(key, keyLocation, Node());
    std::size_t hash = 14695981039346656037ULL;
    for (char byte : key) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    KnownKey& known = knownKeys_[hash % knownKeys_.size()];
    if (known.stored.isString() && *known.stored.stringValue() == key) {
      return builder_.member(known.stored, keyLocation, Node());
    }
    Member member = builder_.member(key, keyLocation, Node());
    known.stored = builder_.storedKey(member);
    return member;
  }

  // The string's text: a view of the input when it holds no escape, else of
  // the unescaped copy in scratch_ (valid until the next string is read).
  bool parseString(std::string_view& result) {
    SourceLocation quote = cursor_.location();
    cursor_.advance();
    std::string_view bytes = cursor_.bytes();
    bool escaped = false;
    std::string& text = scratch_;
    for (;;) {
      // Plain text is copied in runs rather than byte by byte.
      std::size_t start = cursor_.offset();
      std::size_t end = stringRunEnd(bytes, start);
      if (end == bytes.size()) return fail("String is never closed", quote);
      unsigned char byte = static_cast<unsigned char>(bytes[end]);
      if (byte == '"' && !escaped) {
        result = bytes.substr(start, end - start);
        cursor_.advanceWithinLine(end - start);
        cursor_.advance();
        return true;
      }
      if (!escaped) text.clear();
      escaped = true;
      if (end > start) {
        text.append(bytes.data() + start, end - start);
        cursor_.advanceWithinLine(end - start);
      }
      if (byte == '"') {
        result = text;
        cursor_.advance();
        return true;
      }
      if (byte == '\n' || byte == '\r') return fail("String is never closed before the end of the line", quote);
      if (byte != '\\') return fail("Control character in string; escape it", cursor_.location());
      if (!parseEscape(text, quote)) return false;
    }
  }

  bool parseEscape(std::string& text, SourceLocation quote) {
    SourceLocation backslash = cursor_.location();
    cursor_.advance();
    std::optional<unsigned char> byte = cursor_.peek();
    if (!byte) return fail("String is never closed", quote);
    cursor_.advance();
    switch (*byte) {
      case '"': text.push_back('"'); return true;
      case '/': text.push_back('/'); return true;
      case '\\': text.push_back('\\'); return true;
      case 'b': text.push_back('\b'); return true;
      case 'f': text.push_back('\f'); return true;
      case 'n': text.push_back('\n'); return true;
      case 'r': text.push_back('\r'); return true;
      case 't': text.push_back('\t'); return true;
      case 'u': return parseUnicodeEscape(text, backslash);
      default: {
        // The byte shows as the character with its value as code point, so the
        // message stays valid UTF-8 even for the lead byte of a letter.
        std::string shown;
        appendUTF8(shown, *byte);
        return fail("Invalid escape '\\" + shown + "' in string", backslash);
      }
    }
  }

  bool readHex4(uint32_t& value, SourceLocation backslash) {
    value = 0;
    for (int count = 0; count < 4; ++count) {
      std::optional<unsigned char> byte = cursor_.peek();
      int digit = byte ? hexDigitValue(*byte) : -1;
      if (digit < 0) return fail("Invalid \\u escape; expected four hex digits", backslash);
      value = value * 16 + static_cast<uint32_t>(digit);
      cursor_.advance();
    }
    return true;
  }

  bool parseUnicodeEscape(std::string& text, SourceLocation backslash) {
    uint32_t value = 0;
    if (!readHex4(value, backslash)) return false;
    if (value >= 0xD800 && value <= 0xDBFF && cursor_.startsWith("\\u")) {
      cursor_.advanceBy(2);
      uint32_t second = 0;
      if (!readHex4(second, backslash)) return false;
      if (second >= 0xDC00 && second <= 0xDFFF) {
        appendUTF8(text, 0x10000 + ((value - 0xD800) << 10) + (second - 0xDC00));
        return true;
      }
      // An unpaired high surrogate; the second value then stands on its own.
      appendUTF8(text, 0xFFFD);
      value = second;
    }
    appendUTF8(text, isSurrogate(value) ? 0xFFFD : static_cast<char32_t>(value));
    return true;
  }

  // `whole` is set for an integer written without a fraction or exponent
  // that a double can't hold but an int64_t can.
  bool parseNumber(double& number, std::optional<int64_t>& whole) {
    SourceLocation start = cursor_.location();
    std::string_view bytes = cursor_.bytes();
    std::size_t begin = cursor_.offset();
    std::size_t index = begin;
    if (bytes[index] == '-') ++index;
    if (!isDigit(bytes, index)) return fail("Invalid number", start);
    if (bytes[index] == '0') {
      ++index;
      if (isDigit(bytes, index)) return fail("Numbers can't have leading zeros", start);
    } else {
      while (isDigit(bytes, index)) ++index;
    }
    if (index < bytes.size() && bytes[index] == '.') {
      ++index;
      if (!isDigit(bytes, index)) return fail("Invalid number; expected digits after '.'", start);
      while (isDigit(bytes, index)) ++index;
    }
    if (index < bytes.size() && (bytes[index] == 'e' || bytes[index] == 'E')) {
      ++index;
      if (index < bytes.size() && (bytes[index] == '+' || bytes[index] == '-')) ++index;
      if (!isDigit(bytes, index)) return fail("Invalid number exponent", start);
      while (isDigit(bytes, index)) ++index;
    }
    std::string_view text = bytes.substr(begin, index - begin);
    const bool plainInteger = text.find_first_of(".eE") == std::string_view::npos;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range) {
      bool negative = text[0] == '-';
      double magnitude = isBeyondDoubleRange(text) ? std::numeric_limits<double>::infinity() : 0.0;
      number = negative ? -magnitude : magnitude;
    } else if (error != std::errc() || end != text.data() + text.size()) {
      return fail("Invalid number", start);
    }
    constexpr double firstInexact = 9007199254740992.0;  // 2^53
    if (plainInteger && std::fabs(number) >= firstInexact) {
      int64_t exact = 0;
      auto [integerEnd, integerError] = std::from_chars(text.data(), text.data() + text.size(), exact);
      if (integerError == std::errc() && integerEnd == text.data() + text.size()) whole = exact;
    }
    cursor_.advanceWithinLine(text.size());
    return true;
  }

  ByteCursor cursor_;
  bool allowComments_;
  ParseError error_;
  DocumentBuilder builder_;
  struct KnownKey {
    Value stored;  // a stored key text of builder_, or null
  };
  std::array<KnownKey, 256> knownKeys_{};
  std::string scratch_;
  std::deque<std::vector<Member>> memberBuffers_;
  std::deque<std::vector<Node>> elementBuffers_;
};

}  // namespace

std::expected<Node, ParseError> JSONParser::parse(std::string_view text) const {
  if (text.size() > maximumDocumentBytes) return std::unexpected(ParseError{documentTooLargeMessage, {}});
  return Reader(text, allowComments).run();
}

}  // namespace lanternwick
