#pragma once

// Splits a Markdown file (an instruction file, a skill, a subagent, a rule
// file) into its front matter, read with a line-based subset of YAML into the
// position-carrying document tree, and the Markdown body that follows it.
//
// The subset: block mappings and block lists by indentation with spaces;
// plain, single-quoted and double-quoted scalars; inline lists; literal and
// folded block scalars; comments. No anchors, aliases, tags, directives,
// multiple documents or flow mappings.

#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Document/ParseError.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

struct MarkdownDocument {
  // Absent when the text does not start with a "---" line.
  std::optional<Node> frontMatter;
  // The Markdown after the front matter, with LF line ends; the whole text,
  // unchanged, when there is no front matter.
  std::string body;
  // The 1-based line in the file on which the body starts.
  int64_t bodyLine = 1;

  bool operator==(const MarkdownDocument&) const = default;
};

struct FrontMatterParser {
  // true for ".md" files: plain values that YAML would read as something else
  // (an inline mapping, a nested "key: value", an alias, an anchor, a leading
  // "@" or backtick) are refused with a message that says how to quote them.
  // false for ".mdc" files, which take such values as text.
  bool strict = true;

  bool operator==(const FrontMatterParser&) const = default;

  // The document, or the first problem of a front matter that is never closed
  // or does not read. Lines count line feeds and columns count characters
  // (grapheme clusters), both from 1; a leading byte-order mark is ignored and
  // CR LF line ends read like LF. Containers may nest 512 deep. Text that is
  // not valid UTF-8 is read without harm.
  [[nodiscard]] std::expected<MarkdownDocument, ParseError> parse(std::string_view text) const;
};

}  // namespace lanternwick
