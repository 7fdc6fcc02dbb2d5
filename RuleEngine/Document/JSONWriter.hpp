#pragma once

// Writes a value tree as standard JSON, the form every state file and record
// of the system is stored in (read back with JSONParser). Unlike
// Value.jsonText, which is a canonical form for messages and comparisons, this
// keeps members in their stored order and escapes what standard JSON needs.

#include "RuleEngine/Document/Node.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

enum class JSONStyle {
  compact,  // no white space at all: one line, as in JSON Lines
  pretty,   // two-space indentation, "key": value, and a final line feed
};

// The value as JSON text. Members keep their stored order (a repeated key is
// written each time); '"', '\' and control characters are escaped, the latter
// as \u00XX; ill-formed UTF-8 is written as U+FFFD so the output is always
// valid; numbers take their shortest text that reads back exactly, and
// infinities and not-a-number, which JSON cannot hold, are written as null.
std::string writeJSON(const Value& value, JSONStyle style = JSONStyle::compact);

// A text as a quoted, escaped JSON string, as writeJSON writes it.
std::string quotedJSONString(std::string_view text);

// Builders for values that are written rather than parsed; every node and key
// gets the location 1:1.
Node makeNode(Value value);
Member makeMember(std::string key, Value value);
// makeObject({{"name", Value::string("x")}, {"count", Value::number(2)}})
// The list forms copy their values; the vector forms move them, for subtrees
// too large to copy.
Value makeObject(std::initializer_list<std::pair<std::string_view, Value>> members);
Value makeObject(std::vector<std::pair<std::string, Value>> members);
Value makeArray(std::initializer_list<Value> elements);
Value makeArray(std::vector<Value> elements);
Value makeStringArray(const std::vector<std::string>& texts);

}  // namespace lanternwick
