#pragma once

// The rule pack: one JSON document with the rules, the description of every
// supported tool and the pack-wide defaults. A pack is decoded once and never
// changed; replacing it means decoding a new document and swapping the value.
// Decoding proves only the document's shape; `validate` lists what else is
// wrong with it, and a pack is used only when that list is empty.

#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/RulePack/PackDefaults.hpp"
#include "RuleEngine/RulePack/Rule.hpp"
#include "RuleEngine/RulePack/ToolSpec.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

struct RulePack {
  // The highest `schemaVersion` this app reads.
  static constexpr int64_t supportedSchemaVersion = 1;

  int64_t schemaVersion = supportedSchemaVersion;
  std::string version;    // the pack's own semantic version
  std::string published;  // free text
  std::optional<std::string> minAppVersion;
  PackDefaults defaults;
  std::vector<ToolSpec> tools;
  std::vector<Rule> rules;  // evaluated in this order

  bool operator==(const RulePack&) const = default;

  // Reads the bytes of a pack document as strict JSON. A text that is not JSON
  // fails with the parser's problem and place ("line 3, column 7: ..."); a
  // document of the wrong shape with the coding path of the offending key.
  [[nodiscard]] static std::expected<RulePack, DecodingError> decode(std::string_view json);
  // Reads an already parsed document.
  [[nodiscard]] static std::expected<RulePack, DecodingError> decode(const Node& document);

  // The document as a tree: required fields always, absent optional fields left out.
  Value jsonValue() const;

  // The first tool whose id equals `id` (canonically equivalent, no case
  // folding); null when none does.
  const ToolSpec* tool(std::string_view id) const;

  // The first rule in pack order whose id equals `id`; null when none does.
  const Rule* rule(std::string_view id) const;

  // Every problem of the pack as one sentence, in a fixed order; empty when
  // the pack is sound.
  std::vector<std::string> validate() const;
};

constexpr auto jsonFields(std::type_identity<RulePack>) {
  return std::tuple{
      requiredKey("schemaVersion", &RulePack::schemaVersion),
      requiredKey("version", &RulePack::version),
      requiredKey("published", &RulePack::published),
      optionalKey("minAppVersion", &RulePack::minAppVersion),
      requiredKey("defaults", &RulePack::defaults),
      requiredKey("tools", &RulePack::tools),
      requiredKey("rules", &RulePack::rules),
  };
}

}  // namespace lanternwick
