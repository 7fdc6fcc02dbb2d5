#include "RuleEngine/RulePack/RulePack.hpp"

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <utility>

namespace lanternwick {

std::expected<RulePack, DecodingError> RulePack::decode(std::string_view json) {
  std::expected<Node, ParseError> document = JSONParser{.allowComments = false}.parse(json);
  if (!document) return std::unexpected(DecodingError{document.error().description()});
  return decode(*document);
}

std::expected<RulePack, DecodingError> RulePack::decode(const Node& document) {
  return decodeJSON<RulePack>(document);
}

Value RulePack::jsonValue() const { return encodeJSON(*this); }

const ToolSpec* RulePack::tool(std::string_view id) const {
  for (const ToolSpec& candidate : tools) {
    if (textEquals(candidate.id, id)) return &candidate;
  }
  return nullptr;
}

const Rule* RulePack::rule(std::string_view id) const {
  for (const Rule& candidate : rules) {
    if (textEquals(candidate.id, id)) return &candidate;
  }
  return nullptr;
}

void decodeInto(const DecodingNode& node, RulePack& out) {
  if (!node.expectObject()) return;
  out.schemaVersion = node.required<int64_t>("schemaVersion");
  out.version = node.required<std::string>("version");
  out.published = node.required<std::string>("published");
  out.minAppVersion = node.optional<std::string>("minAppVersion");
  out.defaults = node.required<PackDefaults>("defaults");
  out.tools = node.required<std::vector<ToolSpec>>("tools");
  out.rules = node.required<std::vector<Rule>>("rules");
}

Value encodeJSON(const RulePack& pack) {
  ObjectEncoder object;
  object.required("schemaVersion", pack.schemaVersion)
      .required("version", pack.version)
      .required("published", pack.published)
      .optional("minAppVersion", pack.minAppVersion)
      .required("defaults", pack.defaults)
      .required("tools", pack.tools)
      .required("rules", pack.rules);
  return std::move(object).finish();
}

}  // namespace lanternwick
