#pragma once

// Reads a TOML configuration file into the document tree, so that the checks
// see a TOML file exactly as they see a JSON file: every key and value carries
// its line and column (columns count Unicode scalars; a leading byte-order mark
// is ignored).
//
// The accepted language is TOML with a few leniencies the checks rely on:
// arrays may mix kinds, dates and times are kept as the text written, and every
// number is a double (a magnitude beyond the double range reads as infinity or
// zero). Tables, arrays and dotted keys nest at most 512 deep, as in JSON, so a
// crafted file cannot exhaust the stack.

#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Document/ParseError.hpp"

#include <expected>
#include <string_view>

namespace lanternwick {

struct TOMLParser {
  // The root table as an object at line 1, column 1, with its members in the
  // order their keys were first defined; or the first problem in the text.
  [[nodiscard]] std::expected<Node, ParseError> parse(std::string_view text) const;
};

}  // namespace lanternwick
