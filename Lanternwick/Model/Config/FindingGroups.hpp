#pragma once

// The findings of a check as the screens list them: one group per rule, with
// every place the rule found something, errors first.

#include "RuleEngine/RulePack/Finding.hpp"

#include <string>
#include <vector>

namespace lanternwick {

struct FindingGroup {
  std::string ruleID;             // shared by every finding of the group; the group's identity
  std::vector<Finding> findings;  // at least one, in the order they came

  bool operator==(const FindingGroup&) const = default;
};

// One group per rule id, in the order each rule first turned up, then ordered
// by the severity of each group's first finding (errors, warnings, infos);
// groups of the same severity keep their first-seen order. A later, more
// serious finding doesn't move its group.
std::vector<FindingGroup> groupFindings(const std::vector<Finding>& findings);
// The first finding of each group, in the groups' order: what the Overview
// names for a report (none without one).
std::vector<Finding> groupLeads(const std::vector<Finding>& findings);

}  // namespace lanternwick
