#pragma once

// Two texts compared line by line: the changed lines with a few unchanged
// lines of context around them, in runs with a gap marker between runs that
// are not next to each other. A pure function: no state, no files, no failures.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick::LineDiff {

enum class Kind { same, added, removed };

struct Line {
  int64_t id = 0;  // position in the full diff, from 0
  Kind kind = Kind::same;
  std::string text;    // without its line feed; the newer text's line for `same`
  int64_t number = 0;  // 1-based: in the newer text for same and added, in the older for removed

  bool operator==(const Line&) const = default;
};

// One entry of a diff: a row, or nothing for a gap between two runs.
using Entry = std::optional<Line>;

// Beyond this many cells (older lines times newer lines) no common lines are
// looked for: the table would outgrow some 16 MB, so everything older shows
// as removed and everything newer as added.
inline constexpr int64_t maximumTableCells = 4'000'000;

// The lines of a text, split at every line feed with empty pieces kept, so k
// line feeds give k + 1 lines. A carriage return directly before a line feed
// makes one character with it that does not split the text.
std::vector<std::string_view> splitLines(std::string_view text);

// Every line of both, in diff order, along a longest common subsequence; on a
// tie the older line goes first, so a changed line shows as its removed row
// directly followed by its added row.
std::vector<Line> fullDiff(const std::vector<std::string_view>& older, const std::vector<std::string_view>& newer);

// The changed rows with up to `context` rows before and after each, a gap
// between runs that don't touch; empty when nothing was added or removed.
std::vector<Entry> diff(std::string_view older, std::string_view newer, int64_t context);

}  // namespace lanternwick::LineDiff

// Hashes every field, so equal rows hash alike.
template <>
struct std::hash<lanternwick::LineDiff::Line> {
  std::size_t operator()(const lanternwick::LineDiff::Line& line) const noexcept {
    std::size_t seed = std::hash<int64_t>{}(line.id);
    auto mix = [&seed](std::size_t value) {
      seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(static_cast<std::size_t>(line.kind));
    mix(std::hash<std::string>{}(line.text));
    mix(std::hash<int64_t>{}(line.number));
    return seed;
  }
};
