#pragma once

// How a path (or a name taken from one) is kept in a stored JSON file so that
// reading it back gives the same bytes.
//
// A Linux path is any bytes but NUL, while a JSON string holds only Unicode
// text. A path that is valid UTF-8 is stored as itself, as it always was. Any
// other is stored as a NUL followed by the path with each byte that isn't
// part of a UTF-8 character, and each '%', written as "%XX" (upper-case hex):
// "/home/ana/caf\xe9" is stored as "\u0000/home/ana/caf%E9". No path holds a
// NUL, so the two forms can't be mistaken for each other, and a file written
// before the second form existed reads as it did.

#include "RuleEngine/Document/JSONDecoding.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// The JSON string's text for a path; the path itself when it is valid UTF-8
// without a NUL.
std::string storedPathText(std::string_view path);

// The path a stored text stands for; nothing when the text begins with a NUL
// and what follows isn't the escaped form (a '%' without two hex digits).
std::optional<std::string> pathFromStoredText(std::string_view text);

// The coding for `codedKey` and `optionalCodedKey`: a path member.
struct PathCoding {
  static void decode(const DecodingNode& node, std::string& out);
  static Value encode(const std::string& path);
};

// A list of paths.
struct PathListCoding {
  static void decode(const DecodingNode& node, std::vector<std::string>& out);
  static Value encode(const std::vector<std::string>& paths);
};

}  // namespace lanternwick
