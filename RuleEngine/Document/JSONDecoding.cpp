/*
 * Turns document nodes into strings, integers, doubles, booleans and source locations, and turns
 * those back into values. A decoder that meets the wrong kind of value records a failure on its
 * node instead of returning one, so callers must check for failure before using the output. One
 * decoding shares a single failure slot, and path text is built only when that slot is filled.
 */
#include "RuleEngine/Document/JSONDecoding.hpp"

#include <algorithm>
#include <cmath>

namespace lanternwick {
namespace {

// Keys such as "maxLines" or "cursor-rules" read plainly after a dot; anything
// else (dots, spaces, an empty key) is quoted so the path stays unambiguous.
bool isPlainKey(std::string_view key) {
  if (key.empty()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
    const bool digit = c >= '0' && c <= '9';
    // A digit or hyphen counts only after the first character: "rule-2" is plain, "2nd" gets
    // quoted.
    if (letter || (i > 0 && (digit || c == '-'))) continue;
    return false;
  }
  return true;
}

}  // namespace

std::string codingPathText(const CodingPathLink* link) {
  std::vector<const CodingPathLink*> links;
  for (; link; link = link->parent) links.push_back(link);
  if (links.empty()) return "top level";
  // Links lead from the failing step up to the root, so they are reversed to read from the root
  // down.
  std::reverse(links.begin(), links.end());

  std::string text;
  for (const CodingPathLink* step : links) {
    if (step->index >= 0) {
      text += "[" + std::to_string(step->index) + "]";
    } else if (isPlainKey(step->key)) {
      // Steps rules, 3, params give "rules[3].params": no dot at the start or before a bracket.
      if (!text.empty()) text += ".";
      text += step->key;
    } else {
      text += "[" + quotedText(step->key) + "]";
    }
  }
  return text;
}

void DecodingNode::fail(std::string_view problem) const {
  if (failed()) return;
  *error_ = DecodingError{codingPathText(link_) + ": " + std::string(problem)};
}

bool DecodingNode::expectObject() const {
  if (failed()) return false;
  if (value().isObject()) return true;
  fail("expected an object");
  return false;
}

void decodeInto(const DecodingNode& node, std::string& out) {
  if (std::optional<std::string_view> text = node.value().stringValue()) {
    out = *text;
  } else {
    node.fail("expected a string");
  }
}

void decodeInto(const DecodingNode& node, int64_t& out) {
  // Any whole number a 64-bit integer holds, not only those below 1e15 that a
  // schema calls "integer"; 2^63 itself is one past the largest.
  constexpr double pastLargest = 9223372036854775808.0;
  // Read before the double, which would round 9007199254740993 to 9007199254740992.
  if (std::optional<int64_t> kept = node.value().keptInteger()) {
    out = *kept;
    return;
  }
  const std::optional<double> number = node.value().numberValue();
  // The range test must precede the cast, which is undefined for values outside int64_t. 3.0
  // passes, 3.5 fails, and -2^63 itself is allowed.
  if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number >= pastLargest ||
      *number < -pastLargest) {
    node.fail("expected an integer");
    return;
  }
  out = static_cast<int64_t>(*number);
}

void decodeInto(const DecodingNode& node, double& out) {
  // Unlike the integer overload, this accepts an infinity.
  if (const std::optional<double> number = node.value().numberValue()) {
    out = *number;
  } else {
    node.fail("expected a number");
  }
}

void decodeInto(const DecodingNode& node, bool& out) {
  if (const std::optional<bool> flag = node.value().boolValue()) {
    out = *flag;
  } else {
    node.fail("expected true or false");
  }
}

Value encodeJSON(const std::string& text) { return Value::string(text); }
Value encodeJSON(int64_t number) { return Value::integer(number); }
Value encodeJSON(double number) { return Value::number(number); }
Value encodeJSON(bool flag) { return Value::boolean(flag); }

void decodeInto(const DecodingNode& node, SourceLocation& out) {
  if (!node.expectObject()) return;
  // If this read fails, the next does nothing and both fields end up zero.
  out.line = node.required<int64_t>("line");
  out.column = node.required<int64_t>("column");
}

Value encodeJSON(const SourceLocation& location) {
  return Value::object({Member{"line", {}, Node{Value::number(static_cast<double>(location.line)), {}}},
                        Member{"column", {}, Node{Value::number(static_cast<double>(location.column)), {}}}});
}

}  // namespace lanternwick
