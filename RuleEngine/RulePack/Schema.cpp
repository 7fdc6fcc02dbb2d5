/*
 * Reads schemas from JSON, writes them back, and checks document trees against them. Decoding
 * wraps each nested schema in a `SharedSchema` and compiles patterns on the way, so checking only
 * reads. `SchemaValidator::validate` creates a `Walk`, which descends through the document and the
 * schema together and keeps the current path as a stack. That path is stored with each violation
 * and also goes through `displayPath` into its sentence. The hash at the end uses only part of
 * what equality compares, so it narrows a lookup and equality decides.
 */
#include "RuleEngine/RulePack/Schema.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace lanternwick {

// --- SharedSchema and SchemaPattern -------------------------------------------

SharedSchema::SharedSchema() {
  // Made once, on first use, and shared by every default-constructed value, which therefore never
  // holds null. The static owner also keeps the use count above one while anybody else holds it,
  // so the loop in `~Schema` never takes this schema apart.
  static const std::shared_ptr<Schema> empty = std::make_shared<Schema>();
  schema_ = empty;
}

SharedSchema::SharedSchema(Schema schema) : schema_(std::make_shared<Schema>(std::move(schema))) {}

bool operator==(const SharedSchema& a, const SharedSchema& b) {
  // Copies share one schema, so the pointer test settles the common case cheaply. Otherwise the
  // trees are compared field by field, coming back here for each nested schema.
  return a.schema_ == b.schema_ || *a.schema_ == *b.schema_;
}

SchemaPattern::SchemaPattern(std::string patternText) : text(std::move(patternText)) {
  // Compiles the member `text`, since the parameter has already been moved from. On failure
  // `regex` stays null and the text is kept, so the pattern can still be written back unchanged.
  if (auto compiled = Regex::compile(text)) regex = std::make_shared<const Regex>(std::move(*compiled));
}

Schema::~Schema() {
  // Taking `items` out first leaves nothing for the member's own destructor to descend into.
  std::optional<SharedSchema> next = std::exchange(items, std::nullopt);
  // Only a link nobody else holds is taken apart; a shared one stays whole for
  // its other owners.
  while (next && next->schema_.use_count() == 1) {
    // The link gives up its own `items` before the assignment below destroys it, so its destructor
    // finds nothing to follow and returns at once. For a chain A, B, C this frees B and then C
    // from this one loop, instead of C inside B inside A.
    std::optional<SharedSchema> following = std::exchange(next->schema_->items, std::nullopt);
    next = std::move(following);
  }
}

// --- JSON ----------------------------------------------------------------------

void decodeInto(const DecodingNode& node, Schema& out) {
  if (!node.expectObject()) return;
  const Value& object = node.value();

  // One word or a list of words; anything else fails as the list reading does.
  const Node* type = object.lookup("type");
  // A single word is stored as a list of one, so the validator handles one shape only: `"string"`
  // becomes `["string"]`.
  if (type && type->value.isString()) {
    out.type = std::vector<std::string>{std::string(*type->value.stringValue())};
  } else {
    out.type = node.optional<std::vector<std::string>>("type");
  }
  out.properties = node.optional<TextMap<SharedSchema>>("properties");
  out.required = node.optional<std::vector<std::string>>("required");
  // The raw value is looked at first because the key takes two shapes. Anything that isn't a
  // boolean, absence included, is left to the schema reading.
  const Node* additional = object.lookup("additionalProperties");
  if (additional && additional->value.isBool()) {
    out.additionalProperties = *additional->value.boolValue();
  } else if (std::optional<SharedSchema> schema = node.optional<SharedSchema>("additionalProperties")) {
    out.additionalProperties = std::move(*schema);
  }
  out.items = node.optional<SharedSchema>("items");
  out.enumValues = node.optional<std::vector<std::string>>("enum");
  out.minItems = node.optional<int64_t>("minItems");
  out.minLength = node.optional<int64_t>("minLength");
  // Read as plain text first, because building the `SchemaPattern` is what compiles it.
  if (std::optional<std::string> pattern = node.optional<std::string>("pattern")) {
    out.pattern = SchemaPattern(std::move(*pattern));
  }
  out.dependentRequired = node.optional<TextMap<std::vector<std::string>>>("dependentRequired");
  out.message = node.optional<std::string>("message");
}

void decodeInto(const DecodingNode& node, SharedSchema& out) {
  Schema schema;
  decodeInto(node, schema);
  // The new schema is wrapped only after it has been read without failure, so a failed node leaves
  // `out` as it was.
  if (!node.failed()) out = SharedSchema(std::move(schema));
}

Value encodeJSON(const Schema& schema) {
  ObjectEncoder object;
  if (schema.type) {
    // The reverse of the reading: a list of one is written as a bare word. A document that had
    // `["string"]` comes back as `"string"`, which decodes to an equal schema.
    if (schema.type->size() == 1) {
      object.required("type", schema.type->front());
    } else {
      object.required("type", *schema.type);
    }
  }
  object.optional("properties", schema.properties);
  object.optional("required", schema.required);
  if (schema.additionalProperties) {
    if (const bool* allowed = std::get_if<bool>(&*schema.additionalProperties)) {
      object.required("additionalProperties", *allowed);
    } else {
      object.required("additionalProperties", std::get<SharedSchema>(*schema.additionalProperties));
    }
  }
  object.optional("items", schema.items);
  object.optional("enum", schema.enumValues);
  object.optional("minItems", schema.minItems);
  object.optional("minLength", schema.minLength);
  if (schema.pattern) object.required("pattern", schema.pattern->text);
  object.optional("dependentRequired", schema.dependentRequired);
  object.optional("message", schema.message);
  return std::move(object).finish();
}

Value encodeJSON(const SharedSchema& schema) { return encodeJSON(schema.get()); }

// --- Display paths ---------------------------------------------------------------

std::string displayPath(std::span<const std::string> path) {
  std::string text;
  for (const std::string& segment : path) {
    // The digit test is needed because `from_chars` would also accept a minus sign; `-1` has to
    // stay a key. An empty segment is a key too.
    const bool digitsOnly =
        !segment.empty() && std::all_of(segment.begin(), segment.end(), [](char c) { return c >= '0' && c <= '9'; });
    int64_t index = 0;
    if (digitsOnly) {
      auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
      // A run of digits too large for `int64_t` fails here and falls through to be shown as a key.
      // `servers`, `0`, `name` becomes `servers[0].name`. An object key made only of digits can't
      // be told from an index and gets brackets as well.
      if (error == std::errc() && end == segment.data() + segment.size()) {
        text += "[" + std::to_string(index) + "]";
        continue;
      }
    }
    if (!text.empty()) text += ".";
    text += segment;
  }
  return text;
}

// --- Validation ---------------------------------------------------------------------

std::string_view SchemaValidator::typePhrase(std::string_view word) {
  if (word == "object") return "an object";
  if (word == "array") return "a list";
  if (word == "integer") return "a whole number";
  if (word == "number") return "a number";
  if (word == "string") return "a string";
  if (word == "boolean") return "true or false";
  if (word == "null") return "null";
  return word;
}

namespace {

using Violation = SchemaValidator::Violation;

bool hasMember(Value::Members members, std::string_view key) {
  return std::any_of(members.begin(), members.end(),
                     [&](const Member& member) { return textEquals(member.key(), key); });
}

// Type words are compared byte by byte, unlike document keys and enum values, which go through
// `textEquals`.
bool contains(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Holds the state of one validation. Each step into a member or an element pushes one path segment
// and pops it afterwards, so `path_` always names the node being checked when `report` copies it.
class Walk {
 public:
  explicit Walk(std::span<const std::string> path) : path_(path.begin(), path.end()) {}

  std::vector<Violation> take() && { return std::move(violations_); }

  void check(const Node& node, const Schema& schema) {
    // A wrong type ends the check of this node, because the remaining constraints assume the right
    // one. With type `["string", "array"]` and an object at `a`, the sentence is "`a` should be a
    // string or a list, not an object".
    if (schema.type && !passesType(node.value, *schema.type)) {
      std::string expected;
      for (std::size_t index = 0; index < schema.type->size(); ++index) {
        if (index > 0) expected += " or ";
        expected += SchemaValidator::typePhrase((*schema.type)[index]);
      }
      report(schema, node.location(),
             subject() + " should be " + expected + ", not " +
                 std::string(SchemaValidator::typePhrase(node.value.schemaType())));
      return;
    }
    // The kind of the value chooses the constraints, not the schema's `type`. Without a `type`,
    // `required` therefore says nothing about a list, and numbers, booleans and null pass.
    if (auto members = node.value.objectMembers()) {
      checkObject(node, *members, schema);
    } else if (auto elements = node.value.arrayElements()) {
      checkList(node, *elements, schema);
    } else if (std::optional<std::string_view> text = node.value.stringValue()) {
      checkText(node, *text, schema);
    }
  }

 private:
  static bool passesType(const Value& value, const std::vector<std::string>& type) {
    const std::string_view word = value.schemaType();
    // A whole number also satisfies `number`, but not the other way round: a value whose word is
    // `number` fails a schema that asks for `integer`.
    return contains(type, word) || (word == "integer" && contains(type, "number"));
  }

  std::string subject() const { return path_.empty() ? "The file" : "`" + displayPath(path_) + "`"; }

  void report(const Schema& schema, SourceLocation location, std::string sentence) {
    violations_.push_back(Violation{location, path_, schema.message ? *schema.message : std::move(sentence)});
  }

  void checkObject(const Node& node, Value::Members members, const Schema& schema) {
    // A missing key has no place of its own, so the object's location is used. These problems come
    // before those of the members.
    if (schema.required) {
      for (const std::string& key : *schema.required) {
        if (hasMember(members, key)) continue;
        report(schema, node.location(),
               path_.empty() ? "The required key `" + key + "` is missing"
                             : subject() + " is missing the required key `" + key + "`");
      }
    }
    if (schema.dependentRequired) {
      for (const auto& [key, dependencies] : *schema.dependentRequired) {
        // The dependency counts only when its key is present. With `a` requiring `b` and `c`, an
        // object holding only `a` gives two violations, and an object without `a` gives none.
        if (!hasMember(members, key)) continue;
        for (const std::string& dependency : dependencies) {
          if (hasMember(members, dependency)) continue;
          report(schema, node.location(), subject() + " has `" + key + "` but no `" + dependency + "`");
        }
      }
    }
    for (const Member& member : members) {
      // Pushed before the lookup so that an unknown key's report and any nested check already see
      // the full path. The loop body has no early exit, so the pop below always matches it.
      path_.emplace_back(member.key());
      const SharedSchema* named = nullptr;
      if (schema.properties) {
        auto found = schema.properties->find(member.key());
        if (found != schema.properties->end()) named = &found->second;
      }
      // A schema under `properties` wins over `additionalProperties`. A member covered by neither
      // is accepted unchecked.
      if (named) {
        check(member.value, named->get());
      } else if (schema.additionalProperties) {
        if (const bool* allowed = std::get_if<bool>(&*schema.additionalProperties)) {
          // Reported at the key rather than the value, and with the message of the enclosing
          // schema, because no schema exists for the member itself.
          if (!*allowed) report(schema, member.keyLocation(), "`" + displayPath(path_) + "` isn't a known key here");
        } else {
          check(member.value, std::get<SharedSchema>(*schema.additionalProperties).get());
        }
      }
      path_.pop_back();
    }
  }

  void checkList(const Node& node, Value::Elements elements, const Schema& schema) {
    // A minimum of zero or less sets no limit. With a minimum of 3 and two elements the sentence
    // asks for at least 3 items; a minimum of 1 can only fail on an empty list and has its own
    // wording.
    if (schema.minItems && *schema.minItems > 0 && static_cast<int64_t>(elements.size()) < *schema.minItems) {
      report(schema, node.location(),
             *schema.minItems == 1 ? subject() + " is an empty list"
                                   : subject() + " needs at least " + std::to_string(*schema.minItems) + " items");
    }
    if (!schema.items) return;
    for (std::size_t index = 0; index < elements.size(); ++index) {
      // The index goes into the path as decimal text, which `displayPath` turns into brackets.
      path_.push_back(std::to_string(index));
      check(elements[index], schema.items->get());
      path_.pop_back();
    }
  }

  // The three tests are independent, so one text can give up to three violations.
  void checkText(const Node& node, std::string_view text, const Schema& schema) {
    if (schema.enumValues) {
      const auto& entries = *schema.enumValues;
      const bool known = std::any_of(entries.begin(), entries.end(),
                                     [&](const std::string& entry) { return textEquals(entry, text); });
      if (!known) {
        std::string choices;
        // Eight entries are still listed one by one; nine become "9 known values" to keep the
        // sentence short.
        if (entries.size() > 8) {
          choices = std::to_string(entries.size()) + " known values";
        } else {
          for (const std::string& entry : entries) {
            if (!choices.empty()) choices += ", ";
            choices += "`" + entry + "`";
          }
        }
        report(schema, node.location(), subject() + " is `" + std::string(text) + "`, which isn't one of " + choices);
      }
    }
    // Length is counted in graphemes, not bytes, so a letter with a combining accent counts as one
    // character. The cast keeps the comparison signed.
    if (schema.minLength && *schema.minLength > 0 && static_cast<int64_t>(graphemeCount(text)) < *schema.minLength) {
      report(schema, node.location(),
             *schema.minLength == 1
                 ? subject() + " is empty"
                 : subject() + " is shorter than " + std::to_string(*schema.minLength) + " characters");
    }
    // A search that runs out of time is no evidence against the value.
    if (schema.pattern && schema.pattern->regex &&
        schema.pattern->regex->search(text) == Regex::SearchOutcome::notFound) {
      report(schema, node.location(), subject() + " doesn't have the expected format");
    }
  }

  std::vector<std::string> path_;
  std::vector<Violation> violations_;
};

}  // namespace

std::vector<SchemaValidator::Violation> SchemaValidator::validate(const Node& node, const Schema& schema,
                                                                  std::span<const std::string> path) {
  Walk walk(path);
  walk.check(node, schema);
  return std::move(walk).take();
}

}  // namespace lanternwick

// Equal schemas always get equal hashes, since every field used here also takes part in equality.
// Schemas that differ only in other fields, such as `properties`, collide.
std::size_t std::hash<lanternwick::Schema>::operator()(const lanternwick::Schema& schema) const noexcept {
  std::size_t seed = 0;
  const auto combine = [&seed](std::size_t value) {
    // The running seed is mixed into each step, so order matters: `a`, `b` and `b`, `a` are
    // combined differently.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  constexpr std::size_t absent = 0x51ed270bU;
  const auto texts = [&](const std::optional<std::vector<std::string>>& list) {
    // The marker keeps an absent list apart from an empty one, which combines its size 0. The size
    // also marks where a list ends, so a word moved from `type` to `required` changes the input.
    if (!list) return combine(absent);
    combine(list->size());
    for (const std::string& text : *list) combine(std::hash<std::string>{}(text));
  };
  texts(schema.type);
  texts(schema.required);
  texts(schema.enumValues);
  combine(schema.pattern ? std::hash<std::string>{}(schema.pattern->text) : absent);
  return seed;
}
