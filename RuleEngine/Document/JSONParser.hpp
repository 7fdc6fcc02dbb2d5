#pragma once

// Reads the text of a JSON configuration file, strict or with comments, into
// the position-carrying document tree, so that every finding can point at the
// line and column of the key or value it is about.

#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Document/ParseError.hpp"

#include <expected>
#include <string_view>

namespace lanternwick {

struct JSONParser {
  // true: JSON with comments ("//" to the end of the line, "/*" to "*/") and a
  // trailing comma before a closing bracket; false: strict JSON.
  bool allowComments = false;

  bool operator==(const JSONParser&) const = default;

  // The node of the one value the text holds, with nothing but white space
  // (and, with comments allowed, comments) around it; or the first problem
  // found. A leading byte-order mark is ignored. Lines count line feeds and
  // columns count code points, both from 1.
  //
  // Numbers beyond the range of a double read as an infinity, non-zero numbers
  // too small for one as zero: valid JSON is never refused for its magnitude.
  // Text that is not valid UTF-8 is read without harm; its bytes are kept as
  // they are in keys and strings.
  [[nodiscard]] std::expected<Node, ParseError> parse(std::string_view text) const;
};

}  // namespace lanternwick
