// Feeds arbitrary patterns and texts to the regular-expression searches and
// checks that the shortcuts (the strings every match needs, and where a match
// can start) never change an answer: each search must give what the same
// search finds with the shortcuts off, and a walk over the text the same as
// a fresh search from each place.

#include "RuleEngine/Text/Regex.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lanternwick;

// Input: a flags byte (bit 0: case-insensitive), the pattern, a NUL, the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool caseInsensitive = (data[0] & 1) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos || split > 200) return 0;
  const std::string_view pattern = input.substr(0, split);
  const std::string_view text = input.substr(split + 1);
  if (text.size() > 300) return 0;

  const auto fast = Regex::compile(pattern, caseInsensitive);
  if (!fast) return 0;
  // The analysis gives up on \Q…\E, which quotes nothing here.
  const auto full = Regex::compile("\\Q\\E" + std::string(pattern), caseInsensitive);
  check(full.has_value());
  // A search that runs out of time may end differently when fewer places are tried.
  if (full->search(text) == Regex::SearchOutcome::timedOut) return 0;

  for (std::size_t from = 0; from <= text.size(); ++from) {
    // Searches start where a character starts.
    if (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) continue;
    check(fast->firstMatch(text, from) == full->firstMatch(text, from));
  }
  // One walk from place to place finds what a fresh search from each finds.
  Regex::Walk walk(*fast, text);
  for (std::size_t from = 0; from <= text.size(); ++from) {
    if (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) continue;
    const auto walked = walk.find(from);
    check(walked.has_value() && *walked == full->firstMatch(text, from));
  }
  check(fast->allMatches(text) == full->allMatches(text));
  check(fast->search(text) == full->search(text));
  check(fast->matchAtStart(text) == full->matchAtStart(text));
  check(fast->matchesWhole(text) == full->matchesWhole(text));
  return 0;
}
