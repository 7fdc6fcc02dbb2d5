#pragma once

#include "RuleEngine/Document/Node.hpp"

#include <string>

namespace lanternwick {

// The one error of the JSON, TOML and front-matter parsers: a sentence without a
// final full stop and the place it refers to.
struct ParseError {
  std::string message;
  SourceLocation location;

  bool operator==(const ParseError&) const = default;

  // "line 3, column 7: Nesting is too deep"
  std::string description() const {
    return "line " + std::to_string(location.line) + ", column " + std::to_string(location.column) + ": " + message;
  }
};

// Arrays and objects may nest 512 deep; anything inside the 512th is refused, so
// a crafted file can never exhaust the stack of a recursive parser.
inline constexpr int maximumNestingDepth = 512;

}  // namespace lanternwick
