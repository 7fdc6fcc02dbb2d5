// What the model says about itself: the status line, the suggested folders,
// adding a watched folder, the projects' roll-up with its cutoff day, and the
// widget's snapshot (written only for a real change, remembered before the
// write, and put where the widget program looks for it).

#include "Lanternwick/Model/Status/AppGroupWidgetWriter.hpp"
#include "Lanternwick/Model/Status/StatusSummary.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Model/Tests/Support/TestRecords.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>

namespace lanternwick {
namespace {

using namespace std::chrono;

// These findings share one rule ID, and one path unless another is given, so the tests here tell
// them apart by severity alone.
Finding finding(Severity severity, std::string path = "/home/a/code/.mcp.json") {
  Finding made;
  made.ruleID = "r";
  made.severity = severity;
  made.path = std::move(path);
  return made;
}

// The projects stay empty unless given: the error and issue counts need only the findings, while
// the projects' roll-up takes its folders from the project list.
DoctorReport reportWith(std::vector<Finding> findings, std::vector<std::string> projects = {}) {
  DoctorReport report;
  report.findings = std::move(findings);
  report.projects = std::move(projects);
  return report;
}

// No blocked reason means the bytes count as reclaimable, so the short form with an id and a size
// is the ordinary case.
DiskItem item(std::string id, std::int64_t bytes, std::optional<std::string> blocked = std::nullopt) {
  DiskItem made;
  made.id = std::move(id);
  made.bytes = bytes;
  made.blockedReason = std::move(blocked);
  return made;
}

LiveSession session(std::int32_t pid, LiveSession::Activity activity) {
  LiveSession made;
  made.process.pid = pid;
  made.activity = activity;
  return made;
}

// Passes plain numbers to the free function, so the wording is checked apart from the model. A
// count of 1 takes the singular, while 0 and larger counts take the plural. A missing reclaimable
// amount drops the disk phrase altogether, but a known 0 keeps it as "0 MB". Sizes are decimal:
// 3'200'000'000 bytes divided by 10^9 reads as 3.2 GB.
TEST(StatusTests, TheSummaryCountsServersErrorsAndReclaimableDisk) {
  struct Case {
    const char* name;
    int leftBehind;
    std::int64_t errors;
    std::optional<std::int64_t> reclaimable;
    const char* expected;
  };
  const Case cases[] = {
      {"nothing known", 0, 0, std::nullopt, "0 servers left behind, 0 config errors."},
      {"all three", 2, 1, 3'200'000'000, "2 servers left behind, 1 config error, 3.2 GB of disk to reclaim."},
      {"no disk report", 1, 1, std::nullopt, "1 server left behind, 1 config error."},
      {"a disk report with nothing", 3, 2, 0, "3 servers left behind, 2 config errors, 0 MB of disk to reclaim."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statusSummary(c.leftBehind, c.errors, c.reclaimable), c.expected);
  }
}

TEST(StatusTests, TheModelsSummaryReadsItsServersReportAndDiskReport) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  EXPECT_EQ(model.statusSummary(), "0 servers left behind, 0 config errors.");

  // The fake scan has to be in place before the refresh that calls it. Detached and orphaned
  // servers count as left behind and a running one does not, so these three give 2.
  harness.services().settings.portScan = [] {
    return std::vector<DevServer>{testServer(1, DevServer::Status::detached),
                                  testServer(2, DevServer::Status::orphaned),
                                  testServer(3, DevServer::Status::running)};
  };
  model.servers().refreshServers();
  // The refresh finishes in the background, so the summary can be compared only once the harness
  // has settled.
  ASSERT_TRUE(harness.settle());
  // Only the error severity counts as a config error; the warning beside it leaves the count at 1.
  model.config().setReport(reportWith({finding(Severity::error), finding(Severity::warning)}));
  // Blocked items can't be reclaimed.
  model.disk().setDiskReport(DiskReport{{item("a", 3'000'000'000), item("b", 200'000'000), item("c", 9, "in use")}});
  // The two unblocked items add up to 3'000'000'000 + 200'000'000 bytes, which is the 3.2 GB
  // expected here.
  EXPECT_EQ(model.statusSummary(), "2 servers left behind, 1 config error, 3.2 GB of disk to reclaim.");
}

// Watched folders hide a suggestion by path, with whole folder names compared: watching "/home/a"
// hides both code folders, but watching "/home/a/code" leaves "/home/a/code2" visible. Dismissed
// folders hide only the identical text. Paths are compared as written, so "~/work" and
// "/home/a/work" are different folders here.
TEST(StatusTests, SuggestionsHideDismissedWatchedAndInsideWatchedFolders) {
  struct Case {
    const char* name;
    std::vector<std::string> watched;
    std::vector<std::string> dismissed;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"nothing watched", {}, {}, {"/home/a/code", "/home/a/code2", "~/work"}},
      {"the folder itself", {"/home/a/code"}, {}, {"/home/a/code2", "~/work"}},
      {"a folder above", {"/home/a"}, {}, {"~/work"}},
      {"dismissed, exact text", {}, {"/home/a/code2", "/home/a/work"}, {"/home/a/code", "~/work"}},
      {"no tilde expansion", {"/home/a/work"}, {}, {"/home/a/code", "/home/a/code2", "~/work"}},
      {"a trailing slash is another text", {"/home/a/code/"}, {}, {"/home/a/code", "/home/a/code2", "~/work"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings settings;
    settings.watchedFolders = c.watched;
    settings.dismissedSuggestions = c.dismissed;
    // Each case gets its own model, started from the stored settings, so nothing watched or
    // dismissed carries over to the next case.
    ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = settings});
    // The numbers beside the folders are deliberately not in sorted order (3, 1, 2): the expected
    // lists keep the order given here, so filtering must not reorder the suggestions.
    harness.model().config().setAllSuggestions({{"/home/a/code", 3}, {"/home/a/code2", 1}, {"~/work", 2}});
    std::vector<std::string> shown;
    for (const auto& suggestion : harness.model().suggestions()) shown.push_back(suggestion.folder);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(StatusTests, AddingAWatchedFolderAppendsItAndChecksUnlessAlreadyWatched) {
  AppSettings settings;
  settings.watchedFolders = {"/home/a/code"};
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = settings});
  AppModel& model = harness.model();
  // Settling afterwards gives a wrongly started check time to appear in the log before its absence
  // is asserted.
  model.addWatchedFolder("/home/a/code");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("check"), 0) << "an already-watched folder stores nothing and starts no check";

  model.addWatchedFolder("/home/a/work");
  ASSERT_TRUE(harness.settle());
  // The new folder goes to the end and the earlier one keeps its place, since the vectors are
  // compared in order.
  EXPECT_EQ(model.storedSettings().watchedFolders, (std::vector<std::string>{"/home/a/code", "/home/a/work"}));
  EXPECT_EQ(harness.log().count("check done"), 1);
  // Loads the settings back from the store, so the change must have been saved and not just held
  // in the model's memory.
  EXPECT_EQ(model.store().load()->watchedFolders, model.storedSettings().watchedFolders);
}

// The roll-up takes its projects from the report and adds usage by matching each row's project
// folder. With today being 9 June, thirty days run from 11 May: 21 days in May plus 9 in June.
TEST(StatusTests, ProjectUsageCountsTheLastThirtyDaysAsUsageDoesAndNeedsAReport) {
  const Date now = sys_days{June / 9 / 2025} + hours(12);
  const DayCalendar utc("UTC");

  auto row = [](std::string day, std::int64_t input) {
    UsageRow made;
    made.day = std::move(day);
    made.tool = "claude-code";
    made.model = "m";
    made.project = "/home/a/code";
    made.input = input;
    made.messages = 1;
    return made;
  };
  TranscriptSummary transcript;
  transcript.tool = "claude-code";
  // 11 May is the 30th day back, counting today, as Usage's "30 days" starts.
  transcript.rows = {row("2025-05-10", 1000), row("2025-05-11", 20), row("2025-06-09", 3)};
  const std::optional<std::vector<TranscriptSummary>> transcripts = std::vector{transcript};
  // An empty optional means the usage has not been loaded, which is a different state from a
  // loaded list without rows.
  const std::optional<std::vector<TranscriptSummary>> notLoaded;
  const std::vector<LiveSession> sessions = {session(7, LiveSession::Activity::working)};
  const std::vector<DevServer> servers;
  const std::optional<std::vector<WorktreeInfo>> worktrees;
  const std::optional<DiskReport> disk;
  const UsagePricer pricer;
  const std::optional<DoctorReport> report = reportWith({}, {"/home/a/code"});
  const std::optional<DoctorReport> noReport;

  auto projects = projectActivity({report, sessions, servers, worktrees, transcripts, disk, pricer, now, utc});
  ASSERT_EQ(projects.size(), 1u);
  ASSERT_TRUE(projects[0].usage.has_value());
  // The tokens are 20 + 3. The row of 10 May carries 1000, so letting it in by mistake would give
  // 1023 and be obvious.
  EXPECT_EQ(projects[0].usage->tokens, 23) << "the 30th day back is counted, the 31st is not";

  projects = projectActivity({report, sessions, servers, worktrees, notLoaded, disk, pricer, now, utc});
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_FALSE(projects[0].usage.has_value()) << "usage not loaded is absent, not zero";

  // Without a report there are no projects at all, even though the transcripts name a project
  // folder.
  EXPECT_TRUE(projectActivity({noReport, sessions, servers, worktrees, transcripts, disk, pricer, now, utc}).empty());
}

TEST(StatusTests, ProjectsArePreparedWithTheUsageThenAWorktreeScanOnlyWhenNoneEnded) {
  ModelHarness harness(RulePack{});
  harness.model().prepareProjects();
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(harness.model().sessions().transcriptSummaries().has_value());
  EXPECT_TRUE(harness.model().worktrees().worktrees().has_value());
  // Both searches below must run over this one copy of the log, because their iterators are
  // compared with each other.
  const auto calls = harness.log().calls();
  const auto usage = std::find(calls.begin(), calls.end(), "usage");
  const auto scan = std::find(calls.begin(), calls.end(), "worktreeScan done");
  // A missing "usage" entry would make its iterator the end of the list and the order check
  // meaningless. A missing scan would pass that check, but the count at the end of the test
  // catches it.
  ASSERT_NE(usage, calls.end());
  EXPECT_LT(usage, scan) << "the usage is loaded before the worktrees are scanned";
  // Both results are already there, so the second call must start neither job again and the two
  // counts stay at 1.
  harness.model().prepareProjects();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("usage done"), 1);
  EXPECT_EQ(harness.log().count("worktreeScan done"), 1);
}

// The widget's snapshot.

std::string writtenKey(const std::string& json, const std::string& key) {
  // The captured value is either a quoted string, returned with its quotes, or a run of digits.
  // This is why text values are compared with escaped quotes and numbers without. An absent key
  // gives an empty string. The pattern allows no space after the colon, so it relies on compact
  // JSON.
  std::smatch match;
  std::regex pattern("\"" + key + "\":(\"[^\"]*\"|[0-9]+)");
  return std::regex_search(json, match, pattern) ? match[1].str() : std::string();
}

TEST(StatusTests, TheWidgetIsWrittenOnlyWhenAValueChanges) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // A reference to the fake's own list, so writes made later in the test show up in it.
  auto& written = harness.widget().written;
  harness.services().settings.portScan = [] {
    return std::vector<DevServer>{testServer(1, DevServer::Status::detached)};
  };
  model.servers().refreshServers();
  ASSERT_TRUE(harness.settle());
  model.servers().refreshServers();
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(written.size(), 1u) << "two identical refreshes write once";
  EXPECT_TRUE(std::regex_match(writtenKey(written[0], "updated"), std::regex(R"("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")")))
      << written[0];
  EXPECT_EQ(writtenKey(written[0], "updated"), "\"2025-06-09T15:41:00Z\"");
  EXPECT_EQ(writtenKey(written[0], "serversLeftBehind"), "1");
  EXPECT_EQ(writtenKey(written[0], "configErrors"), "0") << "no report: no errors";
  EXPECT_EQ(written[0].find("reclaimableBytes"), std::string::npos) << "no disk report: no key";

  // An hour passes, so the snapshot built next differs from the last one in its "updated" value
  // alone.
  harness.clock().advance(3600);
  model.writeWidgetSnapshot();
  EXPECT_EQ(written.size(), 1u) << "a change in the time alone is not a change";

  // An empty report is still a report: the reclaimable bytes go from absent to 0, and that counts
  // as a changed value.
  model.disk().setDiskReport(DiskReport{});
  model.sessions().setLiveSessions(
      {session(1, LiveSession::Activity::working), session(2, LiveSession::Activity::waiting)});
  model.writeWidgetSnapshot();
  ASSERT_EQ(written.size(), 2u);
  // The time written is that of the new write, 15:41 plus the 3600 seconds advanced above.
  EXPECT_EQ(writtenKey(written[1], "updated"), "\"2025-06-09T16:41:00Z\"");
  EXPECT_EQ(writtenKey(written[1], "reclaimableBytes"), "0");
  EXPECT_EQ(writtenKey(written[1], "liveSessions"), "2");
  EXPECT_EQ(writtenKey(written[1], "workingSessions"), "1");
  ASSERT_TRUE(model.lastWidgetSnapshot().has_value());
  // The remembered snapshot must match the last one written, as the next call is compared with it.
  EXPECT_EQ(model.lastWidgetSnapshot()->json(), written[1]);
}

TEST(StatusTests, TheWidgetCountsTheWorkingSessionsAmongTheLiveOnes) {
  using Activity = LiveSession::Activity;
  const std::vector<LiveSession> sessions = {session(1, Activity::working), session(2, Activity::waiting),
                                             session(3, Activity::working), session(4, Activity::idle),
                                             session(5, Activity::working)};
  const WidgetSnapshot snapshot = widgetSnapshot(Date{}, 0, {}, std::nullopt, std::nullopt, sessions);
  EXPECT_EQ(snapshot.liveSessions, 5);
  EXPECT_EQ(snapshot.workingSessions, 3) << "working, not waiting (1) or the others (2)";
}

// The fake records an attempt even when it reports a failure. The second call adds none, because
// the failed snapshot is remembered too. Setting a report with one info finding raises the issue
// count to 1, and only then is another write tried.
TEST(StatusTests, AFailedWidgetWriteIsTriedAgainOnlyWhenAValueChanges) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  harness.widget().failure = "Couldn't write.";
  model.writeWidgetSnapshot();
  model.writeWidgetSnapshot();
  EXPECT_EQ(harness.widget().written.size(), 1u);
  model.config().setReport(reportWith({finding(Severity::info)}));
  model.writeWidgetSnapshot();
  EXPECT_EQ(harness.widget().written.size(), 2u);
  EXPECT_EQ(writtenKey(harness.widget().written[1], "configIssues"), "1");
}

// The callback holds a pointer to this object, so it must stay in place and outlive the writer.
// The tests declare it before the writer and the harness, and it is therefore destroyed after
// them.
struct LoggedLines {
  std::vector<std::string> lines;
  AppGroupWidgetWriter::Log log() {
    return [this](std::string_view category, std::string_view message) {
      lines.push_back(std::string(category) + ": " + std::string(message));
    };
  }
};

TEST(StatusTests, TheWidgetFileLandsInTheAppGroupFolderOfTheDataHome) {
  QTemporaryDir data;
  LoggedLines logged;
  // The "share" folder doesn't exist yet, so the writer has to create the data home as well as its
  // own folder inside it.
  const std::string dataHome = data.path().toStdString() + "/share";
  auto writer = std::make_shared<AppGroupWidgetWriter>("lanternwick", dataHome, logged.log());
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .realWidget = writer});
  harness.model().disk().setDiskReport(DiskReport{{item("a", 5)}});
  harness.model().writeWidgetSnapshot();

  const std::string folder = dataHome + "/lanternwick";
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  // The mask strips the file type bits from the mode and keeps the permission and special bits, so
  // the folder must be open to its owner and nobody else.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  std::ifstream file(folder + "/widget.json");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto read = WidgetSnapshot::parse(text);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->reclaimableBytes, 5);
  // The clock hasn't moved since the write, and it stands on a whole second, so the time survives
  // the trip through the JSON text unchanged.
  EXPECT_EQ(read->updated, harness.clock().now());
  EXPECT_TRUE(logged.lines.empty());
}

TEST(StatusTests, WithoutAnAppGroupOneLineIsLoggedPerChangedValue) {
  QTemporaryDir data;
  LoggedLines logged;
  // No group name is given, so the write fails before any folder is made, and the logged line is
  // the only trace of it.
  auto writer = std::make_shared<AppGroupWidgetWriter>(std::nullopt, data.path().toStdString(), logged.log());
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .realWidget = writer});
  harness.model().writeWidgetSnapshot();
  harness.clock().advance(60);
  harness.model().writeWidgetSnapshot();
  ASSERT_EQ(logged.lines.size(), 1u) << "no retry until a value changes";
  EXPECT_TRUE(logged.lines[0].starts_with("widget: Couldn't write the widget status to the App Group folder."))
      << logged.lines[0];
  // One idle session raises the live count from 0 to 1, a changed value, so a second attempt is
  // made and logged.
  harness.model().sessions().setLiveSessions({session(1, LiveSession::Activity::idle)});
  harness.model().writeWidgetSnapshot();
  EXPECT_EQ(logged.lines.size(), 2u);
  EXPECT_TRUE(QDir(data.path()).isEmpty()) << "nothing is written anywhere";
}

}  // namespace
}  // namespace lanternwick
