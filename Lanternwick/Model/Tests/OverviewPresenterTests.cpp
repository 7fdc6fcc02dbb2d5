// The overview's presenters: the orders its cards list servers and disk
// items in, what each card says, the greeting, the headline, the check line,
// the agent strip and the folder suggestions.

#include "Lanternwick/Model/Overview/OverviewCards.hpp"
#include "Lanternwick/Model/Overview/OverviewPage.hpp"

#include <QLocale>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// One character, not three full stops. It serves both as a card's whole value before its data is
// in and as the end of a sentence such as "Checking".
const std::string ellipsis = "\u2026";

// The port and the command are worked out from the pid, so a row can be traced back to its server:
// pid 4 gives port 3004 and the command "node 4". An empty project name leaves the project unset.
DevServer server(std::int32_t pid, DevServer::Status status, std::string project = {}) {
  DevServer made;
  made.process.pid = pid;
  made.ports = {3000 + pid};
  made.command = "node " + std::to_string(pid);
  made.status = status;
  made.isDevServer = true;
  if (!project.empty()) made.project = ProjectRef{"/p/" + project, project, std::nullopt};
  return made;
}

// Reduces servers to their pids, so a case can state an order as a short list and a failure prints
// numbers.
std::vector<std::int32_t> pids(const std::vector<DevServer>& servers) {
  std::vector<std::int32_t> found;
  for (const auto& each : servers) found.push_back(each.process.pid);
  return found;
}

// Makes an item that can be removed unless a blocked reason is given. Each item falls under
// buildOutput, which the disk card's rows are checked against.
DiskItem item(std::string id, std::int64_t bytes, std::optional<std::string> blocked = std::nullopt) {
  DiskItem made;
  made.id = std::move(id);
  // Reads made.id and not the parameter, which was moved from on the line before. Swapping the two
  // to use the parameter would lose the text.
  made.title = made.id;
  made.bytes = bytes;
  made.blockedReason = std::move(blocked);
  made.category = DiskCategory::buildOutput;
  return made;
}

DiskReport scanned(std::vector<DiskItem> items) {
  DiskReport made;
  made.items = std::move(items);
  return made;
}

std::vector<std::string> ids(const std::vector<DiskItem>& items) {
  std::vector<std::string> found;
  for (const auto& each : items) found.push_back(each.id);
  return found;
}

// Findings share one path, so tests tell them apart by rule, severity and title alone.
Finding finding(std::string rule, Severity severity, std::string title = "A title") {
  Finding made;
  made.ruleID = std::move(rule);
  made.severity = severity;
  made.title = std::move(title);
  made.path = "/p/settings.json";
  return made;
}

// The numbers of files and projects are set apart from the findings. A card that says "across 12
// files" must therefore take its count from the report's file list, not from the paths of the
// findings.
DoctorReport report(std::vector<Finding> findings, std::size_t files, std::size_t projects = 1) {
  DoctorReport made;
  made.findings = std::move(findings);
  for (std::size_t index = 0; index < files; ++index) made.files.push_back({.path = "/p/f" + std::to_string(index)});
  for (std::size_t index = 0; index < projects; ++index) made.projects.push_back("/p/" + std::to_string(index));
  return made;
}

// The copies share one rule, which shows whether a text counts findings or rules: two errors of
// one rule must read as 2.
std::vector<Finding> repeated(const std::string& rule, Severity severity, int count) {
  return std::vector<Finding>(static_cast<std::size_t>(count), finding(rule, severity));
}

// Builds a time in UTC on a fixed day. Tests that turn it into a local hour depend on the run's
// zone being UTC.
Date at(int hour, int minute) {
  return std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(hour) + std::chrono::minutes(minute);
}

// Orphaned and detached both count as left behind and move ahead of the rest, while each of the
// two groups keeps its scan order.
TEST(OverviewPresenterTests, ServersLeftBehindComeFirstInScanOrder) {
  struct Case {
    const char* name;
    std::vector<DevServer> servers;
    std::vector<std::int32_t> expected;
  };
  // In the first case 2 is detached and 3 is orphaned, so both move to the front in the order they
  // were scanned, followed by 1 and 4. In the second, the protected server isn't left behind and
  // stays between the two running ones.
  const std::vector<Case> cases = {
      {"left behind first",
       {server(1, DevServer::Status::running), server(2, DevServer::Status::detached),
        server(3, DevServer::Status::orphaned), server(4, DevServer::Status::running)},
       {2, 3, 1, 4}},
      {"none left behind keeps scan order",
       {server(4, DevServer::Status::running), server(1, DevServer::Status::protected_),
        server(3, DevServer::Status::running)},
       {4, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pids(overviewServers(c.servers)), c.expected);
  }
  // An orphaned server doesn't precede a detached one. The two rank equally, which is what leaves
  // their order to the scan.
  EXPECT_FALSE(serverPrecedes(server(1, DevServer::Status::orphaned), server(2, DevServer::Status::detached)));
}

TEST(OverviewPresenterTests, DiskItemsLargerFirstWithoutBlockedOnes) {
  // A decimal gigabyte, as the cards show sizes. It's 64 bits wide because products such as 90
  // times this don't fit in 32.
  constexpr std::int64_t gigabyte = 1'000'000'000;
  struct Case {
    const char* name;
    std::optional<DiskReport> report;
    std::vector<std::string> expected;
  };
  // With sizes 5, 9 and 5, b comes first, then a and c tie and keep the report's order. The
  // blocked item of 90 GB would lead the list if size alone decided, and it has to be left out. A
  // missing report gives an empty list, the same as a report with no items would.
  const std::vector<Case> cases = {
      {"larger first, equal sizes in report order",
       scanned({item("a", 5 * gigabyte), item("b", 9 * gigabyte), item("c", 5 * gigabyte)}),
       {"b", "a", "c"}},
      {"a blocked item is never listed",
       scanned({item("a", 1 * gigabyte), item("huge", 90 * gigabyte, "In use."), item("c", 2 * gigabyte)}),
       {"c", "a"}},
      {"no report", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(overviewDiskItems(c.report)), c.expected);
  }
}

TEST(OverviewPresenterTests, ServersCardSaysWhatRunsAndWhatWasLeftBehind) {
  using S = DevServer::Status;
  // The count of servers left behind and the scanned flag are inputs of their own. The flag is
  // what separates "not known yet" from "none": with an empty list, false gives an ellipsis and
  // true gives "0".
  struct Case {
    const char* name;
    std::vector<DevServer> servers;
    int leftBehind;
    bool scanned;
    std::string value, detail;
    CardTone tone;
  };
  // The value counts the servers in the list, while the sentence and the tone follow the count
  // left behind. With one of two left behind the card says 2 but "1 was left behind after its
  // session ended", and the tone turns from green to accent. At two the verb and the pronoun
  // become plural.
  const std::vector<Case> cases = {
      {"before the first refresh", {}, 0, false, ellipsis, "Looking for dev servers" + ellipsis, CardTone::green},
      {"nothing running", {}, 0, true, "0", "Nothing running right now.", CardTone::green},
      {"none left behind",
       {server(1, S::running)},
       0,
       true,
       "1",
       "All of them belong to a running agent or terminal.",
       CardTone::green},
      {"one left behind",
       {server(1, S::orphaned), server(2, S::running)},
       1,
       true,
       "2",
       "1 was left behind after its session ended.",
       CardTone::accent},
      {"two left behind",
       {server(1, S::orphaned), server(2, S::detached)},
       2,
       true,
       "2",
       "2 were left behind after their sessions ended.",
       CardTone::accent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SummaryCardLook look = serversCard(c.servers, c.leftBehind, c.scanned);
    EXPECT_EQ(look.value, c.value);
    // A count of servers has no unit, unlike the disk card, which splits its size into a figure
    // and a unit.
    EXPECT_EQ(look.unit, "");
    EXPECT_EQ(look.detail, c.detail);
    EXPECT_EQ(look.tone, c.tone);
    EXPECT_EQ(look.link, "Open Ports");
    EXPECT_EQ(look.section, Section::ports);
  }
}

TEST(OverviewPresenterTests, ServersCardRowsPutTheLeftBehindFirst) {
  using S = DevServer::Status;
  // The two servers left behind are last in the scan. A card that took the first three as they
  // come would show shop, atlas and notes and miss them both.
  std::vector<DevServer> servers = {server(1, S::running, "shop"), server(2, S::running, "atlas"),
                                    server(3, S::running, "notes"), server(4, S::orphaned, "old"),
                                    server(5, S::detached)};
  // The server with pid 5 now has neither a project nor a port, so its row has to fall back to the
  // command and show no value.
  servers[4].ports.clear();
  const SummaryCardLook look = serversCard(servers, 2, true);
  // The value counts all five servers, although only three rows are listed.
  EXPECT_EQ(look.value, "5");
  EXPECT_EQ(look.tone, CardTone::accent);
  // ASSERT ends the test here if the count is off, before the lines below index into the rows.
  ASSERT_EQ(look.rows.size(), 3u);
  EXPECT_EQ(look.rows[0].title, "old");
  EXPECT_EQ(look.rows[0].value, ":3004");
  EXPECT_EQ(look.rows[0].mark, SummaryRowLook::Mark::leftBehindDot);
  EXPECT_EQ(look.rows[1].title, "node 5") << "no project: the command";
  EXPECT_EQ(look.rows[1].value, "") << "no port: no value";
  // The one place left goes to the first running server in scan order.
  EXPECT_EQ(look.rows[2].title, "shop");
  EXPECT_EQ(look.rows[2].mark, SummaryRowLook::Mark::liveDot);
  for (const auto& row : look.rows) {
    EXPECT_EQ(row.section, Section::ports);
    // These rows lead to the section as a whole. Focus is for config rows, which name the rule to
    // open.
    EXPECT_FALSE(row.focus);
  }
}

TEST(OverviewPresenterTests, DiskCardSaysWhatCanGo) {
  constexpr std::int64_t gigabyte = 1'000'000'000;
  // The two sizes add up to the 7 GB that the cases below pass as reclaimable.
  const DiskReport some = scanned({item("a", 5 * gigabyte), item("b", 2 * gigabyte)});
  struct Case {
    const char* name;
    std::optional<DiskReport> report;
    std::int64_t reclaimable, safe;
    std::string value, unit, detail;
    bool meter;
  };
  // The sentence depends on how the safe amount compares with the reclaimable one. Equal amounts
  // mean all of it is safe, zero means everything needs a look, and 3.2 GB of 7 GB names the safe
  // part. The meter appears only once there is something to reclaim, and zero reads as "0" with
  // the unit "MB".
  const std::vector<Case> cases = {
      {"no report", std::nullopt, 0, 0, ellipsis, "", "Measuring agent leftovers" + ellipsis, false},
      {"nothing to reclaim", DiskReport{}, 0, 0, "0", "MB", "Nothing to clean up.", false},
      {"all of it safe", some, 7 * gigabyte, 7 * gigabyte, "7", "GB", "All of it is safe to remove.", true},
      {"none of it safe", some, 7 * gigabyte, 0, "7", "GB", "Worth a look before removing.", true},
      {"some of it safe", some, 7 * gigabyte, 3'200'000'000, "7", "GB",
       "3.2 GB is safe to remove now. The rest is worth a look.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both amounts are passed in beside the report, so a caller has to keep them in step with its
    // items.
    const SummaryCardLook look = diskCard(c.report, c.reclaimable, c.safe);
    EXPECT_EQ(look.value, c.value);
    EXPECT_EQ(look.unit, c.unit);
    EXPECT_EQ(look.detail, c.detail);
    EXPECT_EQ(look.showsMeter, c.meter);
    EXPECT_EQ(look.tone, CardTone::blue);
    EXPECT_EQ(look.link, "Review in Disk");
  }
}

TEST(OverviewPresenterTests, DiskCardRowsNeverShowBlockedItems) {
  constexpr std::int64_t gigabyte = 1'000'000'000;
  // Sorted by size without the blocked item, the list is large, mid, small, tiny. Three rows fit,
  // so tiny with its single byte drops off, and the 80 GB item doesn't appear even though it's the
  // largest.
  const DiskReport withBlocked =
      scanned({item("small", 1 * gigabyte), item("blocked", 80 * gigabyte, "An agent works in it."),
               item("large", 12 * gigabyte), item("mid", 3 * gigabyte), item("tiny", 1)});
  const SummaryCardLook look = diskCard(withBlocked, 16 * gigabyte, 0);
  ASSERT_EQ(look.rows.size(), 3u);
  EXPECT_EQ(look.rows[0].id, "large");
  EXPECT_EQ(look.rows[0].value, "12 GB");
  EXPECT_EQ(look.rows[0].mark, SummaryRowLook::Mark::category);
  EXPECT_EQ(look.rows[0].category, DiskCategory::buildOutput);
  EXPECT_EQ(look.rows[1].id, "mid");
  EXPECT_EQ(look.rows[2].id, "small");
  for (const auto& row : look.rows) EXPECT_EQ(row.section, Section::disk);
}

// The tone follows the worst severity found: red for any error, accent for warnings or notes
// alone, and green with no findings or no report. The value adds up all severities, notes
// included.
TEST(OverviewPresenterTests, ConfigCardCountsFindingsBySeverity) {
  using V = Severity;
  struct Case {
    const char* name;
    std::optional<DoctorReport> report;
    CardTone tone;
    std::string value, detail, link;
  };
  // Two rules with several findings each. The card must say 5, the number of findings, and not 2,
  // the number of rules.
  std::vector<Finding> twoErrorsThreeWarnings = repeated("e", V::error, 2);
  for (const auto& each : repeated("w", V::warning, 3)) twoErrorsThreeWarnings.push_back(each);
  // Kinds with no findings are left out of the sentence, the others run from errors to notes, and
  // each noun follows its own count, the files included. A comma stands before "and" even between
  // two kinds, as in "2 errors, and 3 warnings".
  const std::vector<Case> cases = {
      {"no report", std::nullopt, CardTone::green, ellipsis, "Checking your agent configs" + ellipsis, "Open Config"},
      {"no findings", report({}, 12), CardTone::green, "0", "Everything parses and points where it should.",
       "Open Config"},
      {"only notes", report(repeated("n", V::info, 3), 12), CardTone::accent, "3", "3 notes across 12 files.",
       "See all issues"},
      {"two errors and three warnings", report(twoErrorsThreeWarnings, 12), CardTone::red, "5",
       "2 errors, and 3 warnings across 12 files.", "See all issues"},
      {"three kinds",
       report({finding("e", V::error), finding("w", V::warning), finding("w", V::warning), finding("n", V::info)}, 4),
       CardTone::red, "4", "1 error, 2 warnings, and 1 note across 4 files.", "See all issues"},
      {"one file", report({finding("w", V::warning)}, 1), CardTone::accent, "1", "1 warning across 1 file.",
       "See all issues"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No leads are passed, as this test looks only at the totals. The rows made from leads have a
    // test of their own.
    const SummaryCardLook look = configCard(c.report, {});
    EXPECT_EQ(look.tone, c.tone);
    EXPECT_EQ(look.value, c.value);
    EXPECT_EQ(look.detail, c.detail);
    EXPECT_EQ(look.link, c.link);
    EXPECT_EQ(look.section, Section::config);
  }
}

TEST(OverviewPresenterTests, ConfigCardRowsFocusTheirGroup) {
  // Each lead stands for one group of findings with the same rule. The fourth is there to be cut,
  // since the card shows three rows.
  const std::vector<Finding> leads = {finding("hook", Severity::error, "Hook command not found"),
                                      finding("deny", Severity::warning, "Deny rule too narrow"),
                                      finding("old", Severity::info, "Old key"),
                                      finding("more", Severity::info, "Another")};
  const SummaryCardLook look = configCard(report(leads, 3), leads);
  ASSERT_EQ(look.rows.size(), 3u);
  // Info severity is shown to the reader as "note".
  const std::vector<std::pair<std::string, SummaryRowLook::Mark>> expected = {
      {"error", SummaryRowLook::Mark::error},
      {"warning", SummaryRowLook::Mark::warning},
      {"note", SummaryRowLook::Mark::note}};
  for (std::size_t index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(look.rows[index].title, leads[index].title);
    EXPECT_EQ(look.rows[index].value, expected[index].first);
    EXPECT_EQ(look.rows[index].mark, expected[index].second);
    // The focus carries the lead's rule, so that opening the row can go to that group.
    EXPECT_EQ(look.rows[index].focus, leads[index].ruleID);
    EXPECT_EQ(look.rows[index].section, Section::config);
  }
  // Leads are passed here on purpose: without a report they must not produce rows.
  EXPECT_TRUE(configCard(std::nullopt, leads).rows.empty()) << "no rows without a report";
}

TEST(OverviewPresenterTests, GreetingFollowsTheLocalHour) {
  struct Case {
    int hour, minute;
    const char* expected;
  };
  // The cases stand on both sides of each change: morning starts at 5:00, afternoon at 12:00 and
  // evening at 18:00. Evening lasts past midnight until 4:59, so 0:00 belongs to it.
  const Case cases[] = {{4, 59, "Good evening"},   {5, 0, "Good morning"},     {11, 59, "Good morning"},
                        {12, 0, "Good afternoon"}, {17, 59, "Good afternoon"}, {18, 0, "Good evening"},
                        {0, 0, "Good evening"}};
  // The test run's zone is UTC, so the injected time's hour is the local one.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    EXPECT_EQ(greeting(at(c.hour, c.minute)), c.expected);
  }
}

TEST(OverviewPresenterTests, SubtitleSaysWhenTheCheckEnded) {
  EXPECT_EQ(checkedSubtitle(std::nullopt), "Checking" + ellipsis);
  DoctorReport done = report({}, 1);
  done.finishedAt = at(15, 41);
  // The locale is passed in, so the 24-hour form doesn't depend on the settings of the machine
  // that runs the test.
  EXPECT_EQ(checkedSubtitle(done, QLocale(QLocale::English, QLocale::UnitedKingdom)), "Checked at 15:41");
}

// The title counts kinds of trouble and the message counts the items. Three servers are one thing
// to look at, while one error and one server are two.
TEST(OverviewPresenterTests, HeadlineNamesWhatNeedsALook) {
  using V = Severity;
  struct Case {
    const char* name;
    std::optional<DoctorReport> report;
    int leftBehind;
    std::string title, message;
    // An empty optional means the headline offers no such action, as opposed to an action with an
    // empty text.
    std::optional<std::string> stop, errors;
  };
  // A missing report reads as all clear, because only known errors and servers left behind count.
  // Warnings and notes don't change the headline either. Server actions don't wait for a report:
  // the case with three servers has none and still offers to stop them.
  const std::vector<Case> cases = {
      {"nothing yet", std::nullopt, 0, "All clear", "No servers left behind and no config errors.", {}, {}},
      {"warnings and notes only",
       report({finding("w", V::warning), finding("n", V::info)}, 2),
       0,
       "All clear",
       "No servers left behind and no config errors.",
       {},
       {}},
      {"an error and a server", report({finding("e", V::error)}, 2), 1, "Two things need a look",
       "1 config error, and 1 server was left running after its session ended.", "Stop the server", "See the error"},
      {"three servers and no report",
       std::nullopt,
       3,
       "One thing needs a look",
       "3 servers were left running after their sessions ended.",
       "Stop 3 servers",
       {}},
      {"two errors of one rule",
       report(repeated("e", V::error, 2), 2),
       0,
       "One thing needs a look",
       "2 config errors.",
       {},
       "See the errors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Finding> leads;
    // One lead is enough here, because no case has errors under more than one rule and any error
    // comes first in its report.
    if (c.report && !c.report->findings.empty()) leads.push_back(c.report->findings.front());
    const HeadlineLook look = headline(c.report, c.leftBehind, leads);
    EXPECT_EQ(look.title, c.title);
    EXPECT_EQ(look.message, c.message);
    EXPECT_EQ(look.needsLook, c.title != "All clear");
    EXPECT_EQ(look.stopText, c.stop);
    EXPECT_EQ(look.errorsText, c.errors);
  }
}

TEST(OverviewPresenterTests, ErrorsButtonOpensTheFirstGroupLedByAnError) {
  // e2 stands before e1 in the report and in the leads, so the result shows that position decides
  // and not the name of the rule.
  const DoctorReport checked =
      report({finding("w", Severity::warning), finding("e2", Severity::error), finding("e1", Severity::error)}, 3);
  // A group led by a warning that also holds an error doesn't count.
  const std::vector<Finding> leads = {finding("w", Severity::warning), finding("e2", Severity::error),
                                      finding("e1", Severity::error)};
  EXPECT_EQ(headline(checked, 0, leads).errorsGroup, "e2");
  // The report still holds two errors, but no lead is an error, so there is no group to open and
  // the text is absent.
  EXPECT_FALSE(headline(checked, 0, {finding("w", Severity::warning)}).errorsText) << "no group led by an error";
}

// Each noun follows its own count: 12 gives "config files" and 3 gives "projects", while 1 gives
// "config file" and "project".
TEST(OverviewPresenterTests, CheckLineHasNoSingular) {
  DoctorReport checked = report({}, 12, 3);
  checked.packVersion = "1.1.0";
  EXPECT_EQ(plainText(checkLine(checked)), "Checked 12 config files in 3 projects with rule pack 1.1.0.");
  const std::vector<TextRun> runs = checkLine(checked);
  // The sentence has three values in it, two counts and the pack version, and each gets a run
  // marked as a figure between runs of plain words. The size is asserted first because the checks
  // below index up to 5.
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_TRUE(runs[1].figure);
  EXPECT_TRUE(runs[3].figure);
  EXPECT_TRUE(runs[5].figure);
  EXPECT_FALSE(runs[0].figure);
  DoctorReport small = report({}, 1, 1);
  small.packVersion = "1.1.0";
  EXPECT_EQ(plainText(checkLine(small)), "Checked 1 config file in 1 project with rule pack 1.1.0.");
}

TEST(OverviewPresenterTests, AgentStripCountsAndOrdersTheSessions) {
  EXPECT_EQ(runningText(1), "1 running");
  EXPECT_EQ(runningText(3), "3 running");

  struct Case {
    std::optional<std::string> cwd;
    const char* expected;
  };
  // Slashes at the end are ignored, however many there are, so "/home/me//" gives "me". The root
  // has no last part and stays "/", and a missing folder gets words of its own instead of an empty
  // label.
  const Case folders[] = {
      {"/home/me/src/app", "app"}, {"app/", "app"}, {"/", "/"}, {"/home/me//", "me"}, {std::nullopt, "Unknown folder"}};
  for (const Case& c : folders) {
    SCOPED_TRACE(c.cwd.value_or("none"));
    EXPECT_EQ(folderName(c.cwd), c.expected);
  }

  // The folder is built from the pid, so the name on a chip tells which session it came from: pid
  // 4 shows as "s4".
  const auto session = [](std::int32_t pid, LiveSession::Activity activity, std::optional<double> cpu) {
    LiveSession made;
    made.process.pid = pid;
    made.process.cwd = "/w/s" + std::to_string(pid);
    made.toolID = "codex";
    made.activity = activity;
    made.cpuPercent = cpu;
    return made;
  };
  using A = LiveSession::Activity;
  // The input is in exactly the reverse of the expected order. Waiting comes first, then the
  // working sessions with the busier one ahead (40 before 3), then idle. Session 1 stays last
  // despite using 50 percent, since activity is compared before CPU use.
  const std::vector<LiveSession> sessions = {session(1, A::idle, 50), session(2, A::working, 3),
                                             session(3, A::working, 40), session(4, A::waiting, std::nullopt)};
  const std::vector<AgentChipLook> chips = agentChips(sessions);
  std::vector<std::string> order;
  for (const auto& chip : chips) order.push_back(chip.folder);
  // The extra parentheses are needed: without them the macro would take each comma inside the
  // braces as the start of a new argument.
  EXPECT_EQ(order, (std::vector<std::string>{"s4", "s3", "s2", "s1"}));
  EXPECT_EQ(chips[0].pillText, "Waiting");
  EXPECT_EQ(chips[0].motion, AgentChipLook::Motion::ping);
  EXPECT_EQ(chips[1].pillText, "Working");
  EXPECT_EQ(chips[1].tone, AgentChipLook::Tone::green);
  EXPECT_EQ(chips[3].pillText, "Idle");
}

TEST(OverviewPresenterTests, SuggestionCountsProjectsWithoutSeparators) {
  struct Case {
    std::int64_t count;
    const char* words;
  };
  // Only 1 takes the singular, so 0 reads "0 projects". The case of 1234 would show a thousands
  // separator if the count went through a locale.
  const Case cases[] = {{0, "0 projects"}, {1, "1 project"}, {2, "2 projects"}, {1234, "1234 projects"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const SuggestionLook look = suggestionLook({"/home/me/Projects", c.count});
    EXPECT_EQ(look.title, "Watch /home/me/Projects?") << "the full path, never shortened";
    EXPECT_EQ(look.message, std::string("You've run agents in ") + c.words +
                                " there. Lanternwick checks their configs once it's watched.");
  }
}

}  // namespace
}  // namespace lanternwick
