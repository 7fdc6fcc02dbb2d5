#pragma once

// A short path expression that names places in a document tree: the keys a rule
// looks at, the values it checks, the key it renames. Written as dotted names
// with [n] and [*] for array elements and * for every member, for example
// "mcpServers.*.command" or "hooks.PreToolUse[*].command"; alternatives are
// separated by " | ". Applying a selector never changes the tree and never fails.

#include "RuleEngine/Document/Node.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// Why a selector text could not be read.
struct SelectorError {
  // "Missing ']'", "Selector ends with '.'", "Missing closing quote", or
  // "Expected [*] or [number], found [<text>]".
  std::string message;
  // The whole selector text given.
  std::string selector;

  bool operator==(const SelectorError&) const = default;

  // "Invalid selector \"a[\": Missing ']'"
  std::string description() const { return "Invalid selector \"" + selector + "\": " + message; }
};

class Selector {
 public:
  struct Segment {
    enum class Kind { key, index, anyKey, anyIndex };

    Kind kind = Kind::anyKey;
    std::string key;    // for `key`
    int64_t index = 0;  // for `index`, 0 or more

    static Segment named(std::string key) { return Segment{Kind::key, std::move(key), 0}; }
    static Segment at(int64_t index) { return Segment{Kind::index, {}, index}; }
    static Segment anyMember() { return Segment{Kind::anyKey, {}, 0}; }
    static Segment anyElement() { return Segment{Kind::anyIndex, {}, 0}; }

    // By kind and payload; keys compare as canonically equivalent texts.
    friend bool operator==(const Segment& a, const Segment& b);
  };

  using Path = std::vector<Segment>;

  // One place a selector reached. `node` points into the tree the selector was
  // applied to and is valid as long as that tree is.
  struct Match {
    const Node* node = nullptr;
    // One entry per segment applied: the member's key or the element's index.
    std::vector<std::string> path;
    // The member's key; for an array element, the key its array stands under.
    // Absent for the root and for elements of a root array.
    std::optional<std::string> key;
    // Where a member's key is written; absent for the root and every element.
    std::optional<SourceLocation> keyLocation;

    // Compares the nodes reached by value, not by address.
    friend bool operator==(const Match& a, const Match& b);
  };

  [[nodiscard]] static std::expected<Selector, SelectorError> parse(std::string_view text);

  // Every match of every alternative, the alternatives' matches in the order
  // they were written.
  std::vector<Match> matches(const Node& root) const;

  // The matches of one alternative, starting from `node`.
  static std::vector<Match> resolve(const Path& segments, const Node& node);

  const std::vector<Path>& alternatives() const { return alternatives_; }
  // The text exactly as given; also the selector's text form.
  const std::string& description() const { return description_; }

  friend bool operator==(const Selector& a, const Selector& b);

 private:
  Selector(std::vector<Path> alternatives, std::string description)
      : alternatives_(std::move(alternatives)), description_(std::move(description)) {}

  std::vector<Path> alternatives_;
  std::string description_;
};

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::Selector::Segment> {
  std::size_t operator()(const lanternwick::Selector::Segment& segment) const noexcept;
};

template <>
struct std::hash<lanternwick::Selector> {
  std::size_t operator()(const lanternwick::Selector& selector) const noexcept;
};
