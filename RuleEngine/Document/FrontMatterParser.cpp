#include "RuleEngine/Document/FrontMatterParser.hpp"

#include "RuleEngine/Document/DocumentArena.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lanternwick {

namespace {

// Structure (indentation, colons, quotes, brackets, dashes) is found by its
// ASCII bytes, which never occur inside a multi-byte UTF-8 sequence, so text
// that is not valid UTF-8 is carried along without harm. Only columns count
// grapheme clusters.

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmedTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trimmedSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::size_t indentationOf(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && text[count] == ' ') ++count;
  return count;
}

// The 1-based column of the character that starts at byte `offset` of a line.
int64_t columnAt(std::string_view line, std::size_t offset) {
  std::string_view before = line.substr(0, std::min(offset, line.size()));
  std::size_t count = isASCII(before) ? before.size() : graphemeCount(before);
  return static_cast<int64_t>(count) + 1;
}

bool startsWithQuoteOrBracket(std::string_view text) {
  return !text.empty() && (text[0] == '"' || text[0] == '\'' || text[0] == '[' || text[0] == '{');
}

bool isListItemContent(std::string_view content) {
  return content.starts_with("- ") || trimmedTrailingBlanks(content) == "-";
}

// A list item's text or a line's content that reads as "key: value".
bool looksLikeMappingLine(std::string_view text) {
  if (startsWithQuoteOrBracket(text)) return false;
  return text.find(": ") != std::string_view::npos || trimmedTrailingBlanks(text).ends_with(':');
}

// The text before the first " #" without trailing blanks: a plain value's
// comment.
std::string_view withoutComment(std::string_view text) {
  std::size_t hash = text.find(" #");
  if (hash == std::string_view::npos) return text;
  return trimmedTrailingBlanks(text.substr(0, hash));
}

// Joins continuation entries: non-empty ones with one space between them, an
// empty one (a run of blank lines) as a line feed.
void appendFolded(std::string& out, std::string_view entry) {
  if (entry.empty()) {
    out.push_back('\n');
    return;
  }
  if (!out.empty() && out.back() != '\n') out.push_back(' ');
  out.append(entry);
}

// --- Numbers ------------------------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    char x = a[index];
    char y = b[index];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Whether a number the conversion found out of range is too large (an
// infinity) rather than too small (a zero): the position of its first
// significant digit plus its exponent, in the number's own base.
bool isBeyondDoubleRange(std::string_view digits, bool hexadecimal) {
  const char exponentLetter = hexadecimal ? 'p' : 'e';
  int64_t magnitude = 0;
  bool seenSignificant = false;
  bool inFraction = false;
  std::size_t index = 0;
  for (; index < digits.size(); ++index) {
    char c = digits[index];
    if (c == '.') {
      inFraction = true;
      continue;
    }
    if (c == exponentLetter || c == exponentLetter - 'a' + 'A') break;
    if (!seenSignificant && c == '0') {
      if (inFraction) --magnitude;
      continue;
    }
    if (!seenSignificant) {
      seenSignificant = true;
      if (inFraction) break;  // the magnitude counted the zeros after the point
    }
    if (!inFraction) ++magnitude;
  }
  if (hexadecimal) magnitude *= 4;
  int64_t exponent = 0;
  std::size_t at = digits.find_first_of(hexadecimal ? "pP" : "eE");
  if (at != std::string_view::npos) {
    bool negative = false;
    ++at;
    if (at < digits.size() && (digits[at] == '+' || digits[at] == '-')) negative = digits[at++] == '-';
    for (; at < digits.size() && isDigit(digits[at]); ++at) {
      // Saturate: an exponent this large settles the question on its own.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (digits[at] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// A plain value as a number: decimal with an optional fraction and exponent, a
// hexadecimal number after 0x, or after a sign inf, infinity or nan. Magnitudes
// beyond a double read as an infinity, non-zero ones too small as zero.
std::optional<double> numberFromText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char first = text[0];
  if (!isDigit(first) && first != '-' && first != '+') return std::nullopt;
  bool negative = false;
  std::string_view rest = text;
  if (first == '-' || first == '+') {
    negative = first == '-';
    rest.remove_prefix(1);
    if (equalsIgnoringASCIICase(rest, "inf") || equalsIgnoringASCIICase(rest, "infinity")) {
      return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equalsIgnoringASCIICase(rest, "nan")) {
      return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    }
  }
  bool hexadecimal = false;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hexadecimal = true;
    rest.remove_prefix(2);
  }
  // The conversion below would take a second sign or a spelled-out infinity;
  // here only digits (or a point before digits) may follow.
  if (rest.empty()) return std::nullopt;
  if (hexadecimal ? !(isHexDigit(rest[0]) || rest[0] == '.') : !(isDigit(rest[0]) || rest[0] == '.')) {
    return std::nullopt;
  }
  double value = 0;
  auto format = hexadecimal ? std::chars_format::hex : std::chars_format::general;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
  if (end != rest.data() + rest.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    value = isBeyondDoubleRange(rest, hexadecimal) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// --- The reader -----------------------------------------------------------------

struct YAMLLine {
  int64_t number = 0;
  std::string_view text;  // without its line break and one carriage return
};

template <typename T>
using Result = std::expected<T, ParseError>;

ParseError failure(std::string message, int64_t line, int64_t column) {
  return ParseError{std::move(message), SourceLocation{line, column}};
}

class Reader {
 public:
  Reader(std::vector<YAMLLine> lines, bool strict, std::size_t textSize)
      : lines_(std::move(lines)), strict_(strict), builder_(textSize * 3) {}

  Result<Node> parseDocument() {
    skipBlankLines();
    if (atEnd()) return builder_.finish(Node(builder_.object({}), {2, 1}));
    for (const YAMLLine& line : lines_) {
      for (char c : line.text) {
        if (c == '\t') return std::unexpected(failure("Tabs can't be used for indentation in YAML", line.number, 1));
        if (c != ' ') break;
      }
    }
    auto root = parseBlock(indentationOf(lines_[current_].text), 0);
    if (!root) return root;
    skipBlankLines();
    if (!atEnd()) {
      const YAMLLine& line = lines_[current_];
      return std::unexpected(failure("Unexpected indentation", line.number, columnAfterIndentation(line)));
    }
    return builder_.finish(std::move(*root));
  }

 private:
  bool atEnd() const { return current_ >= lines_.size(); }

  static bool isBlankLine(const YAMLLine& line) { return trimmedTrailingBlanks(line.text).empty(); }

  // Blank and comment lines. A comment indented with a tab is one too, so a
  // front matter of nothing but such lines is empty rather than refused.
  static bool isSkippable(const YAMLLine& line) {
    std::string_view text = line.text;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    text = trimmedTrailingBlanks(text);
    return text.empty() || text.front() == '#';
  }

  static int64_t columnAfterIndentation(const YAMLLine& line) {
    return static_cast<int64_t>(indentationOf(line.text)) + 1;
  }

  void skipBlankLines() {
    while (!atEnd() && isSkippable(lines_[current_])) ++current_;
  }

  static std::optional<ParseError> tooDeep(int depth, SourceLocation location) {
    if (depth < maximumNestingDepth) return std::nullopt;
    return ParseError{"Nesting is too deep", location};
  }

  // Past blank lines, the next line of a block at this indentation: nothing
  // when the block has ended (the text has, or the line is indented less), an
  // error with `deeperMessage` when the line is indented more.
  Result<std::optional<YAMLLine>> nextLineOfBlock(std::size_t indentation, const char* deeperMessage) {
    skipBlankLines();
    if (atEnd()) return std::nullopt;
    const YAMLLine& line = lines_[current_];
    const std::size_t lineIndentation = indentationOf(line.text);
    if (lineIndentation < indentation) return std::nullopt;
    if (lineIndentation > indentation) {
      return std::unexpected(failure(deeperMessage, line.number, static_cast<int64_t>(lineIndentation) + 1));
    }
    return line;
  }

  Result<Node> parseBlock(std::size_t indentation, int depth) {
    std::string_view content = lines_[current_].text.substr(indentation);
    if (isListItemContent(content)) return parseList(indentation, depth);
    return parseMapping(indentation, depth);
  }

  Result<Node> parseMapping(std::size_t indentation, int depth) {
    const SourceLocation location{lines_[current_].number, static_cast<int64_t>(indentation) + 1};
    if (auto error = tooDeep(depth, location)) return std::unexpected(std::move(*error));
    std::vector<Member> members;
    KeySet keys;
    while (true) {
      auto next = nextLineOfBlock(indentation, "Unexpected indentation");
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      const YAMLLine line = **next;
      const int64_t keyColumn = static_cast<int64_t>(indentation) + 1;
      std::string_view content = line.text.substr(indentation);
      if (content.starts_with("- ")) {
        return std::unexpected(
            failure("A list item can't appear here; the line above expects key: value pairs", line.number, keyColumn));
      }
      auto split = splitKey(line, indentation);
      if (!split) return std::unexpected(std::move(split.error()));
      if (!keys.insert(split->key, members)) {
        return std::unexpected(
            failure("Key \"" + std::string(split->key) + "\" appears more than once", line.number, keyColumn));
      }
      ++current_;
      const SourceLocation valueLocation{line.number, columnAt(line.text, split->valueOffset)};
      auto value = parseValueText(split->value, valueLocation, indentation, true, depth + 1);
      if (!value) return value;
      members.push_back(builder_.member(split->key, {line.number, keyColumn}, std::move(*value)));
    }
    return Node(builder_.object(members), location);
  }

  // Duplicate keys compare as Unicode texts. Small mappings, the usual case,
  // are searched in place; large ones get a set of normalised keys so that a
  // mapping with many thousand keys does not take quadratic time.
  class KeySet {
   public:
    // False when the key is already among the members.
    bool insert(std::string_view key, const std::vector<Member>& members) {
      if (members.size() < linearLimit) {
        for (const Member& member : members) {
          if (textEquals(member.key(), key)) return false;
        }
        return true;
      }
      if (normalized_.empty()) {
        for (const Member& member : members) normalized_.insert(textKey(member.key()));
      }
      return normalized_.insert(textKey(key)).second;
    }

   private:
    static constexpr std::size_t linearLimit = 32;
    std::unordered_set<std::string> normalized_;
  };

  struct SplitLine {
    std::string_view key;
    std::string_view value;
    std::size_t valueOffset = 0;  // in the line's text, for the value's column
  };

  Result<SplitLine> splitKey(const YAMLLine& line, std::size_t indentation) const {
    const int64_t column = static_cast<int64_t>(indentation) + 1;
    std::string_view content = line.text.substr(indentation);
    SplitLine split;
    std::size_t valueStart = 0;
    if (content.front() == '"' || content.front() == '\'') {
      std::size_t closing = content.find(content.front(), 1);
      if (closing == std::string_view::npos) {
        return std::unexpected(failure("Quoted key is never closed", line.number, column));
      }
      if (closing + 1 >= content.size() || content[closing + 1] != ':') {
        return std::unexpected(failure("Expected ':' after the key", line.number, column));
      }
      split.key = content.substr(1, closing - 1);
      valueStart = closing + 2;
    } else if (std::size_t separator = content.find(": "); separator != std::string_view::npos) {
      split.key = trimmedTrailingBlanks(content.substr(0, separator));
      valueStart = separator + 1;
    } else if (std::string_view trimmed = trimmedTrailingBlanks(content); trimmed.ends_with(':')) {
      split.key = trimmedTrailingBlanks(trimmed.substr(0, trimmed.size() - 1));
      valueStart = trimmed.size();
    } else {
      return std::unexpected(
          failure("Expected \"key: value\" but found \"" + std::string(trimmedTrailingBlanks(content)) + "\"",
                  line.number, column));
    }
    std::string_view value = content.substr(valueStart);
    std::size_t leading = indentationOf(value);
    value = trimmedTrailingBlanks(value.substr(leading));
    split.value = value;
    // An empty value sits just after the separator and every blank behind it.
    split.valueOffset = value.empty() ? line.text.size() : indentation + valueStart + leading;
    return split;
  }

  Result<Node> parseList(std::size_t indentation, int depth) {
    const SourceLocation location{lines_[current_].number, static_cast<int64_t>(indentation) + 1};
    if (auto error = tooDeep(depth, location)) return std::unexpected(std::move(*error));
    std::vector<Node> elements;
    while (true) {
      auto next = nextLineOfBlock(indentation, "Unexpected indentation in list");
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      const YAMLLine line = **next;
      std::string_view content = line.text.substr(indentation);
      if (!isListItemContent(content)) break;
      std::string_view item = content.size() > 2 ? trimmedTrailingBlanks(content.substr(2)) : std::string_view();
      Result<Node> element;
      if (!item.empty() && looksLikeMappingLine(item)) {
        // The item's mapping reads as if the dash were a space, so its first
        // key and the keys below it share one indentation.
        std::string& rewritten = rewrittenLines_.emplace_back(indentation + 2, ' ');
        rewritten.append(item);
        lines_[current_].text = rewritten;
        element = parseMapping(indentation + 2, depth + 1);
      } else {
        ++current_;
        const SourceLocation itemLocation{line.number, static_cast<int64_t>(indentation) + 3};
        element = parseValueText(item, itemLocation, indentation, false, depth + 1);
      }
      if (!element) return element;
      elements.push_back(std::move(*element));
    }
    return Node(builder_.array(elements), location);
  }

  Result<Node> parseValueText(std::string_view text, SourceLocation location, std::size_t parentIndentation,
                              bool inMapping, int depth) {
    if (!text.empty() && text.front() != '"' && text.front() != '\'') {
      text = text.front() == '#' ? std::string_view() : withoutComment(text);
    }

    if (text == "|" || text == "|-" || text == "|+" || text == ">" || text == ">-" || text == ">+") {
      if (auto error = tooDeep(depth, location)) return std::unexpected(std::move(*error));
      return Node(builder_.string(readBlockScalar(text, parentIndentation)), location);
    }

    if (!text.empty()) {
      if (!startsWithQuoteOrBracket(text)) {
        std::string folded;
        if (collectContinuation(parentIndentation, folded, text)) return parseScalar(folded, location, depth);
      }
      return parseScalar(text, location, depth);
    }

    skipBlankLines();
    if (!atEnd()) {
      const YAMLLine& line = lines_[current_];
      const std::size_t lineIndentation = indentationOf(line.text);
      std::string_view content = line.text.substr(lineIndentation);
      if (lineIndentation > parentIndentation) {
        if (isListItemContent(content) || looksLikeMappingLine(trimmedTrailingBlanks(content))) {
          return parseBlock(lineIndentation, depth);
        }
        const SourceLocation scalarLocation{line.number, static_cast<int64_t>(lineIndentation) + 1};
        std::string folded;
        collectContinuation(parentIndentation, folded, {});
        return parseScalar(folded, scalarLocation, depth);
      }
      // A key's list may stand at the key's own indentation.
      if (inMapping && lineIndentation == parentIndentation && content.starts_with("- ")) {
        return parseList(parentIndentation, depth);
      }
    }
    if (auto error = tooDeep(depth, location)) return std::unexpected(std::move(*error));
    return Node(Value::null(), location);
  }

  // A line more indented than the parent that is not a comment continues a
  // plain value.
  std::optional<std::string_view> continuationEntry(const YAMLLine& line, std::size_t parentIndentation) const {
    const std::size_t lineIndentation = indentationOf(line.text);
    if (lineIndentation <= parentIndentation) return std::nullopt;
    std::string_view trimmed = trimmedTrailingBlanks(line.text.substr(lineIndentation));
    if (trimmed.empty() || trimmed.front() == '#') return std::nullopt;
    if (trimmed.front() == '"' || trimmed.front() == '\'') return trimmed;
    return withoutComment(trimmed);
  }

  // Folds `first` (when not empty) and the continuation lines from the current
  // line on into `out`; false when no line continues the value. A run of blank
  // lines counts only when a continuing line follows it.
  bool collectContinuation(std::size_t parentIndentation, std::string& out, std::string_view first) {
    bool any = false;
    std::size_t index = current_;
    while (index < lines_.size()) {
      if (isBlankLine(lines_[index])) {
        std::size_t next = index;
        while (next < lines_.size() && isBlankLine(lines_[next])) ++next;
        if (next >= lines_.size() || !continuationEntry(lines_[next], parentIndentation)) break;
        if (!any && !first.empty()) appendFolded(out, first);
        any = true;
        appendFolded(out, {});
        index = next;
        continue;
      }
      auto entry = continuationEntry(lines_[index], parentIndentation);
      if (!entry) break;
      if (!any && !first.empty()) appendFolded(out, first);
      any = true;
      appendFolded(out, *entry);
      ++index;
    }
    current_ = index;
    return any;
  }

  std::string readBlockScalar(std::string_view header, std::size_t parentIndentation) {
    const bool folded = header.front() == '>';
    const char chomping = header.size() > 1 ? header[1] : ' ';
    std::vector<std::string_view> entries;
    std::optional<std::size_t> blockIndentation;
    while (!atEnd()) {
      const YAMLLine& line = lines_[current_];
      if (isBlankLine(line)) {
        entries.emplace_back();
        ++current_;
        continue;
      }
      const std::size_t lineIndentation = indentationOf(line.text);
      if (lineIndentation <= parentIndentation) break;
      if (!blockIndentation) blockIndentation = lineIndentation;
      entries.push_back(line.text.substr(std::min(lineIndentation, *blockIndentation)));
      ++current_;
    }
    std::size_t trailingEmpty = 0;
    while (!entries.empty() && entries.back().empty()) {
      entries.pop_back();
      ++trailingEmpty;
    }
    std::string text;
    for (std::size_t index = 0; index < entries.size(); ++index) {
      if (index > 0) {
        const bool joinWithSpace = folded && !entries[index].empty() && !entries[index - 1].empty();
        text.push_back(joinWithSpace ? ' ' : '\n');
      }
      text.append(entries[index]);
    }
    if (chomping == '+') {
      text.append(trailingEmpty + 1, '\n');
    } else if (chomping != '-') {
      text.push_back('\n');
    }
    return text;
  }

  // The commas of an inline list and of every list nested in it, found in one
  // pass over the outermost list. Each list's items end at the commas on its
  // own nesting level, so a list nested thousands deep is split in linear time
  // instead of rescanning the text once per level.
  class CommaIndex {
   public:
    explicit CommaIndex(std::string_view outermost) : whole_(outermost) {
      int64_t nesting = 0;
      char quote = '\0';
      for (std::size_t index = 1; index + 1 < outermost.size(); ++index) {
        const char c = outermost[index];
        if (quote != '\0') {
          if (c == quote) quote = '\0';
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[' || c == '{') {
          ++nesting;
        } else if (c == ']' || c == '}') {
          --nesting;
        } else if (c == ',') {
          commas_.emplace_back(nesting, index);
        }
      }
      std::sort(commas_.begin(), commas_.end());
    }

    // Calls `visit` with each item text of the list `list` (a part of the
    // outermost list whose items sit on nesting level `level`); stops at the
    // first error.
    template <typename Visit>
    std::optional<ParseError> forEachItem(std::string_view list, int64_t level, Visit&& visit) const {
      const std::size_t begin = static_cast<std::size_t>(list.data() - whole_.data()) + 1;
      const std::size_t end = begin + list.size() - 2;
      std::size_t itemStart = begin;
      auto comma = std::lower_bound(commas_.begin(), commas_.end(), std::pair<int64_t, std::size_t>{level, begin});
      for (; comma != commas_.end() && comma->first == level && comma->second < end; ++comma) {
        if (auto error = visit(whole_.substr(itemStart, comma->second - itemStart))) return error;
        itemStart = comma->second + 1;
      }
      return visit(whole_.substr(itemStart, end - itemStart));
    }

   private:
    std::string_view whole_;
    std::vector<std::pair<int64_t, std::size_t>> commas_;  // (nesting level, offset), sorted
  };

  Result<Node> parseInlineList(std::string_view text, SourceLocation location, int depth, const CommaIndex& commas,
                               int64_t level) const {
    std::vector<Node> elements;
    auto error = commas.forEachItem(text, level, [&](std::string_view item) -> std::optional<ParseError> {
      item = trimmedSpaces(item);
      if (item.empty()) return std::nullopt;
      auto element = parseScalar(item, location, depth + 1, &commas, level + 1);
      if (!element) return std::move(element.error());
      elements.push_back(std::move(*element));
      return std::nullopt;
    });
    if (error) return std::unexpected(std::move(*error));
    return Node(builder_.array(elements), location);
  }

  // `commas` and `level` are set for an item of an inline list.
  Result<Node> parseScalar(std::string_view text, SourceLocation location, int depth,
                           const CommaIndex* commas = nullptr, int64_t level = 0) const {
    if (auto error = tooDeep(depth, location)) return std::unexpected(std::move(*error));
    auto fail = [&](std::string message) {
      return std::unexpected(ParseError{std::move(message), location});
    };
    const char first = text.empty() ? '\0' : text.front();

    if (first == '"') {
      std::string value;
      std::size_t index = 1;
      while (true) {
        std::size_t special = text.find_first_of("\\\"", index);
        if (special == std::string_view::npos) return fail("Quoted value is never closed");
        value.append(text.substr(index, special - index));
        if (text[special] == '"') {
          if (!trimmedSpaces(text.substr(special + 1)).empty()) return fail("Unexpected text after the closing quote");
          return Node(builder_.string(value), location);
        }
        if (special + 1 >= text.size()) return fail("Quoted value is never closed");
        // Any other escaped character stands for itself; its further UTF-8
        // bytes are never a backslash or quote, so they follow as plain text.
        const char escaped = text[special + 1];
        value.push_back(escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped);
        index = special + 2;
      }
    }

    if (first == '\'') {
      if (text.size() < 2 || text.back() != '\'') return fail("Quoted value is never closed");
      std::string_view inside = text.substr(1, text.size() - 2);
      std::string value;
      value.reserve(inside.size());
      for (std::size_t index = 0; index < inside.size(); ++index) {
        value.push_back(inside[index]);
        if (inside[index] == '\'' && index + 1 < inside.size() && inside[index + 1] == '\'') ++index;
      }
      return Node(builder_.string(value), location);
    }

    if (first == '[') {
      if (text.size() < 2 || text.back() != ']') return fail("List starting with '[' is never closed with ']'");
      if (commas != nullptr) return parseInlineList(text, location, depth, *commas, level);
      const CommaIndex built(text);
      return parseInlineList(text, location, depth, built, 0);
    }

    if (first == '{') {
      if (strict_) return fail("Inline mappings aren't supported in front matter; use indented key: value lines");
      return Node(builder_.string(text), location);
    }

    if (strict_) {
      if (text.find(": ") != std::string_view::npos) {
        return fail("This value contains \": \", which YAML reads as a nested key. Wrap the value in quotes");
      }
      if (first == '@' || first == '`') {
        return fail(std::string("A value can't start with '") + first + "' unless it is quoted");
      }
      if (first == '*' || first == '&') {
        return fail(std::string("A value starting with '") + first +
                    "' is read as a YAML alias or anchor. Wrap it in quotes");
      }
    }

    if (text == "true" || text == "True" || text == "TRUE") return Node(Value::boolean(true), location);
    if (text == "false" || text == "False" || text == "FALSE") return Node(Value::boolean(false), location);
    if (text == "null" || text == "Null" || text == "NULL" || text == "~") return Node(Value::null(), location);
    if (auto number = numberFromText(text)) return Node(Value::number(*number), location);
    return Node(builder_.string(text), location);
  }

  std::vector<YAMLLine> lines_;
  std::size_t current_ = 0;
  bool strict_ = true;
  // Texts of list-item lines read as mappings; a deque keeps them in place.
  std::deque<std::string> rewrittenLines_;
  // Its texts and lists are written into the tree from const readers.
  mutable DocumentBuilder builder_;
};

std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool isDelimiter(std::string_view line, bool closing) {
  std::string_view trimmed = trimmedTrailingBlanks(line);
  return trimmed == "---" || (closing && trimmed == "...");
}

// The lines after the front matter joined with line feeds, each without the
// one carriage return that ended it.
std::string bodyText(std::string_view rest) {
  std::string body;
  body.reserve(rest.size());
  std::size_t start = 0;
  while (true) {
    std::size_t feed = rest.find('\n', start);
    if (feed == std::string_view::npos) {
      body.append(withoutCarriageReturn(rest.substr(start)));
      return body;
    }
    body.append(withoutCarriageReturn(rest.substr(start, feed - start)));
    body.push_back('\n');
    start = feed + 1;
  }
}

}  // namespace

std::expected<MarkdownDocument, ParseError> FrontMatterParser::parse(std::string_view text) const {
  if (text.size() > maximumDocumentBytes) return std::unexpected(failure(documentTooLargeMessage, 1, 1));
  std::size_t lineEnd = text.find('\n');
  std::string_view firstLine = withoutCarriageReturn(text.substr(0, lineEnd));
  if (firstLine.starts_with("\xEF\xBB\xBF")) firstLine.remove_prefix(3);
  if (!isDelimiter(firstLine, false)) return MarkdownDocument{std::nullopt, std::string(text), 1};

  std::vector<YAMLLine> lines;
  int64_t number = 1;
  while (lineEnd != std::string_view::npos) {
    const std::size_t start = lineEnd + 1;
    lineEnd = text.find('\n', start);
    std::string_view line = withoutCarriageReturn(
        text.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start));
    ++number;
    if (isDelimiter(line, true)) {
      Reader reader(std::move(lines), strict, text.size());
      auto frontMatter = reader.parseDocument();
      if (!frontMatter) return std::unexpected(std::move(frontMatter.error()));
      std::string body = lineEnd == std::string_view::npos ? std::string() : bodyText(text.substr(lineEnd + 1));
      return MarkdownDocument{std::move(*frontMatter), std::move(body), number + 1};
    }
    lines.push_back(YAMLLine{number, line});
  }
  return std::unexpected(failure("Front matter starts with '---' but is never closed with another '---'", 1, 1));
}

}  // namespace lanternwick
