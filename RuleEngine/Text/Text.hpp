#pragma once

// The system's one place for Unicode text: validation, canonical equality and
// order, grapheme clusters, lower-casing and character properties.
//
// A "character" everywhere in Lanternwick is an extended grapheme cluster.
// Texts compare as canonically equivalent (NFC, then bytes), and sorted texts go
// in Unicode scalar order after normalisation, which for UTF-8 is byte order.
// Every function takes UTF-8 and has an ASCII fast path that never calls ICU.
// Text that is not valid UTF-8 never crashes these functions: ill-formed bytes
// are treated as U+FFFD where a code point is needed.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

// --- Encoding -------------------------------------------------------------

bool isASCII(std::string_view text);
bool isValidUTF8(std::string_view text);

// The offset of the first byte at or after `from` that isn't ASCII, or the
// text's size: ASCII runs are passed eight bytes at a time.
std::size_t asciiRunEnd(std::string_view text, std::size_t from);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string repairedUTF8(std::string_view text);

// Appends the UTF-8 encoding of a code point (U+FFFD for a surrogate or a value
// past U+10FFFF).
void appendUTF8(std::string& out, char32_t codePoint);

// Decodes the code point at `offset` and moves `offset` past it. An ill-formed
// sequence yields U+FFFD and moves one byte on. Precondition: offset < size.
char32_t decodeUTF8(std::string_view text, std::size_t& offset);

// The number of Unicode scalar values (code points) in the text.
std::size_t codePointCount(std::string_view text);

// --- Canonical equivalence and order ----------------------------------------

// The NFC form of the text (a copy of it when it is ASCII or already NFC).
std::string normalizedNFC(std::string_view text);

// True when the two texts are canonically equivalent: no case folding, no trimming.
bool textEquals(std::string_view a, std::string_view b);

// Unicode scalar order of the NFC forms.
std::strong_ordering textCompare(std::string_view a, std::string_view b);

// Comparator for sorted containers and std::sort.
struct TextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return textCompare(a, b) < 0; }
};

// A key under which canonically equivalent texts hash and compare alike
// (the NFC form); use it for hash maps keyed by user text.
inline std::string textKey(std::string_view text) { return normalizedNFC(text); }

// --- Grapheme clusters ------------------------------------------------------

// The byte offsets at which each extended grapheme cluster ends, in order; the
// last one equals text.size(). Empty for an empty text.
std::vector<std::size_t> graphemeEnds(std::string_view text);

// Calls `visit(begin, end)` with the byte range of every cluster in order; stops
// early when it returns false.
void forEachGrapheme(std::string_view text, const std::function<bool(std::size_t begin, std::size_t end)>& visit);

std::size_t graphemeCount(std::string_view text);

// The first `count` clusters of the text (all of it when it has fewer).
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// --- Case and properties -----------------------------------------------------

// Lower-cased with the root locale's rules.
std::string lowercased(std::string_view text);

// Upper-cased with the root locale's rules ("ß" becomes "SS").
std::string uppercased(std::string_view text);

// The first character upper-cased and the rest lower-cased, with the root
// locale's rules ("éCOLE" becomes "École").
std::string capitalizedFirstCharacter(std::string_view text);

// The byte range [first, second) of the first occurrence of `query` in `text`
// when both are compared code point by code point under simple case folding,
// with no locale ("ß" matches "ß" but not "SS"). A hit must begin and end
// between characters, so "e" is not found inside "é" written as e and a
// combining accent. None for an empty query.
std::optional<std::pair<std::size_t, std::size_t>> findIgnoringCase(std::string_view text, std::string_view query);
// Whether `query` occurs in `text` as findIgnoringCase finds it; the search
// fields of the screens all match this way. An empty query is in every text.
bool containsIgnoringCase(std::string_view text, std::string_view query);

bool isLetter(char32_t codePoint);      // general category L
bool isNumber(char32_t codePoint);      // general category N
bool isWhiteSpace(char32_t codePoint);  // the White_Space property

// --- Small helpers shared by the parsers and checks ---------------------------

// The text without leading and trailing Unicode white space.
std::string_view trimmedWhiteSpace(std::string_view text);

}  // namespace lanternwick
