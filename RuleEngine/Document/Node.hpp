#pragma once

// The one document tree every configuration parser produces. Every value and
// every key carries the place in the file where it was written, so a finding
// can point at a line and column. The tree is an immutable value that owns all
// its parts.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lanternwick {

// A 1-based line and column. Columns count what each parser says they count.
struct SourceLocation {
  int64_t line = 1;
  int64_t column = 1;

  bool operator==(const SourceLocation&) const = default;

  // "12:5"
  std::string description() const;
};

struct Node;
struct Member;

class Value {
 public:
  enum class Kind { object, array, string, number, boolean, null };

  using Object = std::vector<Member>;
  using Array = std::vector<Node>;

  Value();  // null
  static Value object(Object members);
  static Value array(Array elements);
  static Value string(std::string text);
  static Value number(double number);
  static Value boolean(bool flag);
  static Value null();

  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  Kind kind() const;
  bool isObject() const { return kind() == Kind::object; }
  bool isArray() const { return kind() == Kind::array; }
  bool isString() const { return kind() == Kind::string; }
  bool isNumber() const { return kind() == Kind::number; }
  bool isBool() const { return kind() == Kind::boolean; }
  bool isNull() const { return kind() == Kind::null; }

  // Accessors: null when the value is of another kind.
  const Object* objectMembers() const;
  const Array* arrayElements() const;
  const std::string* stringValue() const;
  std::optional<double> numberValue() const;
  std::optional<bool> boolValue() const;

  // The value node of the last member whose key equals `key` (canonical
  // equivalence); null when this is not an object or has no such member.
  const Node* lookup(std::string_view key) const;

  // Compact JSON text: object keys sorted by scalar value, the last of a
  // repeated key kept, no spaces.
  std::string jsonText() const;

  // A string's own text; anything else as its JSON text.
  std::string plainText() const;

  // "object", "array", "string", "integer", "number", "boolean" or "null".
  std::string_view schemaType() const;

  // Field-wise equality, positions included; NaN is never equal.
  friend bool operator==(const Value& a, const Value& b);

 private:
  using Storage = std::variant<Object, Array, std::string, double, bool, std::monostate>;
  explicit Value(Storage storage);
  Storage storage_;
};

struct Node {
  Value value;
  SourceLocation location;

  friend bool operator==(const Node&, const Node&) = default;
};

struct Member {
  std::string key;
  SourceLocation keyLocation;
  Node value;

  friend bool operator==(const Member& a, const Member& b);
};

// True when a double is written as an integer in JSON text and has the schema
// type "integer": it equals itself rounded (halves away from zero) and its
// magnitude is below 1e15.
bool isIntegral(double number);

// The text form of a number as `Value.jsonText` writes it ("3", "0.5", "1e+15",
// "inf", "-inf", "nan").
std::string numberText(double number);

// A string quoted as `Value.jsonText` writes it: only '"', '\' and a line feed
// (a grapheme of its own) are escaped.
std::string quotedText(std::string_view text);

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::SourceLocation> {
  std::size_t operator()(const lanternwick::SourceLocation& location) const noexcept {
    std::size_t seed = std::hash<int64_t>{}(location.line);
    return seed ^ (std::hash<int64_t>{}(location.column) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
  }
};
