/*
 * Reads selector text into alternatives, each a list of segments, and walks a document tree to
 * find the places they name. Parsing splits the text at the separator, trims each piece and cuts
 * it into segments by grapheme cluster; the first bad piece fails the whole text. Matching takes
 * one alternative at a time and moves a set of reached nodes down one level per segment. Equality
 * and hashing both treat canonically equivalent keys as the same, and must be changed together.
 */
#include "RuleEngine/Document/Selector.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>

namespace lanternwick {

namespace {

using Segment = Selector::Segment;
using Path = Selector::Path;

// Spaces, tabs and the other space separators; line breaks are kept.
bool isSpaceOrTab(char32_t codePoint) {
  // Because line breaks aren't trimmed, a piece that ends in one keeps it as part of its last
  // name.
  switch (codePoint) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029: return false;
    default: return isWhiteSpace(codePoint);
  }
}

std::string_view trimmedSpaces(std::string_view text) {
  // Leading: decode forward.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!isSpaceOrTab(decodeUTF8(text, next))) break;
    begin = next;
  }
  // Trailing: step back over continuation bytes to each code point's start.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    // `next != end` stops at ill-formed bytes: if the code point decoded from `start` doesn't end
    // exactly at `end`, the tail isn't one whole space and stays.
    if (!isSpaceOrTab(decodeUTF8(text, next)) || next != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// A decimal integer of 0 or more, with an optional sign ("+3" and "-0" read).
std::optional<int64_t> elementIndex(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // This check also refuses a lone sign and a second one: without it, "+-3" would reach from_chars
  // as "-3", which it accepts.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits too large for 64 bits, such as 9223372036854775808, fail here instead of wrapping.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative && value != 0) return std::nullopt;
  return value;
}

// The characters (grapheme clusters) of one alternative, so that a "." or a
// quote that carries a combining mark is not mistaken for a separator.
class Characters {
 public:
  // Keeps a view, so the text must outlive this object. `ends_[i]` is the byte offset just past
  // character i.
  explicit Characters(std::string_view text) : text_(text), ends_(graphemeEnds(text)) {}

  std::size_t count() const { return ends_.size(); }
  // Also valid for `count()`, where it gives the end of the last character; `text(first, count())`
  // relies on that.
  std::size_t begin(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }
  std::size_t end(std::size_t index) const { return ends_[index]; }
  bool is(std::size_t index, char c) const {
    // The bounds test lets callers ask about an index past the end and get false. A '.' with a
    // combining mark is longer than one byte, so it doesn't match.
    return index < ends_.size() && end(index) - begin(index) == 1 && text_[begin(index)] == c;
  }
  // The first character at or after `from` that is exactly `c`; `count()` when none.
  std::size_t find(char c, std::size_t from) const {
    while (from < ends_.size() && !is(from, c)) ++from;
    return from;
  }
  // The text of the characters [first, last).
  std::string_view text(std::size_t first, std::size_t last) const {
    return text_.substr(begin(first), begin(last) - begin(first));
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> ends_;
};

// Reads one trimmed alternative from left to right: a[0].* becomes the key "a", the index 0 and
// any member. An empty piece or "$" gives no segments, which selects the root itself.
[[nodiscard]] std::expected<Path, std::string> parseAlternative(std::string_view piece) {
  Path path;
  if (piece.empty() || piece == "$") return path;
  Characters characters(piece);
  std::size_t index = 0;
  // A leading '$' stands for the root and adds no segment, so "$.a" and "a" give the same path.
  if (characters.is(0, '$')) {
    index = 1;
    if (characters.is(1, '.')) index = 2;
  }
  const std::size_t count = characters.count();
  while (index < count) {
    if (characters.is(index, '.')) {
      if (index + 1 == count) return std::unexpected(std::string("Selector ends with '.'"));
      ++index;
      continue;
    }
    if (characters.is(index, '[')) {
      const std::size_t close = characters.find(']', index + 1);
      if (close == count) return std::unexpected(std::string("Missing ']'"));
      const std::string_view inner = characters.text(index + 1, close);
      if (inner == "*") {
        path.push_back(Segment::anyElement());
      } else if (std::optional<int64_t> position = elementIndex(inner)) {
        path.push_back(Segment::at(*position));
      } else {
        return std::unexpected("Expected [*] or [number], found [" + std::string(inner) + "]");
      }
      index = close + 1;
      continue;
    }
    // A quote counts only where a segment starts. Up to the next quote everything is taken
    // literally, without escapes: "a.b" in quotes is one key, and a quoted * is a key named *, not
    // a wildcard.
    if (characters.is(index, '"')) {
      const std::size_t close = characters.find('"', index + 1);
      if (close == count) return std::unexpected(std::string("Missing closing quote"));
      path.push_back(Segment::named(std::string(characters.text(index + 1, close))));
      index = close + 1;
      continue;
    }
    // The character at `index` is neither '.' nor '[' here, so the name has at least one character
    // and the outer loop moves on.
    std::size_t nameEnd = index;
    while (nameEnd < count && !characters.is(nameEnd, '.') && !characters.is(nameEnd, '[')) ++nameEnd;
    const std::string_view name = characters.text(index, nameEnd);
    // Only a name that is exactly * is a wildcard; "a*" is an ordinary key.
    path.push_back(name == "*" ? Segment::anyMember() : Segment::named(std::string(name)));
    index = nameEnd;
  }
  return path;
}

}  // namespace

bool operator==(const Segment& a, const Segment& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Segment::Kind::key: return textEquals(a.key, b.key);
    case Segment::Kind::index: return a.index == b.index;
    case Segment::Kind::anyKey:
    case Segment::Kind::anyIndex: return true;
  }
  return false;
}

bool operator==(const Selector::Match& a, const Selector::Match& b) {
  // The address test comes first to spare a deep comparison of the same node; a null node equals
  // only another null.
  const bool sameNode = a.node == b.node || (a.node != nullptr && b.node != nullptr && *a.node == *b.node);
  return sameNode && a.path == b.path && a.key == b.key && a.keyLocation == b.keyLocation;
}

// The written text counts too, so "$.a" and "a" are unequal although their paths are the same.
bool operator==(const Selector& a, const Selector& b) {
  return a.alternatives_ == b.alternatives_ && textEquals(a.description_, b.description_);
}

std::expected<Selector, SelectorError> Selector::parse(std::string_view text) {
  // The spaces belong to the separator, so "a|b" is a single key. The split comes before quotes
  // are read, so a quoted key can't contain this sequence.
  static constexpr std::string_view separator = " | ";
  std::vector<Path> alternatives;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(separator, start);
    const std::string_view piece =
        text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start);
    std::expected<Path, std::string> path = parseAlternative(trimmedSpaces(piece));
    if (!path) return std::unexpected(SelectorError{std::move(path.error()), std::string(text)});
    alternatives.push_back(std::move(*path));
    if (found == std::string_view::npos) break;
    start = found + separator.size();
  }
  return Selector(std::move(alternatives), std::string(text));
}

// Nothing is merged: a place reached by two alternatives is returned twice.
std::vector<Selector::Match> Selector::matches(const Node& root) const {
  std::vector<Match> all;
  for (const Path& alternative : alternatives_) {
    std::vector<Match> found = resolve(alternative, root);
    all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return all;
}

// Works level by level. For a[*].b on {"a": [{"b": 1}, {"b": 2}]}, `current` goes from step 0 to
// 1, then 2 and 3, then 4 and 5, giving the paths a, 0, b and a, 1, b.
std::vector<Selector::Match> Selector::resolve(const Path& segments, const Node& node) {
  // Each place reached is a step that points at the step it came from; the
  // path and key of a match are written out only for the places reached at
  // the end, since most places on the way lead nowhere.
  struct Step {
    const Node* node = nullptr;
    // An index rather than a pointer, since `steps` may reallocate as it grows.
    std::size_t from = 0;
    const Member* member = nullptr;  // the member stepped into, or none for an element
    std::size_t position = 0;        // the element's index
  };
  constexpr std::size_t noStep = static_cast<std::size_t>(-1);
  std::vector<Step> steps{Step{&node, noStep, nullptr, 0}};
  std::vector<std::size_t> current{0}, next;
  for (const Segment& segment : segments) {
    next.clear();
    for (const std::size_t at : current) {
      // Refers into the tree, not into `steps`, so it stays valid while the lambdas below append
      // steps.
      const Value& value = steps[at].node->value;
      auto member = [&](const Member& each) {
        next.push_back(steps.size());
        steps.push_back(Step{&each.value, at, &each, 0});
      };
      auto element = [&](const Node& each, std::size_t position) {
        next.push_back(steps.size());
        steps.push_back(Step{&each, at, nullptr, position});
      };
      switch (segment.kind) {
        case Segment::Kind::key:
          if (auto members = value.objectMembers()) {
            // Searches from the back, so the last of several members with an equal key wins; the
            // wildcard case below yields all of them.
            const auto found = std::find_if(members->rbegin(), members->rend(),
                                            [&](const Member& each) { return textEquals(each.key(), segment.key); });
            if (found != members->rend()) member(*found);
          }
          break;
        case Segment::Kind::anyKey:
          if (auto members = value.objectMembers()) {
            for (const Member& each : *members) member(each);
          }
          break;
        case Segment::Kind::index:
          if (auto elements = value.arrayElements()) {
            // The sign is tested before the cast, which would turn a negative index into a huge
            // one. `Segment::at` doesn't check its argument.
            if (segment.index >= 0 && static_cast<uint64_t>(segment.index) < elements->size()) {
              const auto position = static_cast<std::size_t>(segment.index);
              element((*elements)[position], position);
            }
          }
          break;
        case Segment::Kind::anyIndex:
          if (auto elements = value.arrayElements()) {
            for (std::size_t position = 0; position < elements->size(); ++position) {
              element((*elements)[position], position);
            }
          }
          break;
      }
    }
    current.swap(next);
    if (current.empty()) break;
  }

  std::vector<Match> matches;
  matches.reserve(current.size());
  for (const std::size_t last : current) {
    Match match{steps[last].node, {}, std::nullopt, std::nullopt};
    // An element stands under the key of the nearest member above it.
    for (std::size_t at = last; at != noStep && steps[at].from != noStep; at = steps[at].from) {
      const Step& step = steps[at];
      match.path.push_back(step.member != nullptr ? std::string(step.member->key()) : std::to_string(step.position));
      if (step.member != nullptr && !match.key) match.key = std::string(step.member->key());
    }
    std::reverse(match.path.begin(), match.path.end());
    if (steps[last].member != nullptr) match.keyLocation = steps[last].member->keyLocation();
    matches.push_back(std::move(match));
  }
  return matches;
}

}  // namespace lanternwick

std::size_t std::hash<lanternwick::Selector::Segment>::operator()(
    const lanternwick::Selector::Segment& segment) const noexcept {
  using Kind = lanternwick::Selector::Segment::Kind;
  std::size_t seed = static_cast<std::size_t>(segment.kind);
  auto combine = [&seed](std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  // Hashes the canonical key because equality uses `textEquals`; hashing the raw bytes could give
  // equal segments different hashes.
  if (segment.kind == Kind::key) combine(std::hash<std::string>{}(lanternwick::textKey(segment.key)));
  if (segment.kind == Kind::index) combine(std::hash<int64_t>{}(segment.index));
  return seed;
}

std::size_t std::hash<lanternwick::Selector>::operator()(const lanternwick::Selector& selector) const noexcept {
  std::size_t seed = std::hash<std::string>{}(lanternwick::textKey(selector.description()));
  auto combine = [&seed](std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  for (const auto& alternative : selector.alternatives()) {
    // Mixing in the length marks where each alternative starts, so one path of two segments and
    // two paths of one segment feed different values into the hash.
    combine(alternative.size());
    for (const auto& segment : alternative) combine(std::hash<lanternwick::Selector::Segment>{}(segment));
  }
  return seed;
}
