#pragma once

// The small JSON value written when a server's setup goes into another tool's
// file: only texts, lists and objects, since everything written for a server
// is text.

#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace lanternwick {

struct JSONValue {
  using Array = std::vector<JSONValue>;
  using Object = std::map<std::string, JSONValue>;

  std::variant<std::string, Array, Object> content;

  static JSONValue string(std::string text) { return JSONValue{std::move(text)}; }
  static JSONValue array(Array elements) { return JSONValue{std::move(elements)}; }
  static JSONValue object(Object members) { return JSONValue{std::move(members)}; }

  bool operator==(const JSONValue&) const = default;

  // Standard JSON without any white space, object keys in ascending order at
  // every level, "/" left unescaped.
  std::string compactText() const;
};

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::JSONValue> {
  std::size_t operator()(const lanternwick::JSONValue& value) const noexcept;
};
