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
