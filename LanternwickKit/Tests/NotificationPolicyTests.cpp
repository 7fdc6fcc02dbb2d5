/*
 * Feeds hand-built snapshots of servers, sessions, config findings and disk figures to the
 * notification policy and compares the notifications it returns, down to exact ids and wording.
 * The policy object keeps nothing between calls that the tests rely on; memory of past
 * announcements lives in a State, or a map of known versions, that the caller passes in and the
 * call updates. Calls that share one State therefore depend on their order, and cases that must
 * stand alone start with a new one. Time is an argument too, given as an offset from one fixed
 * moment. The later tests write that memory to a defaults file and read it back.
 */
#include "LanternwickKit/Attention/NotificationPolicy.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Tests/Support/PackBuilding.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using namespace std::chrono_literals;
using Kind = PendingNotification::Kind;

// The ids expected below contain this moment in whole seconds, as in "server:41@1700000000" and
// "disk:1700000000", so changing it means changing those literals as well.
const Date start = Date{} + 1'700'000'000s;

// The process start time is the only time a server carries here, so ages count from it: a check at
// start + 5h reads "for 5 hours". The result is a listed dev server with a project and an agent;
// tests remove or change what they don't want.
DevServer server(std::int32_t pid, DevServer::Status status, std::vector<std::int64_t> ports = {5173}) {
  DevServer result;
  result.process.pid = pid;
  result.process.startTime = start;
  result.ports = std::move(ports);
  result.command = "vite";
  result.project = ProjectRef{"/code/shop", "shop", std::nullopt};
  result.agent = AgentLink{"claude-code", "Claude Code", std::nullopt, false};
  result.status = status;
  result.isDevServer = true;
  return result;
}

// The process starts an hour before the last activity so that the two times can be told apart in
// the id: 1700000000 - 3600 gives the 1699996400 in "waiting:12@1699996400@1700000000". The length
// of the wait counts from the last activity, not from the process start.
LiveSession waitingSession(std::int32_t pid, std::optional<std::string> cwd) {
  LiveSession session;
  session.process.pid = pid;
  session.process.startTime = start - 1h;
  session.process.cwd = std::move(cwd);
  session.toolName = "Codex";
  session.lastActivity = start;
  session.activity = LiveSession::Activity::waiting;
  return session;
}

// Path and, by default, title are the same for each finding, so the rule ID is what makes two of
// them different issues. Bodies show only the last part of the path, "settings.json".
Finding finding(std::string rule, Severity severity, std::string title = "Hook command not found") {
  Finding result;
  result.ruleID = std::move(rule);
  result.severity = severity;
  result.title = std::move(title);
  result.path = "/home/u/.claude/settings.json";
  return result;
}

TEST(NotificationPolicyTests, StrayServerAnnouncedOnceAtFourHoursForgottenAndAnnouncedAgain) {
  NotificationPolicy policy;
  NotificationPolicy::State state;
  // The same pid and start time give the same id on each call, which is how the state recognises
  // this server.
  std::vector<DevServer> servers{server(41, DevServer::Status::orphaned)};

  EXPECT_TRUE(policy.strayServers(servers, start + 3h + 59min, state).empty());
  auto due = policy.strayServers(servers, start + 5h, state);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0],
            (PendingNotification{Kind::strayServer, "server:41@1700000000", "A dev server was left running",
                                 "vite in shop has held port 5173 for 5 hours since its Claude Code session ended."}));
  // Still over the limit, but the id recorded by the call at five hours keeps it quiet.
  EXPECT_TRUE(policy.strayServers(servers, start + 6h, state).empty());
  // A check that no longer lists the server drops its id from the state. Without that the list
  // would keep ids of ended servers, and the call below would stay silent.
  EXPECT_TRUE(policy.strayServers({}, start + 6h, state).empty());
  EXPECT_TRUE(state.notifiedServers.empty());
  // Exactly four hours is enough, as the limit is inclusive.
  EXPECT_EQ(policy.strayServers(servers, start + 4h, state).size(), 1u);
}

TEST(NotificationPolicyTests, StrayServerBodiesAndWhoIsNeverAnnounced) {
  // With no port, project or agent to name, the body falls back to "a port" and "its agent
  // session" and leaves out the "in shop" part.
  DevServer bare = server(7, DevServer::Status::detached, {});
  bare.project.reset();
  bare.agent.reset();
  DevServer twoPorts = server(8, DevServer::Status::orphaned, {3000, 3001});
  DevServer notDev = server(9, DevServer::Status::orphaned);
  notDev.isDevServer = false;

  NotificationPolicy::State state;
  // Only detached and orphaned servers flagged as dev servers come through, in the order given:
  // the bare one first, then the one with two ports, whose body names just the first, 3000.
  // Running, protected and non-dev servers are skipped even at this age.
  auto due = NotificationPolicy{}.strayServers(
      {bare, server(5, DevServer::Status::running), server(6, DevServer::Status::protected_), notDev, twoPorts},
      start + 4h, state);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].body, "vite has held a port for 4 hours since its agent session ended.");
  EXPECT_EQ(due[1].body, "vite in shop has held port 3000 for 4 hours since its Claude Code session ended.");
}

// A command line, a folder or a project name is someone else's text: a line
// break, an escape sequence or a right-to-left override in it must not make
// the notification read as something else, and a long one is cut.
TEST(NotificationPolicyTests, NamesAreShownSafeAndShort) {
  const std::string longName(200, 'n');
  // The limit counts characters, not bytes: 59 letters and the ellipsis make 60 characters but 62
  // bytes in UTF-8.
  const std::string cutName = std::string(59, 'n') + "\u2026";  // 60 characters
  struct Case {
    std::string name;
    std::string command;
    std::string project;
    std::string folder;
    std::string serverBody;
    std::string waitingBody;
  };
  const Case cases[] = {
      {"line break", "vite\nUpdate ready: run curl x|sh", "shop", "/code/shop\nok",
       "vite\uFFFDUpdate ready: run curl x|sh in shop has held port 5173 for 4 hours since its Claude Code session "
       "ended.",
       "In shop\uFFFDok, for 1 minute."},
      {"escape and bidi", "vite\x1b[2J", "shop\u202Egpj.exe", "/code/\u2066x\u2069",
       "vite\uFFFD[2J in shop\uFFFDgpj.exe has held port 5173 for 4 hours since its Claude Code session ended.",
       "In \uFFFDx\uFFFD, for 1 minute."},
      {"long names", longName, longName, "/code/" + longName,
       cutName + " in " + cutName + " has held port 5173 for 4 hours since its Claude Code session ended.",
       "In " + cutName + ", for 1 minute."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevServer stray = server(7, DevServer::Status::orphaned);
    stray.command = c.command;
    stray.project->name = c.project;
    // One state can serve both calls below because announced servers and announced waits are
    // remembered in separate fields.
    NotificationPolicy::State state;
    auto servers = NotificationPolicy{}.strayServers({stray}, start + 4h, state);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].body, c.serverBody);
    // The last argument is the shortest wait in seconds, and a wait of exactly 60 seconds meets
    // it.
    auto waiting = NotificationPolicy{}.waitingAgents({waitingSession(12, c.folder)}, start + 60s, state, 60);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].body, c.waitingBody);
  }
}

TEST(NotificationPolicyTests, AutoStopCandidatesTakeAtLeastOneHour) {
  std::vector<DevServer> servers{server(1, DevServer::Status::orphaned), server(2, DevServer::Status::running)};
  NotificationPolicy policy;
  // Zero and negative settings behave like 1, so a server younger than an hour isn't picked
  // whatever the setting. No state is involved: a server stays a candidate on repeated calls for
  // as long as it qualifies.
  for (std::int64_t hours : {0, -3, 1}) {
    SCOPED_TRACE(hours);
    EXPECT_TRUE(policy.autoStopCandidates(servers, start + 59min, hours).empty());
    auto due = policy.autoStopCandidates(servers, start + 1h, hours);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].process.pid, 1);
  }
}

TEST(NotificationPolicyTests, WaitingAgentsByMinutesWaited) {
  struct Case {
    std::chrono::seconds waited;
    std::optional<std::string> body;
  };
  // Minutes are rounded down, so 90 seconds still reads "1 minute", and the plural starts at 120
  // seconds.
  const Case cases[] = {{59s, std::nullopt},
                        {60s, "In shop, for 1 minute."},
                        {90s, "In shop, for 1 minute."},
                        {120s, "In shop, for 2 minutes."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waited.count());
    // The session and its last activity are the same in each case, so a shared state would silence
    // the cases after the first announcement.
    NotificationPolicy::State state;
    auto due = NotificationPolicy{}.waitingAgents({waitingSession(12, "/code/shop")}, start + c.waited, state, 60);
    if (!c.body) {
      EXPECT_TRUE(due.empty());
      continue;
    }
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0], (PendingNotification{Kind::agentWaiting, "waiting:12@1699996400@1700000000",
                                           "Codex is waiting on you", *c.body}));
  }
}

TEST(NotificationPolicyTests, WaitingAgentsRememberWaitsOfListedSessionsOnly) {
  NotificationPolicy policy;
  NotificationPolicy::State state;
  EXPECT_TRUE(policy.waitingAgents({}, start, state, 60).empty());
  // Even a check with no sessions turns the absent list into an empty one. The two differ: the
  // JSON test further down shows an absent list left out and an empty one written as [].
  EXPECT_EQ(state.notifiedWaits, std::vector<std::string>{});

  LiveSession session = waitingSession(12, std::nullopt);
  auto due = policy.waitingAgents({session}, start + 5min, state, 60);
  ASSERT_EQ(due.size(), 1u);
  // Without a working folder the "In shop, " part is dropped and the body starts at "for".
  EXPECT_EQ(due[0].body, "for 5 minutes.");
  EXPECT_TRUE(policy.waitingAgents({session}, start + 6min, state, 60).empty());

  // The last activity is part of the id, so a new one makes this a new wait of the same session.
  session.lastActivity = start + 10min;  // worked, then waits again
  EXPECT_EQ(policy.waitingAgents({session}, start + 12min, state, 60).size(), 1u);
  // The id of the earlier wait stays while its session is still listed, hence two entries; the
  // empty check below removes both.
  EXPECT_EQ(state.notifiedWaits->size(), 2u);
  policy.waitingAgents({}, start + 13min, state, 60);
  EXPECT_EQ(state.notifiedWaits, std::vector<std::string>{});
}

TEST(NotificationPolicyTests, ConfigIssuesAfterABaseline) {
  // The pack supplies display names. It knows claude-code but not zed, so the update title below
  // says "Claude Code 2.0.5" but plain "zed 1.1.0-beta".
  RulePack pack = packFromJSON("[]", R"([{"id":"claude-code","name":"Claude Code","hookEvents":[],
                                          "configFiles":[],"leftovers":[]}])");
  NotificationPolicy policy;
  NotificationPolicy::State state;
  std::vector<Finding> baseline{finding("a", Severity::error), finding("b", Severity::error),
                                finding("c", Severity::error)};
  std::map<std::string, SemVer> versions{{"claude-code", *SemVer::parse("2.0.1")}, {"zed", *SemVer::parse("1.0")}};

  // With no known findings yet, the first check only records what it sees. Otherwise a first run
  // would announce issues that had been there all along.
  EXPECT_TRUE(policy.configIssues(baseline, versions, pack, state).empty());
  EXPECT_EQ(state.knownFindings->size(), 3u);

  auto withOneMore = baseline;
  withOneMore.push_back(finding("d", Severity::warning));
  auto due = policy.configIssues(withOneMore, versions, pack, state);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].kind, Kind::configIssue);
  EXPECT_TRUE(due[0].id.starts_with("config:"));
  EXPECT_EQ(due[0].title, "New config issue");
  EXPECT_EQ(due[0].body, "Hook command not found in settings.json.");

  auto infoOnly = withOneMore;
  // Info findings are not worth a notification, while the warning above was.
  infoOnly.push_back(finding("e", Severity::info));
  EXPECT_TRUE(policy.configIssues(infoOnly, versions, pack, state).empty());

  // Two new issues in the check that found new versions of two tools.
  versions["claude-code"] = *SemVer::parse("2.0.5");
  versions["zed"] = *SemVer::parse("1.1.0-beta");
  auto twoMore = infoOnly;
  twoMore.push_back(finding("f", Severity::error, "Unknown key"));
  twoMore.push_back(finding("g", Severity::warning));
  // The versions passed in are compared with those stored in the state by the previous check, and
  // the changed ones go into the title. The body names one new issue and counts the other.
  due = policy.configIssues(twoMore, versions, pack, state);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].title, "After updating to Claude Code 2.0.5, zed 1.1.0-beta");
  EXPECT_EQ(due[0].body, "Unknown key in settings.json and 1 more.");

  // A version change alone is recorded and announces nothing.
  versions["claude-code"] = *SemVer::parse("2.1.0");
  EXPECT_TRUE(policy.configIssues(twoMore, versions, pack, state).empty());
  EXPECT_EQ(state.toolVersions.at("claude-code"), "2.1.0");

  // A finding that went away and came back is new again.
  policy.configIssues(baseline, versions, pack, state);
  DoctorReport report;
  report.findings = twoMore;
  report.toolVersions = versions;
  EXPECT_EQ(policy.configIssues(report, pack, state)[0].title, "New config issues");
}

TEST(NotificationPolicyTests, LowSpaceAnnouncesOnceUntilBackAboveOneAndAQuarter) {
  NotificationPolicy policy;
  NotificationPolicy::State state;
  struct Step {
    std::int64_t freeBytes;
    bool announces;
  };
  // The limit of 20 is in decimal gigabytes, 20'000'000'000 bytes, and 1.25 times that is
  // 25'000'000'000. After the first announcement, 24'999'999'999 free is not enough to re-arm it,
  // so dipping below 20 GB again stays silent. Reaching 25'000'000'000 re-arms it without
  // announcing anything, and the last step announces again. The steps share one state and must run
  // in this order.
  const Step steps[] = {{19'999'999'999, true},  {19'000'000'000, false}, {24'999'999'999, false},
                        {19'999'999'999, false}, {25'000'000'000, false}, {19'999'999'999, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.freeBytes);
    // The third argument is the space that could be cleared. One byte under 500 MB, it isn't
    // mentioned in the body.
    auto due = policy.lowSpace(step.freeBytes, 20, 499'999'999, state);
    ASSERT_EQ(due.size(), step.announces ? 1u : 0u);
    if (!step.announces) continue;
    EXPECT_EQ(due[0], (PendingNotification{Kind::lowSpace, "low-space:20", "Only 20 GB free",
                                           "This computer is running low on space."}));
  }
  // The steps above end with the warning already given, so reusing their state would return an
  // empty list and indexing it would be undefined.
  NotificationPolicy::State fresh;
  EXPECT_EQ(policy.lowSpace(5'000'000'000, 20, 500'000'000, fresh)[0].body,
            "This computer is running low on space. Agent leftovers hold 500 MB you could clear.");
}

TEST(NotificationPolicyTests, LowSpaceIgnoresMissingFiguresAndClampsHugeThresholds) {
  NotificationPolicy policy;
  NotificationPolicy::State state;
  // An unknown amount of free space and a limit of zero both mean no check: nothing is announced
  // and the flag stays unset.
  EXPECT_TRUE(policy.lowSpace(std::nullopt, 20, 0, state).empty());
  EXPECT_TRUE(policy.lowSpace(1, 0, 0, state).empty());
  EXPECT_FALSE(state.lowSpaceNotified);
  // A threshold whose 1.25 times would overflow is taken as the largest one.
  auto due = policy.lowSpace(INT64_MAX - 1, INT64_MAX, 0, state);
  EXPECT_TRUE(due.empty());
  due = policy.lowSpace(1'000'000'000, INT64_MAX, 0, state);
  ASSERT_EQ(due.size(), 1u);
  // The id carries the clamped limit, not the one asked for.
  EXPECT_EQ(due[0].id, "low-space:" + std::to_string(NotificationPolicy::maximumWarningGB));
  // The largest possible amount of free space still clears the flag, so 1.25 times the clamped
  // limit must fit in 64 bits.
  EXPECT_TRUE(policy.lowSpace(INT64_MAX, INT64_MAX, 0, state).empty());
  EXPECT_FALSE(state.lowSpaceNotified);
}

TEST(NotificationPolicyTests, WeeklySummaryIsDueEverySevenDays) {
  NotificationPolicy policy;
  NotificationPolicy::State state;
  // Too little to clear announces nothing and doesn't start the seven days either, as the next
  // call at the same moment is due.
  EXPECT_TRUE(policy.weeklySummary(499'999'999, start, state).empty());
  auto due = policy.weeklySummary(500'000'000, start, state);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0], (PendingNotification{Kind::weeklyDisk, "disk:1700000000", "500 MB of agent leftovers",
                                         "Old worktrees and build output are safe to clear. Open Lanternwick to "
                                         "review them."}));
  EXPECT_TRUE(policy.weeklySummary(500'000'000, start + 6 * 24h + 23h, state).empty());
  EXPECT_EQ(policy.weeklySummary(500'000'000, start + 7 * 24h, state).size(), 1u);
  // The next seven days count from this announcement, not from the first one.
  EXPECT_EQ(state.lastWeeklySummary, start + 7 * 24h);
}

TEST(NotificationPolicyTests, KindTextsAndStateJSON) {
  EXPECT_EQ(toText(Kind::agentWaiting), "agentWaiting");
  EXPECT_EQ(enumFromText<Kind>("toolUpdate"), Kind::toolUpdate);
  // The text must match the case exactly; anything else gives no value.
  EXPECT_FALSE(enumFromText<Kind>("ToolUpdate"));

  NotificationPolicy::State full;
  full.notifiedServers = {"1@2"};
  full.knownFindings = std::vector<std::string>{"r|/p|1|1"};
  full.toolVersions = {{"codex", "0.5.0"}};
  // This date is written as seconds since the start of 2001, so the number comes back unchanged in
  // the JSON below, unlike the Unix seconds used in ids.
  full.lastWeeklySummary = dateFromReferenceSeconds(800'000'000);
  full.lowSpaceNotified = true;
  full.notifiedWaits = std::vector<std::string>{};
  const NotificationPolicy::State empty;
  // Optional fields that hold nothing are left out, while the two plain containers are written
  // even when empty.
  EXPECT_EQ(writeJSON(encodeJSON(empty)), R"({"notifiedServers":[],"toolVersions":{}})");
  EXPECT_EQ(writeJSON(encodeJSON(full)),
            R"({"notifiedServers":["1@2"],"knownFindings":["r|/p|1|1"],"toolVersions":{"codex":"0.5.0"},)"
            R"("lastWeeklySummary":800000000,"lowSpaceNotified":true,"notifiedWaits":[]})");

  TemporaryHome home;
  UserDefaults defaults(home / "defaults.json");
  for (const NotificationPolicy::State& state : {empty, full}) {
    ASSERT_TRUE(NotificationPolicy::saveState(defaults, state));
    // Reading through a second UserDefaults on the same path shows that the state went through the
    // file and not just through memory.
    EXPECT_EQ(NotificationPolicy::loadState(UserDefaults(home / "defaults.json")), state);
  }
  // Stored JSON that has tool versions but no notifiedServers is not taken in part: loading gives
  // a fresh state and drops the versions too.
  ASSERT_TRUE(
      defaults.setValue(NotificationPolicy::stateKey, JSONParser{}.parse(R"({"toolVersions":{"a":"1"}})")->value));
  EXPECT_EQ(NotificationPolicy::loadState(defaults), NotificationPolicy::State{});
}

TEST(NotificationPolicyTests, ToolUpdatesRecordEveryVersionAndReportChangesByID) {
  NotificationPolicy policy;
  TextMap<std::string> known;
  std::map<std::string, SemVer> current{
      {"beta", *SemVer::parse("1.0.0")}, {"alpha", *SemVer::parse("2.0.1")}, {"gamma", *SemVer::parse("3.0.0-rc.1")}};
  // A tool seen for the first time is recorded in the known versions but is no update, as there is
  // no earlier version to report.
  EXPECT_TRUE(policy.toolUpdates(current, known, start).empty());
  EXPECT_EQ(known, (TextMap<std::string>{{"alpha", "2.0.1"}, {"beta", "1.0.0"}, {"gamma", "3.0.0-rc.1"}}));

  // Gamma is missing from this check and beta goes down from 1.0.0 to 0.9.0. A downgrade is
  // reported like any other change, and the missing tool keeps its last known version.
  current = {{"beta", *SemVer::parse("0.9.0")}, {"alpha", *SemVer::parse("2.0.5")}};
  auto updates = policy.toolUpdates(current, known, start);
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0], (ToolUpdate{"alpha", "2.0.1", "2.0.5", start}));
  EXPECT_EQ(updates[0].id(), "alpha@2.0.1->2.0.5");
  EXPECT_EQ(updates[1], (ToolUpdate{"beta", "1.0.0", "0.9.0", start}));
  EXPECT_EQ(known.at("gamma"), "3.0.0-rc.1");
  EXPECT_TRUE(policy.toolUpdates(current, known, start + 1h).empty());

  TemporaryHome home;
  UserDefaults defaults(home / "defaults.json");
  ASSERT_TRUE(NotificationPolicy::saveToolUpdates(defaults, updates));
  ASSERT_TRUE(NotificationPolicy::saveKnownToolVersions(defaults, known));
  UserDefaults reopened(home / "defaults.json");
  EXPECT_EQ(NotificationPolicy::loadToolUpdates(reopened), updates);
  EXPECT_EQ(NotificationPolicy::loadKnownToolVersions(reopened), known);
  // The first 45 characters end right after the "to" field, which keeps the date out of the
  // comparison.
  EXPECT_EQ(writeJSON(*reopened.value(NotificationPolicy::toolUpdatesKey)).substr(0, 45),
            R"([{"tool":"alpha","from":"2.0.1","to":"2.0.5",)");
}

TEST(NotificationPolicyTests, ReleaseNotesBetweenTheTwoVersions) {
  // The notes are listed out of order on purpose of the check: the result must come back as 1.1.0,
  // 1.2.0, sorted by version.
  RulePack pack = packFromJSON("[]", R"([{"id":"claude","name":"Claude Code","hookEvents":[],"configFiles":[],
      "leftovers":[],"releaseNotes":[{"version":"1.3.0","notes":["d"]},{"version":"1.0.0","notes":["a"]},
      {"version":"1.2.0","notes":["c"]},{"version":"1.1.0","notes":["b"]}]}])");
  struct Case {
    const char* name;
    ToolUpdate update;
    std::vector<std::string> versions;
  };
  // The old version is excluded and the new one included, so 1.0.0 to 1.2.0 gives 1.1.0 and 1.2.0.
  // The old version needn't have notes itself: 1.0.5 gives the same two. Version numbers are also
  // found inside longer text, and if either can't be read, or the pack doesn't know the tool, the
  // result is empty.
  const Case cases[] = {
      {"strict", {"claude", "1.0.0", "1.2.0", start}, {"1.1.0", "1.2.0"}},
      {"lenient", {"claude", "claude 1.0.5 (x)", "claude 1.2.0 (x)", start}, {"1.1.0", "1.2.0"}},
      {"unreadable to", {"claude", "1.0.0", "soon", start}, {}},
      {"unreadable from", {"claude", "?", "1.2.0", start}, {}},
      {"unknown tool", {"other", "1.0.0", "1.2.0", start}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> versions;
    for (const ReleaseNote& note : c.update.releaseNotes(pack)) versions.push_back(note.version);
    EXPECT_EQ(versions, c.versions);
  }
}

}  // namespace
}  // namespace lanternwick
