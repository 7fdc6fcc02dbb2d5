/*
 * Reads a rule pack from JSON text or a parsed document, writes it back, and finds its tools and
 * rules by id.
 */
#include "RuleEngine/RulePack/RulePack.hpp"

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <utility>

namespace lanternwick {

std::expected<RulePack, DecodingError> RulePack::decode(std::string_view json) {
  std::expected<Node, ParseError> document = JSONParser{.allowComments = false}.parse(json);
  // A syntax error is repackaged as a `DecodingError`, so callers handle one error type for both
  // stages.
  if (!document) return std::unexpected(DecodingError{document.error().description()});
  return decode(*document);
}

std::expected<RulePack, DecodingError> RulePack::decode(const Node& document) { return decodeJSON<RulePack>(document); }

Value RulePack::jsonValue() const { return encodeJSON(*this); }

const ToolSpec* RulePack::tool(std::string_view id) const {
  for (const ToolSpec& candidate : tools) {
    if (textEquals(candidate.id, id)) return &candidate;
  }
  return nullptr;
}

// The first match wins if ids repeat. The pointer refers into the pack itself.
const Rule* RulePack::rule(std::string_view id) const {
  for (const Rule& candidate : rules) {
    if (textEquals(candidate.id, id)) return &candidate;
  }
  return nullptr;
}

}  // namespace lanternwick
