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

void sortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), findingPrecedes);
}

void decodeInto(const DecodingNode& node, Finding& out) {
  if (!node.expectObject()) return;
  out.ruleID = node.required<std::string>("ruleID");
  out.tool = node.required<std::string>("tool");
  out.severity = node.required<Severity>("severity");
  out.title = node.required<std::string>("title");
  out.path = node.required<std::string>("path");
  out.line = node.required<int64_t>("line");
  out.column = node.required<int64_t>("column");
  out.message = node.required<std::string>("message");
  out.fix = node.required<std::string>("fix");
  out.source = node.optional<std::string>("source");
  out.changedIn = node.optional<std::string>("changedIn");
}

Value encodeJSON(const Finding& finding) {
  ObjectEncoder object;
  object.required("ruleID", finding.ruleID)
      .required("tool", finding.tool)
      .required("severity", finding.severity)
      .required("title", finding.title)
      .required("path", finding.path)
      .required("line", finding.line)
      .required("column", finding.column)
      .required("message", finding.message)
      .required("fix", finding.fix)
      .optional("source", finding.source)
      .optional("changedIn", finding.changedIn);
  return std::move(object).finish();
}

}  // namespace lanternwick

std::size_t std::hash<lanternwick::Finding>::operator()(const lanternwick::Finding& finding) const noexcept {
  std::size_t seed = 0;
  const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  const auto text = [&combine](const std::string& value) { combine(std::hash<std::string>{}(value)); };
  const auto optionalText = [&](const std::optional<std::string>& value) {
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
