#include "RuleEngine/Text/RequiredText.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>
#include <optional>
#include <utility>

namespace lanternwick {

namespace {

// Bounds that keep the analysis small: past them a part counts as "anything".
constexpr std::size_t maxExactStrings = 32;
constexpr std::size_t maxRequiredStrings = 64;
constexpr std::size_t maxStringLength = 64;

// Byte counts and offsets; `far` stands for "no bound".
using Offset = std::int64_t;
constexpr Offset far = std::numeric_limits<Offset>::max() / 4;

Offset plus(Offset a, Offset b) {
  if (a >= far || b >= far) return far;
  if (a <= -far || b <= -far) return -far;
  return std::clamp<Offset>(a + b, -far, far);
}

Offset times(Offset a, Offset count) {
  if (a == 0 || count == 0) return 0;
  if (a >= far || count >= far || a > far / count) return far;
  return a * count;
}

using Strings = std::vector<std::string>;

// A string a text must hold, and where it starts: between `earliest` and
// `latest` bytes after the start of the match of the part it comes from
// (before it, when negative: a look-behind's text).
struct Needle {
  std::string text;
  Offset earliest = 0;
  Offset latest = 0;
};
using Needles = std::vector<Needle>;

// What one part of a pattern matches, and how many bytes of text its match
// spans. Exact: exactly one of `strings`. Otherwise: a text holding one of
// `needles` (none: anything at all).
struct Info {
  bool exact = false;
  Strings strings;
  Needles needles;
  Offset shortest = 0;
  Offset longest = 0;

  static Info anything(Offset shortest, Offset longest) { return {false, {}, {}, shortest, longest}; }
  static Info nothing() { return {true, {""}, {}, 0, 0}; }  // matches only the empty text
  static Info exactly(Strings strings) {
    Info info{true, std::move(strings), {}, far, 0};
    for (const std::string& text : info.strings) {
      info.shortest = std::min<Offset>(info.shortest, static_cast<Offset>(text.size()));
      info.longest = std::max<Offset>(info.longest, static_cast<Offset>(text.size()));
    }
    if (info.strings.empty()) info.shortest = 0;
    return info;
  }
  static Info holding(Needles needles, Offset shortest, Offset longest) {
    return {false, {}, std::move(needles), shortest, longest};
  }
};

// The longest UTF-8 encoding of one code point: what a class, a dot or most
// escapes can match.
constexpr Offset oneCharacterLongest = 4;

bool holdsEmpty(const Strings& strings) {
  return std::any_of(strings.begin(), strings.end(), [](const std::string& text) { return text.empty(); });
}

// Adds a needle; the same string twice keeps one needle placed where either was.
void addNeedle(Needles& needles, Needle needle) {
  auto same =
      std::find_if(needles.begin(), needles.end(), [&](const Needle& other) { return other.text == needle.text; });
  if (same == needles.end()) {
    needles.push_back(std::move(needle));
    return;
  }
  same->earliest = std::min(same->earliest, needle.earliest);
  same->latest = std::max(same->latest, needle.latest);
}

// What a text holding a match of the part must contain, placed after the
// part's start by `shift` more bytes (between its two ends).
Needles required(const Info& info, Offset shiftShortest = 0, Offset shiftLongest = 0) {
  Needles needles;
  if (info.exact) {
    if (holdsEmpty(info.strings)) return {};
    for (const std::string& text : info.strings) addNeedle(needles, Needle{text, shiftShortest, shiftLongest});
    return needles;
  }
  for (const Needle& needle : info.needles) {
    addNeedle(needles, Needle{needle.text, plus(needle.earliest, shiftShortest), plus(needle.latest, shiftLongest)});
  }
  return needles;
}

void addUnique(Strings& strings, std::string text) {
  if (std::find(strings.begin(), strings.end(), text) == strings.end()) strings.push_back(std::move(text));
}

Offset width(const Needles& needles) {
  Offset widest = 0;
  for (const Needle& needle : needles) widest = std::max(widest, plus(needle.latest, -needle.earliest));
  return widest;
}

// Of several requirements all of which hold, the one cheapest to look for
// that still rules out most texts: the longest shortest string, then the
// fewest strings, then the narrowest placing.
Needles strongest(const std::vector<Needles>& choices) {
  const Needles* best = nullptr;
  std::size_t bestShortest = 0;
  for (const Needles& choice : choices) {
    if (choice.empty() || choice.size() > maxRequiredStrings) continue;
    std::size_t shortest = std::numeric_limits<std::size_t>::max();
    for (const Needle& needle : choice) shortest = std::min(shortest, needle.text.size());
    if (shortest == 0) continue;
    const bool better = best == nullptr || shortest > bestShortest ||
                        (shortest == bestShortest && (choice.size() < best->size() ||
                                                      (choice.size() == best->size() && width(choice) < width(*best))));
    if (better) {
      best = &choice;
      bestShortest = shortest;
    }
  }
  return best == nullptr ? Needles{} : *best;
}

class Sequence {
 public:
  void add(Info info) {
    if (info.exact && fitsAfterRun(info.strings)) {
      Strings joined;
      for (const std::string& head : run_) {
        for (const std::string& tail : info.strings) addUnique(joined, head + tail);
      }
      run_ = std::move(joined);
    } else {
      allExact_ = false;
      choices_.push_back(runNeedles());
      if (info.exact) {
        run_ = info.strings;
        runStartShortest_ = shortest_;
        runStartLongest_ = longest_;
      } else {
        choices_.push_back(required(info, shortest_, longest_));
        run_ = {""};
        runStartShortest_ = plus(shortest_, info.shortest);
        runStartLongest_ = plus(longest_, info.longest);
      }
    }
    shortest_ = plus(shortest_, info.shortest);
    longest_ = plus(longest_, info.longest);
  }

  Info result() {
    if (allExact_) return Info::exactly(run_);
    choices_.push_back(runNeedles());
    return Info::holding(strongest(choices_), shortest_, longest_);
  }

 private:
  Needles runNeedles() const { return required(Info::exactly(run_), runStartShortest_, runStartLongest_); }

  bool fitsAfterRun(const Strings& next) const {
    if (run_.size() * next.size() > maxExactStrings) return false;
    std::size_t longest = 0;
    for (const std::string& head : run_) longest = std::max(longest, head.size());
    for (const std::string& tail : next) {
      if (longest + tail.size() > maxStringLength) return false;
    }
    return true;
  }

  Strings run_{""};
  Offset runStartShortest_ = 0;  // where the run starts, after the sequence's start
  Offset runStartLongest_ = 0;
  Offset shortest_ = 0;  // the bytes spanned so far
  Offset longest_ = 0;
  std::vector<Needles> choices_;
  bool allExact_ = true;
};

Info alternatives(std::vector<Info> choices) {
  if (choices.size() == 1) return std::move(choices.front());
  Offset shortest = far;
  Offset longest = 0;
  for (const Info& choice : choices) {
    shortest = std::min(shortest, choice.shortest);
    longest = std::max(longest, choice.longest);
  }
  if (std::all_of(choices.begin(), choices.end(), [](const Info& info) { return info.exact; })) {
    Strings all;
    for (Info& choice : choices) {
      for (std::string& text : choice.strings) addUnique(all, std::move(text));
    }
    if (all.size() <= maxExactStrings) return Info::exactly(std::move(all));
    if (all.size() > maxRequiredStrings || holdsEmpty(all)) return Info::anything(shortest, longest);
    return Info::holding(required(Info::exactly(std::move(all))), shortest, longest);
  }
  Needles all;
  for (const Info& choice : choices) {
    Needles needed = required(choice);
    if (needed.empty()) return Info::anything(shortest, longest);
    for (Needle& needle : needed) addNeedle(all, std::move(needle));
  }
  if (all.size() > maxRequiredStrings) return Info::anything(shortest, longest);
  return Info::holding(std::move(all), shortest, longest);
}

Info repeated(Info info, Offset least, Offset most) {
  if (least == 1 && most == 1) return info;
  const Offset shortest = times(info.shortest, least);
  const Offset longest = times(info.longest, most);
  if (least == 0) {
    if (most == 1 && info.exact) {
      addUnique(info.strings, "");
      return Info::exactly(std::move(info.strings));
    }
    return Info::anything(shortest, longest);
  }
  // The first time round holds one of the strings where the part alone would.
  return Info::holding(required(info), shortest, longest);
}

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }
bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char c) { return isASCIIDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes in a UTF-8 sequence from its first byte (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Reads an ICU-syntax pattern far enough to say what its matches contain.
// Anything it doesn't know for certain ends the reading (`failed_`): then
// nothing is required.
class Reader {
 public:
  Reader(std::string_view pattern, bool caseInsensitive) : pattern_(pattern), caseInsensitive_(caseInsensitive) {}

  // The strings of the whole pattern, placed from the match's start; none
  // when there are none.
  Needles whole() {
    // Invalid bytes in a pattern stand for U+FFFD, which matches any invalid
    // bytes of a text: no literal to look for.
    if (!isValidUTF8(pattern_)) return {};
    Info info = alternation();
    if (failed_ || index_ != pattern_.size()) return {};
    Needles needed = required(info);
    if (needed.empty() || needed.size() > maxRequiredStrings) return {};
    // A text that contains "authorization\"" contains "authorization": of
    // two strings, the one inside the other says all, though it may start a
    // little later (anywhere inside the longer one).
    std::sort(needed.begin(), needed.end(), [](const Needle& a, const Needle& b) {
      return a.text.size() != b.text.size() ? a.text.size() < b.text.size() : a.text < b.text;
    });
    Needles kept;
    for (Needle& needle : needed) {
      auto inside = std::find_if(kept.begin(), kept.end(), [&](const Needle& shorter) {
        return needle.text.find(shorter.text) != std::string::npos;
      });
      if (inside == kept.end()) {
        kept.push_back(std::move(needle));
        continue;
      }
      inside->earliest = std::min(inside->earliest, needle.earliest);
      inside->latest =
          std::max(inside->latest, plus(needle.latest, static_cast<Offset>(needle.text.size() - inside->text.size())));
    }
    return kept;
  }

 private:
  bool atEnd() const { return index_ >= pattern_.size(); }
  char peek(std::size_t ahead = 0) const { return index_ + ahead < pattern_.size() ? pattern_[index_ + ahead] : '\0'; }
  Info fail() {
    failed_ = true;
    return Info::anything(0, far);
  }

  Info alternation() {
    std::vector<Info> choices;
    choices.push_back(sequence());
    while (!failed_ && !atEnd() && peek() == '|') {
      ++index_;
      choices.push_back(sequence());
    }
    return failed_ ? fail() : alternatives(std::move(choices));
  }

  Info sequence() {
    Sequence parts;
    while (!failed_ && !atEnd() && peek() != '|' && peek() != ')') {
      Info part = atom();
      if (failed_) break;
      const auto [least, most] = quantifier();
      if (failed_) break;
      parts.add(repeated(std::move(part), least, most));
    }
    return parts.result();
  }

  std::pair<Offset, Offset> failedQuantifier() {
    failed_ = true;
    return {1, 1};
  }

  std::pair<Offset, Offset> quantifier() {
    std::pair<Offset, Offset> bounds{1, 1};
    switch (peek()) {
      case '*':
        bounds = {0, far};
        ++index_;
        break;
      case '+':
        bounds = {1, far};
        ++index_;
        break;
      case '?':
        bounds = {0, 1};
        ++index_;
        break;
      case '{': {
        ++index_;
        const std::optional<Offset> least = number();
        if (!least) return failedQuantifier();
        Offset most = *least;
        if (peek() == ',') {
          ++index_;
          if (peek() == '}') {
            most = far;
          } else {
            const std::optional<Offset> upper = number();
            if (!upper) return failedQuantifier();
            most = *upper;
          }
        }
        if (peek() != '}') return failedQuantifier();
        ++index_;
        bounds = {*least, most};
        break;
      }
      default: return bounds;
    }
    if (peek() == '?' || peek() == '+') ++index_;  // lazy or possessive: the same texts
    // A quantifier on a quantifier is either an error or something unusual.
    if (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{') return failedQuantifier();
    return bounds;
  }

  std::optional<Offset> number() {
    Offset value = 0;
    const std::size_t start = index_;
    while (isASCIIDigit(peek()) && index_ - start < 9) {
      value = value * 10 + (peek() - '0');
      ++index_;
    }
    if (index_ == start || isASCIIDigit(peek())) return std::nullopt;
    return value;
  }

  Info atom() {
    switch (peek()) {
      case '(': return group();
      case '[': return characterClass();
      case '\\': return escape();
      case '.': ++index_; return Info::anything(1, oneCharacterLongest);
      case '^':
      case '$': ++index_; return Info::nothing();
      case '*':
      case '+':
      case '?':
      case '{':
      case '}':
      case ']': return fail();
      default: return literal();
    }
  }

  Info literal() {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(peek()));
    if (index_ + length > pattern_.size()) return fail();
    std::string text(pattern_.substr(index_, length));
    index_ += length;
    // U+FFFD also matches what invalid bytes of a text are read as.
    if (text == "\xEF\xBF\xBD") return Info::anything(1, oneCharacterLongest);
    if (length > 1 || static_cast<unsigned char>(text[0]) >= 0x80) {
      // How a non-ASCII letter folds (and so how long its match is) is left to the engine.
      return caseInsensitive_ ? Info::anything(1, far) : Info::exactly({std::move(text)});
    }
    if (caseInsensitive_) text[0] = lowered(text[0]);
    return Info::exactly({std::move(text)});
  }

  Info group() {
    ++index_;  // "("
    enum class Kind { plain, lookAhead, lookBehind, negativeLookAround } kind = Kind::plain;
    if (peek() == '?') {
      ++index_;
      const char mark = peek();
      if (mark == ':' || mark == '>') {
        ++index_;
      } else if (mark == '=' || mark == '!') {
        kind = mark == '=' ? Kind::lookAhead : Kind::negativeLookAround;
        ++index_;
      } else if (mark == '<' && (peek(1) == '=' || peek(1) == '!')) {
        kind = peek(1) == '=' ? Kind::lookBehind : Kind::negativeLookAround;
        index_ += 2;
      } else if (mark == '<' && isASCIILetter(peek(1))) {
        const std::size_t close = pattern_.find('>', index_);
        if (close == std::string_view::npos) return fail();
        index_ = close + 1;
      } else if (mark == '#') {
        const std::size_t close = pattern_.find(')', index_);
        if (close == std::string_view::npos) return fail();
        index_ = close + 1;
        return Info::nothing();
      } else {
        // Flags: multi-line, dot-all and word boundaries don't change which
        // literal texts match; case folding and free spacing do.
        while (peek() == 'm' || peek() == 's' || peek() == 'w' || peek() == '-') ++index_;
        if (peek() == ')') {
          ++index_;
          return Info::nothing();
        }
        if (peek() != ':') return fail();
        ++index_;
      }
    }
    Info inside = alternation();
    if (failed_ || atEnd() || peek() != ')') return fail();
    ++index_;
    switch (kind) {
      case Kind::plain: return inside;
      // The text looked at starts where the group stands.
      case Kind::lookAhead: return Info::holding(required(inside), 0, 0);
      // The text looked at ends where the group stands.
      case Kind::lookBehind: return Info::holding(required(inside, -inside.longest, -inside.shortest), 0, 0);
      case Kind::negativeLookAround: return Info::nothing();
    }
    return fail();
  }

  // Skips "{…}" after an escape such as \p or \x.
  bool skipBraces() {
    if (peek() != '{') return false;
    const std::size_t close = pattern_.find('}', index_);
    if (close == std::string_view::npos) return false;
    index_ = close + 1;
    return true;
  }

  bool skipHex(std::size_t count) {
    for (std::size_t digit = 0; digit < count; ++digit) {
      if (!isHexDigit(peek())) return false;
      ++index_;
    }
    return true;
  }

  // After the backslash of an escape standing for characters (not a literal
  // and not an assertion): skips it and says how long its match can be.
  // Absent when it isn't an escape known for certain.
  std::optional<Offset> skipCharacterEscape() {
    const char letter = peek();
    ++index_;
    switch (letter) {
      // White space (all of it in the first plane), a line break (CR LF
      // included) and the control escapes are shorter than other characters.
      case 's':
      case 'h':
      case 'v':
      case 'R': return 3;
      case 't':
      case 'n':
      case 'r':
      case 'f':
      case 'e':
      case 'a': return 1;
      case 'd':
      case 'D':
      case 'S':
      case 'w':
      case 'W':
      case 'H':
      case 'V': return oneCharacterLongest;
      case 'X': return far;  // a whole grapheme cluster
      case 'c':
        if (atEnd()) return std::nullopt;
        ++index_;
        return oneCharacterLongest;
      case 'p':
      case 'P':
      case 'N':
        if (!skipBraces()) return std::nullopt;
        return oneCharacterLongest;
      case 'x':
        if (!(peek() == '{' ? skipBraces() : skipHex(2))) return std::nullopt;
        return oneCharacterLongest;
      case 'u':
        if (!skipHex(4)) return std::nullopt;
        return oneCharacterLongest;
      case 'U':
        if (!skipHex(8)) return std::nullopt;
        return oneCharacterLongest;
      case '0':
        for (int digit = 0; digit < 3 && peek() >= '0' && peek() <= '7'; ++digit) ++index_;
        return oneCharacterLongest;
      default: return std::nullopt;
    }
  }

  Info escape() {
    ++index_;  // "\"
    if (atEnd()) return fail();
    const char next = peek();
    if (next == 'A' || next == 'b' || next == 'B' || next == 'z' || next == 'Z') {
      ++index_;
      return Info::nothing();
    }
    if (isASCIILetter(next) || isASCIIDigit(next)) {
      // \G (where the last match ended), back references, \Q…\E quoting and
      // anything unknown end the reading.
      const std::optional<Offset> longest = skipCharacterEscape();
      return longest ? Info::anything(1, *longest) : fail();
    }
    return literal();  // an escaped punctuation mark or non-ASCII character stands for itself
  }

  Info characterClass() {
    ++index_;  // "["
    bool simple = true;
    if (peek() == '^') {
      simple = false;
      ++index_;
    }
    // "[]…]" and nested sets ("[[:alpha:]]", "[a[b]]") read differently in
    // different engines: left alone.
    if (peek() == ']') return fail();
    // "[:alpha:]" is a property, not the characters written ("[:=]" is two).
    if (peek() == ':') {
      const std::size_t close = pattern_.find(']', index_);
      if (close == std::string_view::npos || pattern_[close - 1] == ':') return fail();
    }
    Strings members;
    bool first = true;
    while (true) {
      if (atEnd()) return fail();
      const char c = peek();
      if (c == ']') {
        ++index_;
        break;
      }
      if (c == '[') return fail();
      if (c == '\\') {
        ++index_;
        if (atEnd()) return fail();
        const char escaped = peek();
        if (isASCIILetter(escaped) || isASCIIDigit(escaped)) {
          const std::optional<Offset> longest = skipCharacterEscape();
          if (!longest || *longest > oneCharacterLongest) return fail();
          simple = false;
        } else {
          const std::size_t length = sequenceLength(static_cast<unsigned char>(escaped));
          if (length > 1)
            simple = false;
          else
            addUnique(members, std::string(1, caseInsensitive_ ? lowered(escaped) : escaped));
          index_ += length;
        }
      } else if (c == '-' && !first && peek(1) != ']') {
        simple = false;  // a range
        ++index_;
      } else if (c == '&' && peek(1) == '&') {
        simple = false;  // an intersection
        index_ += 2;
      } else {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(c));
        if (length > 1)
          simple = false;
        else
          addUnique(members, std::string(1, caseInsensitive_ ? lowered(c) : c));
        index_ += length;
      }
      first = false;
    }
    if (!simple || members.empty() || members.size() > 8) return Info::anything(1, oneCharacterLongest);
    return Info::exactly(std::move(members));
  }

  std::string_view pattern_;
  bool caseInsensitive_;
  std::size_t index_ = 0;
  bool failed_ = false;
};

// How often a byte turns up in configuration and instruction text, roughly:
// later in this list is rarer. Bytes not listed are rarer still.
constexpr std::string_view commonBytes =
    " etaoinsrhl\ndcum\"pfg,.wyb-:/v_k0123456789\tTSAICEx{}()[]ORNDLMPHBFGUWY=j'q`z*";

std::size_t rarity(char byte) {
  const std::size_t position = commonBytes.find(byte);
  return position == std::string_view::npos ? commonBytes.size() : position;
}

struct Folding {
  std::string_view character;
  std::string_view folding;
};
constexpr Folding asciiFoldings[] = {
    {"\xC3\x9F", "ss"},         // sharp s
    {"\xC4\xB0", "i\xCC\x87"},  // capital I with dot above
    {"\xC5\xBF", "s"},          // long s
    {"\xC7\xB0", "j\xCC\x8C"},  // j with caron
    {"\xE1\xBA\x96", "h\xCC\xB1"},
    {"\xE1\xBA\x97", "t\xCC\x88"},
    {"\xE1\xBA\x98", "w\xCC\x8A"},
    {"\xE1\xBA\x99", "y\xCC\x8A"},
    {"\xE1\xBA\x9A", "a\xCA\xBE"},
    {"\xE1\xBA\x9E", "ss"},  // capital sharp s
    {"\xE2\x84\xAA", "k"},   // Kelvin sign
    {"\xEF\xAC\x80", "ff"},
    {"\xEF\xAC\x81", "fi"},
    {"\xEF\xAC\x82", "fl"},
    {"\xEF\xAC\x83", "ffi"},
    {"\xEF\xAC\x84", "ffl"},
    {"\xEF\xAC\x85", "st"},
    {"\xEF\xAC\x86", "st"},
};

// The character at the start of the text whose folding is (in part) ASCII, if any.
const Folding* asciiFoldingAt(std::string_view text) {
  for (const Folding& entry : asciiFoldings) {
    if (text.starts_with(entry.character)) return &entry;
  }
  return nullptr;
}

// The text as a case-insensitive comparison of ASCII strings sees it: ASCII
// in lower case, and each character whose case folding is ASCII (in part)
// written as that folding. Other bytes are kept; they never equal an ASCII byte.
std::string foldedText(std::string_view text) {
  std::string folded;
  folded.reserve(text.size() + 8);
  for (std::size_t index = 0; index < text.size();) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte < 0x80) {
      folded.push_back(lowered(static_cast<char>(byte)));
      ++index;
    } else if (const Folding* entry = asciiFoldingAt(text.substr(index))) {
      folded.append(entry->folding);
      index += entry->character.size();
    } else {
      folded.push_back(static_cast<char>(byte));
      ++index;
    }
  }
  return folded;
}

// Whether the text holds a character whose case folding is ASCII (in part)
// but which isn't ASCII itself: then only the folded text can be compared.
bool holdsASCIIFoldingCharacter(std::string_view text) {
  for (std::size_t index = asciiRunEnd(text, 0); index < text.size(); index = asciiRunEnd(text, index + 1)) {
    if (asciiFoldingAt(text.substr(index)) != nullptr) return true;
  }
  return false;
}

}  // namespace

RequiredText RequiredText::of(std::string_view pattern, bool caseInsensitive) {
  RequiredText result;
  result.caseInsensitive_ = caseInsensitive;
  const Needles needles = Reader(pattern, caseInsensitive).whole();
  result.placed_ = !needles.empty();
  for (const Needle& needle : needles) {
    result.anyOf_.push_back(needle.text);
    if (needle.earliest <= -far || needle.latest >= far) result.placed_ = false;
  }
  auto addProbe = [&result](char byte, Probe probe) {
    auto group = std::find_if(result.probes_.begin(), result.probes_.end(),
                              [byte](const auto& entry) { return entry.first == byte; });
    if (group == result.probes_.end()) {
      group = result.probes_.insert(result.probes_.end(), {byte, {}});
      result.groupOfByte_[static_cast<unsigned char>(byte)] = static_cast<std::uint8_t>(result.probes_.size());
    }
    group->second.push_back(std::move(probe));
  };
  for (const Needle& needle : needles) {
    const std::string& literal = needle.text;
    // Each literal is looked for by its rarest byte. Without case, a letter
    // costs two looks (both cases), so a mark or digit is preferred.
    std::optional<std::size_t> anchor;
    for (std::size_t index = 0; index < literal.size(); ++index) {
      if (caseInsensitive && isASCIILetter(literal[index])) continue;
      if (!anchor || rarity(literal[index]) > rarity(literal[*anchor])) anchor = index;
    }
    if (!anchor) {
      anchor = 0;
      for (std::size_t index = 1; index < literal.size(); ++index) {
        if (rarity(literal[index]) > rarity(literal[*anchor])) anchor = index;
      }
    }
    const char byte = literal[*anchor];
    const std::size_t other = *anchor == 0 ? literal.size() - 1 : 0;
    const Probe probe{literal, *anchor, other, needle.earliest, needle.latest};
    addProbe(byte, probe);
    if (caseInsensitive && isASCIILetter(byte)) addProbe(static_cast<char>(byte - 'a' + 'A'), probe);
  }
  return result;
}

namespace {

bool equalsIgnoringASCIICase(const char* text, std::string_view lowerLiteral) {
  for (std::size_t index = 0; index < lowerLiteral.size(); ++index) {
    if (lowered(text[index]) != lowerLiteral[index]) return false;
  }
  return true;
}

}  // namespace

template <typename Found>
bool RequiredText::forEachOccurrence(std::string_view text, std::size_t from, Found&& found) const {
  const char* const start = text.data();
  const std::size_t size = text.size();
  // Whether one of the probes looked for by the byte at `position` is there.
  auto check = [&](std::size_t position) {
    const auto& probes = probes_[groupOfByte_[static_cast<unsigned char>(start[position])] - 1].second;
    for (const Probe& probe : probes) {
      if (position < from + probe.anchor) continue;
      const std::size_t begin = position - probe.anchor;
      if (begin + probe.literal.size() > size) continue;
      // One other byte first: most hits of a common byte end there.
      const char other = start[begin + probe.other];
      if ((caseInsensitive_ ? lowered(other) : other) != probe.literal[probe.other]) continue;
      const bool equal = caseInsensitive_ ? equalsIgnoringASCIICase(start + begin, probe.literal)
                                          : std::memcmp(start + begin, probe.literal.data(), probe.literal.size()) == 0;
      if (equal && !found(begin, probe)) return false;
    }
    return true;
  };
  std::size_t position = from;
#ifdef __SSE2__
  // Sixteen bytes at a time, each compared with every byte looked for.
  if (probes_.size() <= 16) {
    __m128i looked[16];
    for (std::size_t index = 0; index < probes_.size(); ++index) looked[index] = _mm_set1_epi8(probes_[index].first);
    for (; position + 16 <= size; position += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + position));
      __m128i any = _mm_setzero_si128();
      for (std::size_t index = 0; index < probes_.size(); ++index) {
        any = _mm_or_si128(any, _mm_cmpeq_epi8(block, looked[index]));
      }
      for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(any)); mask != 0; mask &= mask - 1) {
        if (!check(position + static_cast<std::size_t>(__builtin_ctz(mask)))) return false;
      }
    }
  }
#endif
  for (; position < size; ++position) {
    if (groupOfByte_[static_cast<unsigned char>(start[position])] != 0 && !check(position)) return false;
  }
  return true;
}

bool RequiredText::mayMatchIn(std::string_view text) const {
  if (anyOf_.empty()) return true;
  std::string folded;
  if (caseInsensitive_ && holdsASCIIFoldingCharacter(text)) {
    folded = foldedText(text);
    text = folded;
  }
  return !forEachOccurrence(text, 0, [](std::size_t, const Probe&) { return false; });
}

std::optional<std::vector<RequiredText::Span>> RequiredText::possibleStarts(std::string_view text,
                                                                            std::size_t from) const {
  if (anyOf_.empty() || !placed_) return std::nullopt;
  // Positions in the folded text aren't positions in the text.
  if (caseInsensitive_ && holdsASCIIFoldingCharacter(text)) return std::nullopt;
  const Offset size = static_cast<Offset>(text.size());
  Offset furthestBack = 0;  // how far before a match's start a string can lie
  for (const auto& [byte, probes] : probes_) {
    for (const Probe& probe : probes) furthestBack = std::max(furthestBack, -probe.earliest);
  }
  std::vector<Span> spans;
  // A match starting at `from` or later has its string no earlier than this.
  const Offset scanFrom = std::clamp<Offset>(static_cast<Offset>(from) - furthestBack, 0, size);
  forEachOccurrence(text, static_cast<std::size_t>(scanFrom), [&](std::size_t position, const Probe& probe) {
    const Offset first = std::max<Offset>(static_cast<Offset>(position) - probe.latest, static_cast<Offset>(from));
    const Offset last = std::min<Offset>(static_cast<Offset>(position) - probe.earliest, size);
    if (first <= last) spans.push_back(Span{static_cast<std::size_t>(first), static_cast<std::size_t>(last)});
    return true;
  });
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
  std::vector<Span> merged;
  for (const Span& span : spans) {
    if (!merged.empty() && span.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, span.last);
    } else {
      merged.push_back(span);
    }
  }
  return merged;
}

}  // namespace lanternwick
