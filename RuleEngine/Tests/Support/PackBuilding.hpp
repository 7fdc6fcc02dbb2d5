#pragma once

// Small builders for engine tests: a rule pack from the JSON of its tools and
// rules, and a rule's JSON with the required keys filled in.

#include "RuleEngine/RulePack/RulePack.hpp"

#include <string>
#include <string_view>

namespace lanternwick {

// A pack with empty defaults around the given JSON arrays of tools and rules.
// Aborts the test program when the text does not decode: a test pack is
// always meant to be valid.
RulePack packFromJSON(std::string_view rulesJSON, std::string_view toolsJSON = "[]");

// The JSON of one rule: id, check, files (a JSON array) and params (a JSON
// object, or empty for none); title, message and fix are "T", "{key}|{detail}"
// and "fix {key}" unless `extra` (more "key":value pairs, comma-separated)
// gives its own, and tool is "claude".
std::string ruleJSON(std::string_view id, std::string_view check, std::string_view files, std::string_view params = "",
                     std::string_view extra = "");

}  // namespace lanternwick
