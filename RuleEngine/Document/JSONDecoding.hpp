#pragma once

// Reading records from the document tree, and writing them back
// as a tree, by their keys.
//
// Decoding follows one set of key rules everywhere: a required key must be
// present and not null, an optional key may be absent or null, a repeated key
// counts by its last occurrence, keys a record does not list are ignored, and
// an enumeration is its exact text. The first problem met stops the decoding
// and becomes one sentence naming the coding path of the offending key from the
// root, always in the same form:
//
//   rules[3].params.maxLines: expected an integer
//   tools[0].configFiles[2].kind: unknown value "Settings"
//
// Each record supplies a `decodeInto(const DecodingNode&, Record&)` and an
// `encodeJSON(const Record&)` overload, usually made from its field list
// (JSONRecord.hpp); the templates here find them by argument-dependent lookup.

#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

struct DecodingError {
  std::string message;

  bool operator==(const DecodingError&) const = default;
};

// A map keyed by text, in ascending scalar order of the canonical forms, so
// that its iteration order is the same on every run.
template <class T>
using TextMap = std::map<std::string, T, TextLess>;

// One step of the coding path, kept on the stack of the decoding calls; the
// text of the path is built only when something fails.
struct CodingPathLink {
  const CodingPathLink* parent = nullptr;
  std::string_view key;  // an object key, when `index` is negative
  int64_t index = -1;    // a list index
};

// "rules[3].params.maxLines"; a key that is not a plain name is written as
// ["key"]; the root itself is "top level".
std::string codingPathText(const CodingPathLink* link);

// A node being decoded, its coding path, and the first failure of the whole
// decoding. Once a failure is recorded every further read does nothing, so a
// record's decoder reads its keys in order and the first problem is the one
// reported.
class DecodingNode {
 public:
  DecodingNode(const Node& node, const CodingPathLink* link, std::optional<DecodingError>& error)
      : node_(&node), link_(link), error_(&error) {}

  const Node& node() const { return *node_; }
  const Value& value() const { return node_->value; }
  const CodingPathLink* link() const { return link_; }

  bool failed() const { return error_->has_value(); }

  // Records "<path>: <problem>" unless an earlier failure was recorded.
  void fail(std::string_view problem) const;

  // True when the node is an object and nothing failed yet; fails with
  // "expected an object" otherwise.
  bool expectObject() const;

  // The node made for a child of this one (an object member or list element).
  DecodingNode child(const Node& node, const CodingPathLink& link) const { return {node, &link, *error_}; }

  // A key that must be present and not null.
  template <class T>
  T required(std::string_view key) const;

  // A key that may be absent or null.
  template <class T>
  std::optional<T> optional(std::string_view key) const;

 private:
  const Node* node_;
  const CodingPathLink* link_;
  std::optional<DecodingError>* error_;
};

// --- Decoding the plain kinds ------------------------------------------------

void decodeInto(const DecodingNode& node, std::string& out);
void decodeInto(const DecodingNode& node, int64_t& out);  // a JSON integer
void decodeInto(const DecodingNode& node, double& out);
void decodeInto(const DecodingNode& node, bool& out);

template <class T>
void decodeInto(const DecodingNode& node, std::vector<T>& out) {
  auto elements = node.value().arrayElements();
  if (!elements) {
    node.fail("expected an array");
    return;
  }
  out.clear();
  out.reserve(elements->size());
  for (std::size_t index = 0; index < elements->size() && !node.failed(); ++index) {
    CodingPathLink link{node.link(), {}, static_cast<int64_t>(index)};
    T element{};
    decodeInto(node.child((*elements)[index], link), element);
    out.push_back(std::move(element));
  }
}

// A JSON object read as a map; a repeated key keeps its last value, and only
// that value is read, so an earlier one of the wrong type is no error.
template <class T>
void decodeInto(const DecodingNode& node, TextMap<T>& out) {
  if (!node.expectObject()) return;
  out.clear();
  const Value::Members members = *node.value().objectMembers();
  TextMap<const Member*> lastOfKey;
  for (const Member& member : members) lastOfKey.insert_or_assign(std::string(member.key()), &member);
  for (const Member& member : members) {
    if (lastOfKey.find(member.key())->second != &member) continue;
    CodingPathLink link{node.link(), member.key(), -1};
    T element{};
    decodeInto(node.child(member.value, link), element);
    if (node.failed()) return;
    out.insert_or_assign(std::string(member.key()), std::move(element));
  }
}

template <class T>
T DecodingNode::required(std::string_view key) const {
  T result{};
  if (failed()) return result;
  CodingPathLink link{link_, key, -1};
  const Node* member = node_->value.lookup(key);
  if (!member) {
    child(*node_, link).fail("missing required key");
    return result;
  }
  // A null decodes as a value of the wrong type and fails with what was expected.
  decodeInto(child(*member, link), result);
  return result;
}

template <class T>
std::optional<T> DecodingNode::optional(std::string_view key) const {
  if (failed()) return std::nullopt;
  const Node* member = node_->value.lookup(key);
  if (!member || member->value.isNull()) return std::nullopt;
  CodingPathLink link{link_, key, -1};
  T result{};
  decodeInto(child(*member, link), result);
  if (failed()) return std::nullopt;
  return result;
}

// Decodes a whole document (or any tree) as one record.
template <class T>
[[nodiscard]] std::expected<T, DecodingError> decodeJSON(const Node& root) {
  std::optional<DecodingError> error;
  T result{};
  decodeInto(DecodingNode(root, nullptr, error), result);
  if (error) return std::unexpected(std::move(*error));
  return result;
}

// --- Encoding -----------------------------------------------------------------

Value encodeJSON(const std::string& text);
Value encodeJSON(int64_t number);
Value encodeJSON(double number);
Value encodeJSON(bool flag);
Value encodeJSON(const char*) = delete;  // would silently become a bool

// A place in a file: {"line": 3, "column": 14}, both required integers.
void decodeInto(const DecodingNode& node, SourceLocation& out);
Value encodeJSON(const SourceLocation& location);

template <class T>
Value encodeJSON(const std::vector<T>& list) {
  Value::Array elements;
  elements.reserve(list.size());
  for (const T& element : list) elements.push_back(Node{encodeJSON(element), {}});
  return Value::array(std::move(elements));
}

template <class T>
Value encodeJSON(const TextMap<T>& map) {
  Value::Object members;
  members.reserve(map.size());
  for (const auto& [key, element] : map) members.push_back(Member{key, {}, Node{encodeJSON(element), {}}});
  return Value::object(std::move(members));
}

// Writes a record's keys in the order they are added: required fields always,
// absent optional fields left out.
class ObjectEncoder {
 public:
  template <class T>
  ObjectEncoder& required(std::string_view key, const T& value) {
    add(key, encodeJSON(value));
    return *this;
  }

  template <class T>
  ObjectEncoder& optional(std::string_view key, const std::optional<T>& value) {
    if (value) add(key, encodeJSON(*value));
    return *this;
  }

  void add(std::string_view key, Value value) {
    members_.push_back(Member{std::string(key), {}, Node{std::move(value), {}}});
  }

  Value finish() && { return Value::object(std::move(members_)); }

 private:
  Value::Object members_;
};

}  // namespace lanternwick
