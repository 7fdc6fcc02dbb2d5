#include "LanternwickKit/Config/GitHubReport.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

Finding finding(Severity severity, std::string path, std::string title, std::string message, std::string fix) {
  Finding f;
  f.ruleID = "r";
  f.tool = "claude";
  f.severity = severity;
  f.title = std::move(title);
  f.path = std::move(path);
  f.line = 12;
  f.column = 7;
  f.message = std::move(message);
  f.fix = std::move(fix);
  return f;
}

TEST(GitHubReportTests, AnnotationLinesAreEscapedWorkflowCommands) {
  struct Case {
    std::string name;
    Finding finding;
    std::string line;
  };
  // In the last row percent has to be escaped first: a given "%0A" becomes "%250A", while a real
  // line feed becomes "%0A". Colon and comma are escaped in the properties only, so the fix
  // "a:b,c" stays as it is.
  const std::vector<Case> cases = {
      {"error under the root",
       finding(Severity::error, "/repo/.claude/settings.json", "Bad key", "Oops.", "Remove it."),
       "::error file=.claude/settings.json,line=12,col=7,title=Bad key::Oops.%0A%0AFix: Remove it."},
      {"info is a notice; a sibling of the root is outside it",
       finding(Severity::info, "/repository/a.json", "Note", "m", "f"),
       "::notice file=/repository/a.json,line=12,col=7,title=Note::m%0A%0AFix: f"},
      {"properties escape colon and comma, percent first",
       finding(Severity::warning, "/repo/a,b:c.json", "Key: old, new 100%", "50% done\r\nnext %0A", "a:b,c"),
       "::warning file=a%2Cb%3Ac.json,line=12,col=7,title=Key%3A old%2C new 100%25::50%25 done%0D%0Anext "
       "%250A%0A%0AFix: a:b,c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GitHubReport::annotation(c.finding, "/repo"), c.line);
  }
  std::vector<Finding> both = {cases[0].finding, cases[1].finding};
  EXPECT_EQ(GitHubReport::annotations(both, "/repo"), (std::vector<std::string>{cases[0].line, cases[1].line}));
}

TEST(GitHubReportTests, SummaryCountsAndTable) {
  // A bare pipe would end a table cell and a line feed would end its row, so "a|b" gets a
  // backslash and the two-line fix is joined with a space.
  const std::vector<Finding> findings = {
      finding(Severity::error, "/repo/a.json", "t", "Uses a|b.", "Line one\nline two"),
      finding(Severity::warning, "/elsewhere/b.toml", "t", "W", "F"),
      finding(Severity::info, "/repo/c.md", "t", "I", "G"),
  };
  EXPECT_EQ(GitHubReport::summary(findings, "/repo", "2026.12.1", 4),
            "## Lanternwick config check\n\n"
            "Checked 4 agent config files with rule pack 2026.12.1: 1 error, 1 warning, and 1 note.\n"
            "\n| | File | Problem | Fix |\n| --- | --- | --- | --- |\n"
            "| Error | `a.json:12` | Uses a\\|b. | Line one line two |\n"
            "| Warning | `/elsewhere/b.toml:12` | W | F |\n"
            "| Note | `c.md:12` | I | G |\n");
  // One takes the singular in the counts, zero the plural.
  EXPECT_EQ(GitHubReport::summary({findings[0]}, "/repo", "1.0.0", 1),
            "## Lanternwick config check\n\n"
            "Checked 1 agent config file with rule pack 1.0.0: 1 error, 0 warnings, and 0 notes.\n"
            "\n| | File | Problem | Fix |\n| --- | --- | --- | --- |\n"
            "| Error | `a.json:12` | Uses a\\|b. | Line one line two |\n");
  // Without findings a sentence takes the place of the table.
  EXPECT_EQ(GitHubReport::summary({}, "/repo", "1.0.0", 0),
            "## Lanternwick config check\n\n"
            "Checked 0 agent config files with rule pack 1.0.0: 0 errors, 0 warnings, and 0 notes.\n"
            "\nNo problems found.\n");
}

}  // namespace
}  // namespace lanternwick
