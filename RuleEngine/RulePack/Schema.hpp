#pragma once

// The small JSON-schema language of "json-schema" rules, and the validator that
// walks a document tree against a schema and says in plain English where the
// tree breaks it.
//
// A schema is immutable once read. Nested schemas (and a rule's schema) are held
// through `SharedSchema`, so copying a rule or a schema never copies the schema
// tree, and a schema's pattern is compiled once, when the schema is made, and
// shared by every value it checks.

#include "RuleEngine/Document/JSONDecoding.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Text/Regex.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lanternwick {

struct Schema;

// A schema held by reference and compared by value.
class SharedSchema {
 public:
  SharedSchema();  // the empty schema, which allows everything
  explicit SharedSchema(Schema schema);

  const Schema& get() const { return *schema_; }
  const Schema& operator*() const { return *schema_; }
  const Schema* operator->() const { return schema_.get(); }

  friend bool operator==(const SharedSchema& a, const SharedSchema& b);

 private:
  friend struct Schema;
  std::shared_ptr<Schema> schema_;  // never null; never changed once shared
};

// A schema's pattern with its compiled form. `regex` is null when the pattern
// does not compile; the validator then passes over the pattern.
struct SchemaPattern {
  std::string text;
  std::shared_ptr<const Regex> regex;

  SchemaPattern() = default;
  explicit SchemaPattern(std::string patternText);

  // Two patterns are the same when their texts are.
  bool operator==(const SchemaPattern& other) const { return text == other.text; }
};

struct Schema {
  // `true`/`false`, or a schema for every member not named in `properties`.
  using AdditionalProperties = std::variant<bool, SharedSchema>;

  // Every field may be absent; an absent field sets no constraint.
  std::optional<std::vector<std::string>> type;  // JSON: one text or a list
  std::optional<TextMap<SharedSchema>> properties;
  std::optional<std::vector<std::string>> required;
  std::optional<AdditionalProperties> additionalProperties;
  std::optional<SharedSchema> items;
  std::optional<std::vector<std::string>> enumValues;  // JSON key "enum"
  std::optional<int64_t> minItems;
  std::optional<int64_t> minLength;
  std::optional<SchemaPattern> pattern;
  std::optional<TextMap<std::vector<std::string>>> dependentRequired;
  std::optional<std::string> message;  // replaces the sentence of this schema's own violations

  Schema() = default;
  Schema(const Schema&) = default;
  Schema(Schema&&) noexcept = default;
  Schema& operator=(const Schema&) = default;
  Schema& operator=(Schema&&) noexcept = default;
  // A long chain of `items` schemas is released link by link, so dropping a
  // pack never recurses as deep as the chain is long.
  ~Schema();

  bool operator==(const Schema&) const = default;
};

void decodeInto(const DecodingNode& node, Schema& out);
void decodeInto(const DecodingNode& node, SharedSchema& out);
Value encodeJSON(const Schema& schema);
Value encodeJSON(const SharedSchema& schema);

struct SchemaValidator {
  struct Violation {
    SourceLocation location;
    std::vector<std::string> path;  // object keys as they stand, list indexes in decimal
    std::string message;

    bool operator==(const Violation&) const = default;
  };

  // Every place where the node breaks the schema, in document order; empty when
  // it conforms. `path` is the node's own path (empty for the checked root).
  static std::vector<Violation> validate(const Node& node, const Schema& schema,
                                         std::span<const std::string> path = {});

  // "an object", "a list", "a whole number", ...; an unknown word is itself.
  static std::string_view typePhrase(std::string_view word);
};

// The display text of a path inside a document: keys joined with ".", indexes
// in brackets ("mcpServers.fs.args[0]", "[0].name"); the empty path is "".
std::string displayPath(std::span<const std::string> path);

}  // namespace lanternwick

// Combines only `type`, `required`, `enum` and the pattern's text (absent ones
// as a marker), which equal schemas share.
template <>
struct std::hash<lanternwick::Schema> {
  std::size_t operator()(const lanternwick::Schema& schema) const noexcept;
};
