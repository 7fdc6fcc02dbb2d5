#pragma once

// Checks that look at the keys and values of one configuration file:
// "json-schema" (the file, or its selected part, conforms to the rule's
// schema), "key-deprecated" (keys that should no longer be used),
// "key-allowed" (keys outside an allowed list, such as hook events a tool does
// not know) and "regex" (text matching a pattern, in the whole file or in
// selected values). Each compiles what it needs once per rule and then walks
// the selected files in order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct Checker;
struct ParsedFile;
struct Hit;

std::vector<Hit> checkJSONSchema(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkKeyDeprecated(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkKeyAllowed(const Checker& checker, const std::vector<const ParsedFile*>& selected);
std::vector<Hit> checkRegex(const Checker& checker, const std::vector<const ParsedFile*>& selected);

// How a matched text is shown: trimmed; the text between its last two double
// quotes when there are at least two and that text is not empty; then, beyond
// 10 characters, its first 8 followed by an ellipsis. A secret-looking match
// thus never shows whole.
std::string matchDisplay(std::string_view matched);

// How the match at [begin, end) of `text` is shown: as above, but a match that
// is one quoted name followed by a colon (an object's key) shows whole, without
// its quotes: a key name is the user's own structure, never a secret.
std::string matchDisplay(std::string_view text, std::size_t begin, std::size_t end);

// The byte offset in `text` at which the string value written at `start` (its
// opening quote, as a JSON or TOML parser placed its node) has given
// `decoded` bytes of its decoded text: escapes, a multi-line string's first
// line break and a TOML line-ending backslash are read as the parsers read
// them. An offset inside an escape's decoded bytes gives the escape's start.
std::size_t rawOffsetOfDecoded(std::string_view text, std::size_t start, std::size_t decoded);

}  // namespace lanternwick
