/*
 * Turns two texts into a trimmed line diff: both are split into views, the views are aligned
 * through a table of common-subsequence lengths, and only rows near a change are kept. The views
 * point into the caller's texts, while each row copies its line, so a result outlives its inputs.
 * Row ids are given before trimming and therefore jump across a gap.
 */
#include "LanternwickKit/Config/LineDiff.hpp"

#include <algorithm>
#include <cstddef>

namespace lanternwick::LineDiff {

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t position = 0; position < text.size(); ++position) {
    if (text[position] != '\n') continue;
    // Both characters stay inside the line: "a\r\nb\nc" gives "a\r\nb" and "c".
    if (position > 0 && text[position - 1] == '\r') continue;
    lines.push_back(text.substr(start, position - start));
    start = position + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<Line> fullDiff(const std::vector<std::string_view>& older, const std::vector<std::string_view>& newer) {
  const std::size_t n = older.size();
  const std::size_t m = newer.size();
  std::vector<Line> rows;
  rows.reserve(n + m);
  auto emit = [&](Kind kind, std::string_view text, std::size_t index) {
    rows.push_back(Line{static_cast<int64_t>(rows.size()), kind, std::string(text), static_cast<int64_t>(index + 1)});
  };

  // Checked before the table is allocated, in floating point so the product can't wrap around.
  if (static_cast<long double>(n) * static_cast<long double>(m) > static_cast<long double>(maximumTableCells)) {
    for (std::size_t i = 0; i < n; ++i) emit(Kind::removed, older[i], i);
    for (std::size_t j = 0; j < m; ++j) emit(Kind::added, newer[j], j);
    return rows;
  }

  // table[i][j]: the longest common subsequence of older[i...] and newer[j...].
  const std::size_t width = m + 1;
  // The extra row and column stay 0 and stand for a used-up text, so the fill below needs no
  // bounds checks.
  std::vector<int32_t> table((n + 1) * width, 0);
  auto at = [&](std::size_t i, std::size_t j) -> int32_t& {
    return table[i * width + j];
  };
  // Runs backwards because each cell reads its neighbours at i + 1 and j + 1.
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) = older[i] == newer[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }

  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && older[i] == newer[j]) {
      emit(Kind::same, newer[j], j);
      ++i;
      // Testing i == n first keeps at(i + 1, j) inside the table. For older "a", "b" and newer
      // "b", 0 > 1 fails, so "a" is removed and "b" stays common.
      ++j;
    } else if (j < m && (i == n || at(i, j + 1) > at(i + 1, j))) {
      emit(Kind::added, newer[j], j);
      ++j;
    } else {
      emit(Kind::removed, older[i], i);
      ++i;
    }
  }
  return rows;
}

std::vector<Entry> diff(std::string_view older, std::string_view newer, int64_t context) {
  std::vector<Line> rows = fullDiff(splitLines(older), splitLines(newer));
  context = std::max<int64_t>(context, 0);
  const int64_t last = static_cast<int64_t>(rows.size()) - 1;

  std::vector<bool> kept(rows.size(), false);
  bool anyChange = false;
  for (int64_t position = 0; position <= last; ++position) {
    if (rows[static_cast<std::size_t>(position)].kind == Kind::same) continue;
    anyChange = true;
    // Written so that any context, however large, cannot overflow.
    const int64_t from = context >= position ? 0 : position - context;
    const int64_t to = context >= last - position ? last : position + context;
    for (int64_t keep = from; keep <= to; ++keep) kept[static_cast<std::size_t>(keep)] = true;
  }
  if (!anyChange) return {};

  std::vector<Entry> result;
  int64_t previous = -1;
  for (int64_t position = 0; position <= last; ++position) {
    if (!kept[static_cast<std::size_t>(position)]) continue;
    // No gap is marked before the first kept row or after the last; kept rows 2, 3 and 7 get one,
    // between 3 and 7.
    if (previous >= 0 && position != previous + 1) result.push_back(std::nullopt);
    result.push_back(std::move(rows[static_cast<std::size_t>(position)]));
    previous = position;
  }
  return result;
}

}  // namespace lanternwick::LineDiff
