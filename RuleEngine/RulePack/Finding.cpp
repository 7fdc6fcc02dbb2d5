/*
 * Builds a finding's text id, orders findings for sorting and hashes them; each looks at different
 * fields, so two findings can share an id or tie in the order and still differ in their hashed
 * message.
 */
#include "RuleEngine/RulePack/Finding.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>

namespace lanternwick {

std::string Finding::id() const {
  return ruleID + "|" + path + "|" + std::to_string(line) + "|" + std::to_string(column);
}

bool findingPrecedes(const Finding& a, const Finding& b) {
  if (a.severity != b.severity) return a.severity < b.severity;
  if (auto order = textCompare(a.path, b.path); order != 0) return order < 0;
  if (a.line != b.line) return a.line < b.line;
  return textCompare(a.ruleID, b.ruleID) < 0;
}

// Stable because `findingPrecedes` ignores the column: one rule's hits at columns 9 and 2 of the
// same line tie and keep their incoming order.
void sortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), findingPrecedes);
}

}  // namespace lanternwick

std::size_t std::hash<lanternwick::Finding>::operator()(const lanternwick::Finding& finding) const noexcept {
  std::size_t seed = 0;
  const auto combine = [&seed](std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  const auto text = [&combine](const std::string& value) {
    combine(std::hash<std::string>{}(value));
  };
  const auto optionalText = [&](const std::optional<std::string>& value) {
    // An absent text still mixes in a fixed number, so the same text held only in `source` or only
    // in `changedIn` enters at a different step.
    combine(value ? std::hash<std::string>{}(*value) : 0x51ed270bU);
  };
  text(finding.ruleID);
  text(finding.tool);
  combine(static_cast<std::size_t>(finding.severity));
  text(finding.title);
  text(finding.path);
  combine(std::hash<int64_t>{}(finding.line));
  combine(std::hash<int64_t>{}(finding.column));
  text(finding.message);
  text(finding.fix);
  optionalText(finding.source);
  optionalText(finding.changedIn);
  return seed;
}
