/*
 * Turns a range text into lists of comparators and tests versions against them. `parse` cuts the
 * text into alternatives and tokens, and `readToken` translates a token into zero, one or two
 * comparators appended to the current list. Carets, tildes and partial wildcards become a
 * half-open pair, a lower bound with `ge` and an upper one with `lt`, so `contains` needs to know
 * only the five plain relations. One unreadable token fails the whole text.
 */
#include "RuleEngine/Version/VersionRange.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace lanternwick {

namespace {

using Comparator = VersionRange::Comparator;
using Op = Comparator::Op;

// A bound one above a number; nothing when that would pass the largest 64-bit
// integer, so such a token fails instead of wrapping round to a negative bound.
std::optional<int64_t> successor(int64_t number) {
  if (number == std::numeric_limits<int64_t>::max()) return std::nullopt;
  return number + 1;
}

// A whole piece as a 64-bit integer: ASCII digits with an optional sign.
std::optional<int64_t> signedNumber(std::string_view piece) {
  // `from_chars` takes a minus sign but no plus, so the plus is removed by hand. The second test
  // keeps "+-5" from then reading as -5.
  if (!piece.empty() && piece.front() == '+') {
    piece.remove_prefix(1);
    if (!piece.empty() && piece.front() == '-') return std::nullopt;
  }
  int64_t value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The `end` test rejects a piece that only begins with a number, such as "1a".
  if (piece.empty() || error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// The pieces of a text between its dots, empty ones dropped.
std::vector<std::string_view> dottedPieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) dot = text.size();
    if (dot > start) pieces.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
  return pieces;
}

// Appends the lower and upper bound of a caret or tilde token. A caret raises the first number
// that isn't zero: ^1.2.3 ends before 2.0.0, ^0.2.3 before 0.3.0 and ^0.0.3 before 0.0.4. A tilde
// raises the minor number, so ~1.2.3 ends before 1.3.0, or the major one when it stands alone, so
// ~1 ends before 2.0.0.
bool readCaretOrTilde(char sign, std::string_view rest, std::vector<Comparator>& out) {
  std::optional<SemVer> lower = SemVer::parse(rest);
  if (!lower) return false;
  // `SemVer::parse` fills missing numbers with 0, so only the piece count tells ^0.0, which ends
  // before 0.1.0, from ^0.0.0, which ends before 0.0.1.
  const std::size_t pieces = dottedPieces(rest).size();
  const int64_t major = lower->major;
  const int64_t minor = lower->minor;
  std::optional<SemVer> upper;
  if (sign == '^') {
    if (major > 0) {
      if (auto next = successor(major)) upper = SemVer{*next, 0, 0, std::nullopt};
    } else if (minor > 0) {
      if (auto next = successor(minor)) upper = SemVer{0, *next, 0, std::nullopt};
    } else if (pieces <= 2) {
      upper = SemVer{0, 1, 0, std::nullopt};
    } else {
      if (auto next = successor(lower->patch)) upper = SemVer{0, 0, *next, std::nullopt};
    }
  } else if (pieces == 1) {
    if (auto next = successor(major)) upper = SemVer{*next, 0, 0, std::nullopt};
  } else {
    if (auto next = successor(minor)) upper = SemVer{major, *next, 0, std::nullopt};
  }
  // Still empty when `successor` had no room; nothing has been appended by then.
  if (!upper) return false;
  out.push_back(Comparator{Op::ge, std::move(*lower)});
  out.push_back(Comparator{Op::lt, std::move(*upper)});
  return true;
}

// A plain version with a wildcard piece ("1.x", "1.2.*"). A wildcard in the
// first piece ("x.1", "*.*") has no sensible reading and fails.
bool readWildcard(const std::vector<std::string_view>& pieces, std::size_t wildcard, std::vector<Comparator>& out) {
  if (wildcard == 0) return false;
  std::vector<int64_t> numbers;
  for (std::size_t index = 0; index < wildcard; ++index) {
    std::optional<int64_t> number = signedNumber(pieces[index]);
    if (!number) return false;
    numbers.push_back(*number);
  }
  // "1.x" becomes >=1.0.0 <2.0.0, and below, "1.2.*" becomes >=1.2.0 <1.3.0.
  if (numbers.size() == 1) {
    std::optional<int64_t> next = successor(numbers[0]);
    if (!next) return false;
    out.push_back(Comparator{Op::ge, SemVer{numbers[0], 0, 0, std::nullopt}});
    out.push_back(Comparator{Op::lt, SemVer{*next, 0, 0, std::nullopt}});
    return true;
  }
  std::optional<int64_t> next = successor(numbers[1]);
  if (!next) return false;
  out.push_back(Comparator{Op::ge, SemVer{numbers[0], numbers[1], 0, std::nullopt}});
  out.push_back(Comparator{Op::lt, SemVer{numbers[0], *next, 0, std::nullopt}});
  return true;
}

// Appends the comparators of one token, which must not be empty because `front` is read below.
bool readToken(std::string_view token, std::vector<Comparator>& out) {
  // Adds no comparator: alone it leaves the list empty, which holds every version, and beside
  // other tokens it changes nothing.
  if (token == "*" || token == "x") return true;

  // The two-character operators are tried first so ">=" never reads as ">".
  static constexpr std::pair<std::string_view, Op> operators[] = {
      {">=", Op::ge}, {"<=", Op::le}, {">", Op::gt}, {"<", Op::lt}, {"=", Op::eq}};
  for (const auto& [text, op] : operators) {
    if (!token.starts_with(text)) continue;
    // The version must follow the operator directly. In ">= 1.2" the space makes ">=" a token of
    // its own, and its empty version text fails.
    std::optional<SemVer> version = SemVer::parse(token.substr(text.size()));
    if (!version) return false;
    out.push_back(Comparator{op, std::move(*version)});
    return true;
  }

  if (token.front() == '^' || token.front() == '~') return readCaretOrTilde(token.front(), token.substr(1), out);

  const std::vector<std::string_view> pieces = dottedPieces(token);
  const auto wildcard =
      std::find_if(pieces.begin(), pieces.end(), [](std::string_view piece) { return piece == "x" || piece == "*"; });
  if (wildcard != pieces.end()) return readWildcard(pieces, static_cast<std::size_t>(wildcard - pieces.begin()), out);

  // Missing numbers count as 0 here too, so "1.2" means exactly 1.2.0, not any 1.2 release.
  std::optional<SemVer> version = SemVer::parse(token);
  if (!version) return false;
  out.push_back(Comparator{Op::eq, std::move(*version)});
  return true;
}

}  // namespace

// The order relations are built from `<` alone, while `eq` uses the stricter `==`. Against
// 1.2.3-rc.1, the candidate 1.2.3-rc.01 therefore satisfies both `le` and `ge` but not `eq`.
bool VersionRange::Comparator::holds(const SemVer& candidate) const {
  switch (op) {
    case Op::lt: return candidate < version;
    case Op::le: return !(version < candidate);
    case Op::gt: return version < candidate;
    case Op::ge: return !(candidate < version);
    case Op::eq: return candidate == version;
  }
  return false;
}

std::expected<VersionRange, VersionRangeError> VersionRange::parse(std::string_view text) {
  VersionRange range;
  range.description = std::string(text);
  std::size_t start = 0;
  while (true) {
    const std::size_t bars = text.find("||", start);
    const std::string_view alternative =
        text.substr(start, bars == std::string_view::npos ? std::string_view::npos : bars - start);
    // Added before any token is read, so an empty text, or nothing after a final "||", still
    // yields an alternative, and its empty list holds every version.
    std::vector<Comparator>& comparators = range.alternatives.emplace_back();
    std::size_t tokenStart = 0;
    while (tokenStart < alternative.size()) {
      std::size_t space = alternative.find(' ', tokenStart);
      if (space == std::string_view::npos) space = alternative.size();
      // A run of spaces gives empty stretches, which are skipped here and never reach `readToken`.
      if (space > tokenStart && !readToken(alternative.substr(tokenStart, space - tokenStart), comparators)) {
        return std::unexpected(VersionRangeError{std::string(text)});
      }
      tokenStart = space + 1;
    }
    if (bars == std::string_view::npos) break;
    start = bars + 2;
  }
  return range;
}

// A range without alternatives, as default-constructed, contains no version, whereas one empty
// alternative contains them all.
bool VersionRange::contains(const SemVer& version) const {
  return std::any_of(alternatives.begin(), alternatives.end(), [&](const std::vector<Comparator>& alternative) {
    return std::all_of(alternative.begin(), alternative.end(),
                       [&](const Comparator& comparator) { return comparator.holds(version); });
  });
}

}  // namespace lanternwick
