#pragma once

// The rename-key fix of a "key-renamed" rule: the file's new text in which
// every key the rule's `from` selector finds carries the new name, in place,
// with nothing else changed (formatting, comments, key order, line breaks).
// It only computes text. It either returns a text that parses and on which the
// rule reports nothing any more, or nothing, and then the file must be left
// alone.

#include "RuleEngine/Engine/RuleEngine.hpp"

#include <optional>
#include <string>

namespace lanternwick {

struct KeyRenamer {
  const RulePack& pack;

  // The new text, or nothing when the rule offers no rename, the file has no
  // key to rename, the new name would clash, or the result does not hold up.
  //
  // The new name is written into the user's file as it stands, so a name that
  // could reshape the document is refused outright: one holding a double
  // quote, a backslash or a control character, and for a bare key (TOML,
  // front matter) any name outside ASCII letters, digits, "-" and "_". A file
  // whose text is not valid UTF-8 is refused too, so no repaired byte ever
  // replaces one of the user's.
  std::optional<std::string> rename(const Rule& rule, const SourceFile& file, const EvaluationContext& context) const;
};

}  // namespace lanternwick
