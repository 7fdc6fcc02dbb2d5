#pragma once

// The one document tree every configuration parser produces. Every value and
// every key carries the place in the file where it was written, so a finding
// can point at a line and column. The tree is an immutable value that owns all
// its parts.
//
// Storage: a value is two words (its kind with a reference to the arena that
// holds its text or list, and one word of payload). The lists and texts of a
// document live in one arena, allocated once each at their final size; the
// arena is shared by the document and every value copied out of it, so copying
// a node is cheap and destroying a document frees a few blocks. Lines and
// columns are stored as 32-bit numbers; the parsers refuse inputs of 4 GiB or
// more, so every place in a file fits.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
class Member;

// An accessor's answer: a view into a value, or nothing when the value is of
// another kind. Dereferencing gives the view itself, not a reference into this
// answer, so `for (const Member& member : *value.objectMembers())` is safe.
template <class View>
class OptionalView {
 public:
  OptionalView() = default;
  OptionalView(View view) : view_(view), present_(true) {}

  explicit operator bool() const { return present_; }
  bool has_value() const { return present_; }
  View operator*() const { return view_; }
  const View* operator->() const { return &view_; }
  operator std::optional<View>() const { return present_ ? std::optional<View>(view_) : std::nullopt; }
  // Absent compares equal to nullptr, as the pointers these answers replace did.
  friend bool operator==(const OptionalView& answer, std::nullptr_t) { return !answer.present_; }

 private:
  View view_{};
  bool present_ = false;
};

class DocumentArena;
class DocumentBuilder;

class Value {
 public:
  enum class Kind : uint8_t { object, array, string, number, boolean, null };

  // What the builders take; a built value holds its lists in its arena.
  using Object = std::vector<Member>;
  using Array = std::vector<Node>;
  // What the accessors give: views that live as long as the value they came from.
  using Members = std::span<const Member>;
  using Elements = std::span<const Node>;

  Value() noexcept : tag_(static_cast<uintptr_t>(Kind::null)), bits_(0) {}  // null
  static Value object(Object members);
  static Value array(Array elements);
  static Value string(std::string_view text);
  static Value number(double number);
  // A whole number. One a double holds exactly is stored as that double (the
  // same value as `number` gives); any other is kept exactly, so a large
  // integer survives being read and written again.
  static Value integer(int64_t number);
  static Value boolean(bool flag);
  static Value null() { return Value(); }

  Value(const Value& other) noexcept;
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  ~Value();

  Kind kind() const {
    const uintptr_t bits = tag_ & kindMask;
    return bits == keptIntegerBits ? Kind::number : static_cast<Kind>(bits);
  }
  bool isObject() const { return kind() == Kind::object; }
  bool isArray() const { return kind() == Kind::array; }
  bool isString() const { return kind() == Kind::string; }
  bool isNumber() const { return kind() == Kind::number; }
  bool isBool() const { return kind() == Kind::boolean; }
  bool isNull() const { return kind() == Kind::null; }

  // Accessors: absent when the value is of another kind.
  OptionalView<Members> objectMembers() const;
  OptionalView<Elements> arrayElements() const;
  OptionalView<std::string_view> stringValue() const;
  std::optional<double> numberValue() const;  // the nearest double for a kept integer
  // The integer `integer` kept because no double holds it; nothing for any
  // other value, a whole number held as a double included.
  std::optional<int64_t> keptInteger() const;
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
  friend class DocumentBuilder;

  // tag_: the arena pointer (16-byte aligned, null for scalars and empty
  // texts and lists), bit 3 set when this value holds a reference to it, and
  // the kind in bits 0 to 2. A value stored inside an arena holds no
  // reference; a copy of it does.
  static constexpr uintptr_t kindMask = 7;
  // A number kept as an int64_t in `bits_`: a kind of its own in the tag,
  // reported as a number.
  static constexpr uintptr_t keptIntegerBits = 6;
  static constexpr uintptr_t owningBit = 8;
  static constexpr uintptr_t arenaMask = ~uintptr_t{15};

  Value(Kind kind, DocumentArena* arena, uint64_t bits) noexcept
      : tag_(reinterpret_cast<uintptr_t>(arena) | static_cast<uintptr_t>(kind)), bits_(bits) {}

  DocumentArena* arena() const { return reinterpret_cast<DocumentArena*>(tag_ & arenaMask); }
  const char* data() const { return reinterpret_cast<const char*>(static_cast<uintptr_t>(bits_)); }
  std::size_t listCount() const;
  void release() noexcept;

  uintptr_t tag_;
  uint64_t bits_;  // a double, an int64_t, a bool, or the address of a text or list
};

struct Node {
  Node() = default;
  explicit Node(Value stored) : value(std::move(stored)) {}
  Node(Value stored, SourceLocation location) : value(std::move(stored)) { setLocation(location); }

  Value value;

  SourceLocation location() const { return {line_, column_}; }
  void setLocation(SourceLocation location);

  friend bool operator==(const Node& a, const Node& b) {
    return a.line_ == b.line_ && a.column_ == b.column_ && a.value == b.value;
  }

 private:
  uint32_t line_ = 1;
  uint32_t column_ = 1;
};

class Member {
 public:
  Member() = default;
  Member(std::string_view key, SourceLocation keyLocation, Node valueNode);

  std::string_view key() const { return *key_.stringValue(); }
  SourceLocation keyLocation() const { return {keyLine_, keyColumn_}; }

  Node value;

  friend bool operator==(const Member& a, const Member& b);

 private:
  friend class DocumentBuilder;
  Value key_ = Value::string({});
  uint32_t keyLine_ = 1;
  uint32_t keyColumn_ = 1;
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
