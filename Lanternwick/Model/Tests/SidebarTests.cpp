// The sidebar's rows and status card as the model's state changes: counts
// appear only once their scan has run, and only what needs the user is marked.

#include "Lanternwick/Model/Main/Sidebar.hpp"
#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Model/Testing/ModelFakes.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Returns a copy, because the rows are a temporary that lasts only as long as the loop. If no row
// has the section, the result is a default-made one.
NavRowText rowOf(const SidebarFacts& facts, Section section) {
  for (const NavRowText& row : navRows(facts))
    if (row.section == section) return row;
  return {};
}

TEST(SidebarTests, RowsCountOnlyWhatWasScanned) {
  struct Case {
    const char* name;
    SidebarFacts facts;
    Section section;
    std::string meta;
    bool needsYou;
  };
  // Ports show the servers left behind, marked, when there are some; otherwise they show the
  // servers running, unmarked. So 2 of 5 gives a marked "2", and 0 of 3 a plain "3". A zero is
  // left blank throughout. Ports, sessions and disk have a flag saying whether their number may be
  // used yet, while findings and worktrees use a missing value for that. Sizes are decimal:
  // 2,400,000,000 bytes read "2.4 GB".
  const Case cases[] = {
      {"ports before the first refresh", {.leftBehind = 2, .devServers = 5}, Section::ports, "", false},
      {"two of five left behind",
       {.hasScannedPorts = true, .leftBehind = 2, .devServers = 5},
       Section::ports,
       "2",
       true},
      {"both stopped", {.hasScannedPorts = true, .leftBehind = 0, .devServers = 3}, Section::ports, "3", false},
      {"no servers", {.hasScannedPorts = true}, Section::ports, "", false},
      {"notes only", {.findings = 4, .findingsNeedYou = false}, Section::config, "4", false},
      {"warnings", {.findings = 2, .findingsNeedYou = true}, Section::config, "2", true},
      {"no report", {.findingsNeedYou = true}, Section::config, "", false},
      {"a clean report", {.findings = 0}, Section::config, "", false},
      {"disk without a report", {.reclaimableBytes = 5'000'000}, Section::disk, "", false},
      {"disk with nothing to reclaim", {.hasDiskReport = true, .reclaimableBytes = 0}, Section::disk, "", false},
      {"disk with some", {.hasDiskReport = true, .reclaimableBytes = 2'400'000'000}, Section::disk, "2.4 GB", false},
      {"worktrees not scanned", {}, Section::worktrees, "", false},
      {"no worktrees", {.worktrees = 0}, Section::worktrees, "", false},
      {"three worktrees", {.worktrees = 3}, Section::worktrees, "3", false},
      {"sessions before the first refresh", {.liveSessions = 2}, Section::sessions, "", false},
      {"two sessions", {.hasScannedSessions = true, .liveSessions = 2}, Section::sessions, "2", false},
      {"active projects", {.activeProjects = 2}, Section::projects, "2", false},
      {"overview never counts",
       {.activeProjects = 2, .hasScannedPorts = true, .devServers = 1},
       Section::overview,
       "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NavRowText row = rowOf(c.facts, c.section);
    EXPECT_EQ(row.meta, c.meta);
    EXPECT_EQ(row.metaNeedsYou, c.needsYou);
    // The spoken name carries the number too, such as "Ports, 2". Without a number the title
    // stands alone, with no trailing comma.
    EXPECT_EQ(row.accessibleName, c.meta.empty() ? row.title : row.title + ", " + c.meta);
  }
}

// The rows above take their facts from the model: a check's warnings or
// errors mark the Config row, its notes alone don't.
TEST(SidebarTests, TheConfigRowAsksForAttentionWhenTheCheckFoundAWarningOrAnError) {
  struct Case {
    std::string name;
    std::vector<Severity> severities;
    bool needsYou;
  };
  const Case cases[] = {
      {"notes only", {Severity::info, Severity::info}, false},
      {"a warning among notes", {Severity::info, Severity::warning}, true},
      {"an error", {Severity::error}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    DoctorReport report;
    // One finding for each severity in the case, so the length of that list is also the count
    // expected below.
    for (Severity severity : c.severities) report.findings.push_back(Finding{.ruleID = "r", .severity = severity});
    harness.services().settings.check = [report](const auto&) {
      return report;
    };
    // Read before the check runs: the count is missing, not 0, which is how the row tells "not
    // checked" from "nothing found".
    EXPECT_FALSE(SidebarFacts::of(harness.model()).findings) << "no report yet";
    harness.model().runCheck();
    ASSERT_TRUE(harness.settle());
    const SidebarFacts facts = SidebarFacts::of(harness.model());
    // Notes are counted as well. Two of them show "2" on the row and still leave it unmarked.
    EXPECT_EQ(facts.findings, static_cast<int>(c.severities.size()));
    EXPECT_EQ(facts.findingsNeedYou, c.needsYou);
    EXPECT_EQ(rowOf(facts, Section::config).metaNeedsYou, c.needsYou);
  }
}

TEST(SidebarTests, RowsComeInSectionOrderAndNoSelectionSelectsOverview) {
  const std::vector<NavRowText> rows = navRows({});
  std::vector<std::string> titles;
  for (const NavRowText& row : rows) titles.push_back(row.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Overview", "Projects", "Sessions", "Ports", "Disk", "Worktrees",
                                              "Config", "Settings"}));
  EXPECT_TRUE(rows.front().selected);
  // Counts the selected rows, because checking the first row alone would miss a second one
  // selected with it.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.selected; }), 1);
  // An explicit selection replaces the default one, so Overview must lose its mark.
  EXPECT_TRUE(rowOf({.selection = Section::disk}, Section::disk).selected);
  EXPECT_FALSE(rowOf({.selection = Section::disk}, Section::overview).selected);
}

TEST(SidebarTests, StatusCardCountsTheReportsProjects) {
  DoctorReport one;
  one.projects = {"/w/a"};
  one.installedTools = {"codex", "claude-code", "cursor"};
  DoctorReport none;
  DoctorReport three;
  three.projects = {"/w/a", "/w/b", "/w/c"};
  // No report yet has a text of its own and lists no tools, while a report without projects says
  // 0. Tools keep the report's order: "codex" stays ahead of "claude-code".
  EXPECT_EQ(sidebarStatus(std::nullopt), (SidebarStatus{"Checking your projects", {}}));
  EXPECT_EQ(sidebarStatus(one), (SidebarStatus{"Watching 1 project", {"codex", "claude-code", "cursor"}}));
  EXPECT_EQ(sidebarStatus(none).text, "Watching 0 projects");
  EXPECT_EQ(sidebarStatus(three).text, "Watching 3 projects");
}

// The version is shown as the build gives it: "2.4" isn't padded to three parts, although the
// default has three.
TEST(SidebarTests, VersionTextFallsBackToTheDefaults) {
  FakeBuildInfo build;
  EXPECT_EQ(appVersionText(build), "0.1.0 (1)");
  build.keys = {{"CFBundleShortVersionString", "2.4"}, {"CFBundleVersion", "57"}};
  EXPECT_EQ(appVersionText(build), "2.4 (57)");
}

}  // namespace
}  // namespace lanternwick
