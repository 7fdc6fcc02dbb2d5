#pragma once

// One problem found in a configuration file: which rule, which file, where, and
// the filled message and fix texts.

#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/RulePack/Rule.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

struct Finding {
  std::string ruleID;
  std::string tool;
  Severity severity = Severity::error;
  std::string title;
  std::string path;
  int64_t line = 1;
  int64_t column = 1;
  std::string message;
  std::string fix;
  std::optional<std::string> source;
  std::optional<std::string> changedIn;

  bool operator==(const Finding&) const = default;

  // "r1|/p/a.json|3|7": rule id, path, line and column, nothing escaped. Two
  // findings with the same id are the same problem.
  std::string id() const;
};

// The order findings are listed in: severity (errors first), then path, then
// line, then rule id, texts in Unicode scalar order; the column takes no part.
bool findingPrecedes(const Finding& a, const Finding& b);

// Sorts by `findingPrecedes`, keeping the order of findings equal in all keys.
void sortFindings(std::vector<Finding>& findings);

constexpr auto jsonFields(std::type_identity<Finding>) {
  return std::tuple{
      requiredKey("ruleID", &Finding::ruleID),
      requiredKey("tool", &Finding::tool),
      requiredKey("severity", &Finding::severity),
      requiredKey("title", &Finding::title),
      requiredKey("path", &Finding::path),
      requiredKey("line", &Finding::line),
      requiredKey("column", &Finding::column),
      requiredKey("message", &Finding::message),
      requiredKey("fix", &Finding::fix),
      optionalKey("source", &Finding::source),
      optionalKey("changedIn", &Finding::changedIn),
  };
}

}  // namespace lanternwick

// Hashes every field, so equal findings hash alike.
template <>
struct std::hash<lanternwick::Finding> {
  std::size_t operator()(const lanternwick::Finding& finding) const noexcept;
};
