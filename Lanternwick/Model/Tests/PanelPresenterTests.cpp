/*
 * Checks what a compact status panel says about servers, disk space, config findings and agents,
 * by calling plain functions and comparing the values they return. Builders make a server, a
 * finding, a report or a session with just the fields the panel reads, and most tests then walk a
 * table of named cases. The time, the home folder, the counts and the flags are passed in as
 * arguments, so each case states everything its result depends on. The tests share only constants
 * and builders and need no order among themselves.
 */
#include "Lanternwick/Model/Panel/PanelPresenter.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

const std::string ellipsis = "\u2026";

// Two ports by default, so a test can tell text that shows the first port from text that lists
// them all.
DevServer server(std::int32_t pid, DevServer::Status status, std::vector<std::int64_t> ports = {3000, 3001}) {
  DevServer made;
  made.process.pid = pid;
  // A fixed start time. The test of the stray line gets its age by adding seconds to it, not by
  // reading a clock.
  made.process.startTime = Date{std::chrono::seconds(1'700'000'000)};
  made.ports = std::move(ports);
  made.command = "npm run dev";
  made.status = status;
  made.project = ProjectRef{"/tmp/shop", "shop", std::nullopt};
  made.isDevServer = true;
  return made;
}

// The default path lies under /home/u, so that tests can see the home folder shortened, and the
// line is always 12, so locations end in ":12".
Finding finding(std::string ruleID, Severity severity, std::string path = "/home/u/app/.mcp.json") {
  Finding made;
  made.ruleID = std::move(ruleID);
  made.severity = severity;
  // Reads the rule from made, because the parameter was moved from above.
  made.title = "Title of " + made.ruleID;
  made.path = std::move(path);
  made.line = 12;
  return made;
}

DoctorReport report(std::vector<Finding> findings) {
  DoctorReport made;
  made.findings = std::move(findings);
  return made;
}

// The wording follows the number of kinds of trouble, not attentionCount. All waiting agents
// together make one kind.
TEST(PanelPresenterTests, HeadlineCountsKindsOfIssueAndWaitingAgentsAsOne) {
  struct Case {
    std::string name;
    HeadlineInputs inputs;
    std::string text;
    PanelTone tone;
  };
  // Three waiting agents and something left behind have an attentionCount of 4 but read "Two
  // things". A kind on its own may have its own sentence: waiting agents and low space do, while
  // servers left behind read "One thing needs a look". Only the case with nothing to report is
  // green.
  const std::vector<Case> cases = {
      {"nothing", {}, "All clear", PanelTone::green},
      {"one waiting", {.waitingAgents = 1, .attentionCount = 1}, "An agent is waiting on you", PanelTone::accent},
      {"three waiting", {.waitingAgents = 3, .attentionCount = 3}, "3 agents are waiting on you", PanelTone::accent},
      {"three waiting and left behind",
       {.waitingAgents = 3, .attentionCount = 4, .hasLeftBehind = true},
       "Two things need a look",
       PanelTone::accent},
      {"only low", {.attentionCount = 1, .isLowOnSpace = true}, "Running low on disk space", PanelTone::accent},
      {"only left behind", {.attentionCount = 2, .hasLeftBehind = true}, "One thing needs a look", PanelTone::accent},
      {"errors and low",
       {.attentionCount = 3, .hasErrors = true, .isLowOnSpace = true},
       "Two things need a look",
       PanelTone::accent},
      {"three issues",
       {.attentionCount = 5, .hasErrors = true, .hasLeftBehind = true, .isLowOnSpace = true},
       "Three things need a look",
       PanelTone::accent},
      {"all four",
       {.waitingAgents = 2, .attentionCount = 9, .hasErrors = true, .hasLeftBehind = true, .isLowOnSpace = true},
       "Four things need a look",
       PanelTone::accent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panelHeadline(c.inputs), (PanelHeadline{c.text, c.tone}));
  }
}

TEST(PanelPresenterTests, LowSpaceNeedsAReadingAWarningAndLessThanItsDecimalGigabytes) {
  struct Case {
    std::string name;
    std::optional<std::int64_t> free;
    std::int64_t warningGB;
    bool low;
  };
  // A warning of 10 means 10,000,000,000 bytes, and free space must be strictly below it: the
  // exact amount isn't low, one byte less is. Zero or a negative number turns the warning off, and
  // so does a missing reading. With INT64_MAX gigabytes, a plain multiplication into bytes would
  // overflow, yet the answer must still be true.
  const std::vector<Case> cases = {
      {"no reading", std::nullopt, 10, false},   {"warning off", 1, 0, false},
      {"negative warning", 1, -5, false},        {"exactly the warning", 10'000'000'000, 10, false},
      {"a byte under", 9'999'999'999, 10, true}, {"huge warning stays in range", 1, INT64_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isLowOnSpace(c.free, c.warningGB), c.low);
  }
}

TEST(PanelPresenterTests, TilesWaitForTheirScansThenCount) {
  // The defaults let each case name only the fields it cares about. Designated initializers must
  // follow the order of declaration, so moving a field here means reordering the cases too.
  struct Case {
    std::string name;
    std::vector<DevServer> servers;
    int leftBehind = 0;
    bool scannedPorts = false;
    bool diskReport = false;
    std::int64_t reclaimable = 0;
    std::optional<std::int64_t> free;
    std::int64_t warningGB = 0;
    std::optional<DoctorReport> report;
    std::vector<PanelTile> tiles;
  };
  const auto neutral = PanelTone::neutral;
  // Each tile waits for its own scan, so one can show an ellipsis beside another with a number.
  // Low space needs no disk report: 3.1 GB free against a warning of 10 replaces "Measuring" while
  // the value is still an ellipsis. The config value counts all findings, but only errors turn it
  // red, so a warning and a note give "2" with "No errors". "No issues" is kept for no findings or
  // no report.
  const std::vector<Case> cases = {
      {.name = "before the scans",
       .tiles = {{Section::ports, "Servers", ellipsis, "All accounted for", neutral},
                 {Section::disk, "Disk", ellipsis, "Measuring", neutral},
                 {Section::config, "Config", ellipsis, "No issues", neutral}}},
      {.name = "low before the disk scan, warnings only, nothing reclaimable",
       .servers = {server(1, DevServer::Status::running), server(2, DevServer::Status::orphaned)},
       .leftBehind = 1,
       .scannedPorts = true,
       .free = 3'100'000'000,
       .warningGB = 10,
       .report = report({finding("a", Severity::warning), finding("b", Severity::info)}),
       .tiles = {{Section::ports, "Servers", "2", "1 left behind", PanelTone::accent},
                 {Section::disk, "Disk", ellipsis, "Only 3.1 GB free", PanelTone::accent},
                 {Section::config, "Config", "2", "No errors", neutral}}},
      {.name = "one error, nothing to reclaim",
       .scannedPorts = true,
       .diskReport = true,
       .report = report({finding("a", Severity::warning), finding("b", Severity::error)}),
       .tiles = {{Section::ports, "Servers", "0", "All accounted for", neutral},
                 {Section::disk, "Disk", "0", "MB to reclaim", neutral},
                 {Section::config, "Config", "2", "1 error", PanelTone::red}}},
      {.name = "three errors, some to reclaim",
       .diskReport = true,
       .reclaimable = 12'300'000'000,
       .free = 50'000'000'000,
       .warningGB = 10,
       .report = report({finding("a", Severity::error), finding("b", Severity::error), finding("c", Severity::error)}),
       .tiles = {{Section::ports, "Servers", ellipsis, "All accounted for", neutral},
                 {Section::disk, "Disk", "12.3", "GB to reclaim", neutral},
                 {Section::config, "Config", "3", "3 errors", PanelTone::red}}},
      {.name = "an empty report",
       .report = report({}),
       .tiles = {{Section::ports, "Servers", ellipsis, "All accounted for", neutral},
                 {Section::disk, "Disk", ellipsis, "Measuring", neutral},
                 {Section::config, "Config", "0", "No issues", neutral}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tiles = panelTiles({.devServers = c.servers,
                                   .leftBehindCount = c.leftBehind,
                                   .hasScannedPorts = c.scannedPorts,
                                   .hasDiskReport = c.diskReport,
                                   .reclaimableBytes = c.reclaimable,
                                   .freeSpace = c.free,
                                   .lowSpaceWarningGB = c.warningGB,
                                   .report = c.report});
    // Compares the whole list, so the number of tiles and their order (servers, disk, config) are
    // fixed as well.
    EXPECT_EQ(tiles, c.tiles);
  }
}

TEST(PanelPresenterTests, ShowAllOnlyPastFourLinesAndOnlyLeftBehindServersAreListed) {
  // Four lines fit without the text. From five on it appears, and it gives the full count, not the
  // number hidden.
  EXPECT_EQ(showAllText(0), std::nullopt);
  EXPECT_EQ(showAllText(4), std::nullopt);
  EXPECT_EQ(showAllText(5), "Show all 5" + ellipsis);
  // Detached and orphaned servers are kept in their given order. Running and protected ones are
  // dropped, which leaves pids 2 and 4.
  const auto listed =
      leftBehindServers({server(1, DevServer::Status::running), server(2, DevServer::Status::detached),
                         server(3, DevServer::Status::protected_), server(4, DevServer::Status::orphaned)});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].process.pid, 2);
  EXPECT_EQ(listed[1].process.pid, 4);
}

TEST(PanelPresenterTests, StrayLineShowsTheFirstPortAndItsControl) {
  struct Case {
    std::string name;
    DevServer server;
    bool stopping = false;
    std::string firstLine;
    std::string detail;
    StrayLineLook::Control control;
  };
  // The empty port list replaces the default of two, and the project is cleared too. The line then
  // keeps its colon with no number after it, and the detail says "No project".
  DevServer noPort = server(2, DevServer::Status::orphaned, {});
  noPort.command = "vite";
  noPort.project.reset();
  // A stop under way decides the control first, so even a protected server shows progress.
  // Otherwise a protected server has no control, and one left behind gets the stop button.
  const std::vector<Case> cases = {
      {"two ports", server(1, DevServer::Status::orphaned), false, ":3000 npm run dev", "shop \u00B7 1m",
       StrayLineLook::Control::stopButton},
      {"no port, no project", noPort, false, ": vite", "No project \u00B7 1m", StrayLineLook::Control::stopButton},
      {"stopping", server(3, DevServer::Status::detached), true, ":3000 npm run dev", "shop \u00B7 1m",
       StrayLineLook::Control::progress},
      {"protected", server(4, DevServer::Status::protected_), false, ":3000 npm run dev", "shop \u00B7 1m",
       StrayLineLook::Control::none},
      {"protected while stopping", server(5, DevServer::Status::protected_), true, ":3000 npm run dev",
       "shop \u00B7 1m", StrayLineLook::Control::progress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unordered_set<ProcessIdentity> stopping;
    // Servers being stopped are looked up by process identity, so it has to be made from the same
    // process the line is built from.
    if (c.stopping) stopping.insert(ProcessIdentity::of(c.server.process));
    // 61 seconds after the start shows as "1m": the age is cut to whole minutes.
    const StrayLineLook look =
        presentStrayLine(c.server, stopping, c.server.process.startTime + std::chrono::seconds(61));
    EXPECT_EQ(look.firstLine, c.firstLine);
    EXPECT_EQ(look.detail, c.detail);
    EXPECT_EQ(look.control, c.control);
    EXPECT_FALSE(look.spokenDescription.empty());
  }
  // The spoken text names both ports, unlike the visible line. Only its first 17 characters are
  // compared, the exact length of the expected words, so the rest may change without breaking this
  // check.
  EXPECT_EQ(presentStrayLine(server(1, DevServer::Status::orphaned), {}, Date{}).spokenDescription.substr(0, 17),
            "Ports 3000, 3001,");
}

// The folder can be missing, which the row has to put into words, and CPU use is left unset unless
// a test orders by it.
LiveSession session(std::int32_t pid, LiveSession::Activity activity, std::optional<std::string> cwd,
                    std::optional<double> cpu = std::nullopt) {
  LiveSession made;
  made.process.pid = pid;
  made.process.cwd = std::move(cwd);
  made.toolID = "claude-code";
  made.activity = activity;
  made.cpuPercent = cpu;
  return made;
}

TEST(PanelPresenterTests, AgentsShowFiveRowsWaitingFirst) {
  using A = LiveSession::Activity;
  // Seven sessions go in and five rows come out. Waiting ones lead in their given order (3, 7),
  // then working ones by CPU use (4 at 50, 2 at 1), which leaves a single place for the first idle
  // one. The slash at the end of "/w/asks-too/" must not empty the folder name.
  const auto rows = agentRows({session(1, A::idle, "/w/idle"), session(2, A::working, "/w/slow", 1.0),
                               session(3, A::waiting, "/w/asks"), session(4, A::working, "/w/busy", 50.0),
                               session(5, A::idle, std::nullopt), session(6, A::idle, "/w/later"),
                               session(7, A::waiting, "/w/asks-too/")});
  std::vector<std::string> folders;
  for (const auto& row : rows) folders.push_back(row.folder);
  EXPECT_EQ(folders, (std::vector<std::string>{"asks", "asks-too", "busy", "slow", "idle"}));
  // Rows 0, 2 and 4 are the first of each activity in that order, so these checks cover the text
  // and motion of all three.
  EXPECT_EQ(rows[0].pillText, "Waiting");
  EXPECT_EQ(rows[0].motion, AgentRowLook::Motion::ping);
  EXPECT_EQ(rows[0].tone, PanelTone::accent);
  EXPECT_EQ(rows[2].pillText, "Working");
  EXPECT_EQ(rows[2].motion, AgentRowLook::Motion::levels);
  EXPECT_EQ(rows[2].tone, PanelTone::green);
  EXPECT_EQ(rows[4].pillText, "Idle");
  EXPECT_EQ(rows[4].motion, AgentRowLook::Motion::still);

  // Session 5 was cut from the five rows above, so the missing folder is checked with a list of
  // its own.
  const auto unknown = agentRows({session(5, A::idle, std::nullopt)});
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].folder, "Unknown folder");
  EXPECT_TRUE(agentRows({}).empty());
}

TEST(PanelPresenterTests, FirstErrorAndWhereItLeads) {
  EXPECT_EQ(firstError(std::nullopt, "/home/u"), std::nullopt);
  EXPECT_EQ(firstError(report({finding("w", Severity::warning)}), "/home/u"), std::nullopt);
  // The warning ahead of the errors is skipped, and the first error in the report's order is
  // taken.
  const auto found = firstError(
      report({finding("w", Severity::warning), finding("e1", Severity::error), finding("e2", Severity::error)}),
      "/home/u");
  ASSERT_TRUE(found);
  // The location shortens the home folder to "~" and adds the line. The next check has a path
  // outside the home folder, which stays in full.
  EXPECT_EQ(*found, (ErrorRowLook{"e1", "Title of e1", "~/app/.mcp.json:12"}));
  EXPECT_EQ(firstError(report({finding("e", Severity::error, "/etc/x.json")}), "/home/u")->location, "/etc/x.json:12");

  struct Case {
    std::string name;
    std::optional<DoctorReport> report;
    std::optional<Section> selection;
    FindingTarget target;
  };
  // The report may have changed since the row was shown. If the rule is still there, the target is
  // that rule in the config section. If it's gone, or there is no report, nothing is focused and
  // the current section stays. With no section selected either, config is the fallback.
  const std::vector<Case> cases = {
      {"rule still there", report({finding("e1", Severity::error)}), Section::disk, {"e1", Section::config}},
      {"rule gone", report({finding("other", Severity::error)}), Section::disk, {std::nullopt, Section::disk}},
      {"rule gone, nothing selected", report({}), std::nullopt, {std::nullopt, Section::config}},
      {"no report", std::nullopt, Section::ports, {std::nullopt, Section::ports}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findingTarget(c.report, "e1", c.selection), c.target);
  }
}

}  // namespace
}  // namespace lanternwick
