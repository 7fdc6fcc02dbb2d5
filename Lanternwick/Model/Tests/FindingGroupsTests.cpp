/*
 * Checks that groupFindings gathers findings by rule and orders the groups by severity, and that
 * groupLeads gives the first finding of each group in the same order. Each result is flattened
 * into a short string, so one comparison covers the groups, their order and the order inside them.
 */
#include "Lanternwick/Model/Config/FindingGroups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

Finding finding(const char* rule, Severity severity, const char* path = "/p/a.json") {
  Finding result;
  result.ruleID = rule;
  result.severity = severity;
  result.path = path;
  return result;
}

// Writes a group as its rule and the last character of each path, so rule A with /1 and /3 reads
// "A[13]". Paths must not be empty, or substr throws.
std::string describe(const std::vector<FindingGroup>& groups) {
  std::string text;
  for (const FindingGroup& group : groups) {
    text += (text.empty() ? "" : " ") + group.ruleID + "[";
    for (const Finding& f : group.findings) text += f.path.substr(f.path.size() - 1);
    text += "]";
  }
  return text;
}

TEST(FindingGroupsTests, FindingsGroupByRuleErrorsFirst) {
  struct Case {
    const char* name;
    std::vector<Finding> findings;
    const char* groups;
  };
  // In the second row A starts as a warning and later holds an error. It is still placed as a
  // warning, ahead of C because it was seen first.
  const Case cases[] = {
      {"errors first, first seen within a severity",
       {finding("A", Severity::warning, "/1"), finding("B", Severity::error, "/2"),
        finding("A", Severity::warning, "/3"), finding("C", Severity::error, "/4")},
       "B[2] C[4] A[13]"},
      {"the first finding decides",
       {finding("A", Severity::warning, "/1"), finding("A", Severity::error, "/2"), finding("B", Severity::info, "/3"),
        finding("C", Severity::warning, "/4")},
       "A[12] C[4] B[3]"},
      {"one", {finding("A", Severity::info, "/1")}, "A[1]"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FindingGroup> groups = groupFindings(c.findings);
    EXPECT_EQ(describe(groups), c.groups);
    for (const FindingGroup& group : groups) {
      // An assertion that stops the test, since front() further down is undefined on an empty
      // group.
      ASSERT_FALSE(group.findings.empty());
      for (const Finding& f : group.findings) EXPECT_EQ(f.ruleID, group.ruleID);
    }
    const std::vector<Finding> leads = groupLeads(c.findings);
    ASSERT_EQ(leads.size(), groups.size()) << "one lead a group";
    for (std::size_t index = 0; index < leads.size(); ++index) EXPECT_EQ(leads[index], groups[index].findings.front());
  }
}

}  // namespace
}  // namespace lanternwick
