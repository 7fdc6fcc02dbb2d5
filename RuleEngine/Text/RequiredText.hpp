#pragma once

// What any text holding a match of a regular expression must contain: at
// least one of a few literal strings. A search for those strings is far
// cheaper than starting the regular-expression engine at every position, so a
// text that holds none of them is passed over without a search.
//
// The strings are worked out from the pattern's source, conservatively: a
// construct the analysis doesn't know for certain counts as "could be
// anything", and a pattern it can't read at all gives no strings (every text
// may match). Look-arounds count too, since the text they look at is part of
// the searched text. With `caseInsensitive` the strings are compared the way
// case folding compares them: ASCII letters in either case, and the few other
// characters whose folding is ASCII ("K" Kelvin sign, long s, sharp s, the
// Latin ligatures).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

class RequiredText {
 public:
  RequiredText() = default;

  // The analysis of an ICU-syntax pattern, compiled with or without the
  // case-insensitive flag.
  static RequiredText of(std::string_view pattern, bool caseInsensitive);

  // False only when the text can't hold a match: it contains none of the strings.
  bool mayMatchIn(std::string_view text) const;

  // Where in the text a match at or after `from` can start, as far as the
  // strings tell: sorted, separate ranges of byte offsets (both ends
  // included; an offset may fall inside a character). None: the text has
  // none of the strings. Absent when the strings don't bound where a match
  // starts, or the text can only be compared folded.
  struct Span {
    std::size_t first = 0;
    std::size_t last = 0;
  };
  std::optional<std::vector<Span>> possibleStarts(std::string_view text, std::size_t from) const;

  // The strings (folded to lower case when case-insensitive); empty when
  // nothing is known, so every text may match.
  const std::vector<std::string>& anyOf() const { return anyOf_; }

 private:
  struct Probe {
    std::string literal;
    std::size_t anchor = 0;  // offset of the rarest byte, looked for first
    std::size_t other = 0;   // offset of the byte compared next
    // Where a match starts: between `latest` and `earliest` bytes before
    // the string (after it, when negative).
    std::int64_t earliest = 0;
    std::int64_t latest = 0;
  };

  // Calls `found` with the offset and probe of each string found at or
  // after `from` until it returns false; false then.
  template <typename Found>
  bool forEachOccurrence(std::string_view text, std::size_t from, Found&& found) const;

  std::vector<std::string> anyOf_;
  bool caseInsensitive_ = false;
  // Whether every string lies a bounded distance from where a match starts.
  bool placed_ = false;
  // The literals grouped by the byte each is looked for by.
  std::vector<std::pair<char, std::vector<Probe>>> probes_;
  // For each byte value, 1 + the index of its group in `probes_`; 0: none.
  std::array<std::uint8_t, 256> groupOfByte_{};
};

}  // namespace lanternwick
