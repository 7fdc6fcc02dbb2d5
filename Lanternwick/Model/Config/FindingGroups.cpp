/*
 * Groups findings by rule and picks each group's first one; groupLeads builds on groupFindings, so
 * both give the same order.
 */
#include "Lanternwick/Model/Config/FindingGroups.hpp"

#include <algorithm>
#include <unordered_map>

namespace lanternwick {

std::vector<FindingGroup> groupFindings(const std::vector<Finding>& findings) {
  std::vector<FindingGroup> groups;
  std::unordered_map<std::string, std::size_t> groupOfRule;
  for (const Finding& finding : findings) {
    // Keeps an index, not a pointer, since push_back can move the groups. A new rule gets the
    // index its group is about to take.
    auto [found, added] = groupOfRule.try_emplace(finding.ruleID, groups.size());
    if (added) groups.push_back({finding.ruleID, {}});
    groups[found->second].findings.push_back(finding);
  }
  // Stable: within one severity the first-seen order stays.
  std::stable_sort(groups.begin(), groups.end(), [](const FindingGroup& a, const FindingGroup& b) {
    // Each group got a finding above, so front() is valid; the order relies on Severity's numeric
    // values.
    return static_cast<int>(a.findings.front().severity) < static_cast<int>(b.findings.front().severity);
  });
  return groups;
}

std::vector<Finding> groupLeads(const std::vector<Finding>& findings) {
  std::vector<Finding> leads;
  for (FindingGroup& group : groupFindings(findings)) leads.push_back(std::move(group.findings.front()));
  return leads;
}

}  // namespace lanternwick
