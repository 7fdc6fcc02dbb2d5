/*
 * Drives the model's session handling through a ModelHarness with scripted services: live session
 * scans, the waiting alert, usage loading and transcript search. A test first puts a function or a
 * value in the harness's service settings, then calls the model, then settles the harness or moves
 * its clock so that the result arrives before SessionsArea is read. Where the order of events
 * matters, a gate holds a service in the middle of its work, so the test can act while that work
 * is still running. The last test gives the model no rule pack and expects the same calls to reach
 * no service.
 */
#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using Activity = LiveSession::Activity;

// Builds one scanned session. The tool is the same for every session made here, so cases differ
// only in what the parameters set. Leaving out the CPU means "no reading", which is kept apart
// from a reading of 0 until the sort treats the two alike.
LiveSession session(std::int32_t pid, Activity activity, std::optional<double> cpu = std::nullopt,
                    std::optional<Date> lastActivity = std::nullopt, bool helper = false) {
  LiveSession made;
  made.process.pid = pid;
  made.toolID = "claude-code";
  made.activity = activity;
  made.cpuPercent = cpu;
  made.lastActivity = lastActivity;
  made.isBackgroundHelper = helper;
  return made;
}

// Keeps the order of the list, so comparing two results checks the order as well as which sessions
// are there.
std::vector<std::int32_t> pids(const std::vector<LiveSession>& sessions) {
  std::vector<std::int32_t> found;
  for (const auto& listed : sessions) found.push_back(listed.process.pid);
  return found;
}

// Sets what later scans return. The closure holds its own copy of the list, so a repeated refresh
// sees the same sessions, and a list made in the call's argument may go out of scope.
void scanning(ModelHarness& harness, std::vector<LiveSession> sessions) {
  harness.services().settings.liveSessions = [sessions] {
    return sessions;
  };
}

// Starts from the stored settings, so fields the change doesn't touch keep their values. Nothing
// is saved here; the caller passes the result to saveSettings.
AppSettings settingsWith(AppModel& model, const std::function<void(AppSettings&)>& change) {
  AppSettings settings = model.storedSettings();
  change(settings);
  return settings;
}

TEST(SessionsTests, SessionsAreListedWaitingWorkingIdleThenBusierFirstAndEqualsKeepScanOrder) {
  struct Case {
    std::string name;
    std::vector<LiveSession> scanned;
    std::vector<std::int32_t> listed;
  };
  // In the third case a missing reading sorts below 0.5 %, so pid 2 comes before pid 1. In the
  // last one the pids 3, 1, 2 are in neither ascending nor descending order, so a sort that broke
  // ties by pid, or wasn't stable, would show.
  const std::vector<Case> cases = {
      {"by activity",
       {session(1, Activity::idle), session(2, Activity::waiting), session(3, Activity::working)},
       {2, 3, 1}},
      {"busier first", {session(1, Activity::working, 12), session(2, Activity::working, 40)}, {2, 1}},
      {"no reading is 0 %", {session(1, Activity::working), session(2, Activity::working, 0.5)}, {2, 1}},
      {"equals keep scan order",
       {session(3, Activity::idle, 5), session(1, Activity::idle, 5), session(2, Activity::idle, 5)},
       {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    scanning(harness, c.scanned);
    harness.model().refreshLiveSessions();
    ASSERT_TRUE(harness.settle());
    // A copy, so the sort below changes only this list. The model's own list stays in scan order,
    // and sorting is left to whoever shows it.
    auto sessions = harness.model().sessions().liveSessions();
    EXPECT_EQ(pids(sessions), pids(c.scanned)) << "the model keeps scan order";
    sortLiveSessions(sessions);
    EXPECT_EQ(pids(sessions), c.listed);
  }
}

// A helper is kept in a list of its own and counts for nothing else: its 30 % stays out of the CPU
// history, and its hour of waiting is not announced. The scan itself still counts, so the area
// knows it has scanned.
TEST(SessionsTests, AHelpersOnlyScanListsNothingAndAddsAZeroToTheHistory) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  const Date longAgo = harness.clock().now() - std::chrono::hours(1);
  scanning(harness, {session(7, Activity::waiting, 30, longAgo, true)});
  model.refreshLiveSessions();
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(model.sessions().liveSessions().empty());
  EXPECT_EQ(pids(model.sessions().backgroundHelpers()), (std::vector<std::int32_t>{7}));
  EXPECT_TRUE(model.sessions().hasScannedSessions());
  // One scan adds one value even when no session is listed. The value is 0, not the helper's 30.
  EXPECT_EQ(model.sessions().sessionCPUHistory(), (std::vector<double>{0}));
  EXPECT_TRUE(harness.notifier().posted.empty());
}

// The alert time is the setting in minutes, but never less than one. With 0 stored, a wait of 59 s
// is too short and one of 61 s is announced; with 3 stored, 170 s is still short of 180.
TEST(SessionsTests, AWaitIsAnnouncedPastTheAlertTimeOfAtLeastAMinuteAndRecordedWhenSilenced) {
  struct Case {
    std::string name;
    std::int64_t minutes;
    bool notify;
    int waitedSeconds;
    std::size_t posted;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {"0 minutes is 1: not yet", 0, true, 59, 0, false},
      {"0 minutes is 1: past it", 0, true, 61, 1, true},
      {"3 minutes: not yet", 3, true, 170, 0, false},
      {"switch off: recorded, not posted", 1, false, 61, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    // Saved before the refresh, because the scan that finds the wait decides by the settings in
    // force at that moment.
    model.saveSettings(settingsWith(model, [&](AppSettings& settings) {
      settings.waitingAlertMinutes = c.minutes;
      settings.notifyWaitingAgents = c.notify;
    }));
    scanning(harness,
             {session(5, Activity::waiting, 1, harness.clock().now() - std::chrono::seconds(c.waitedSeconds))});
    model.refreshLiveSessions();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.notifier().posted.size(), c.posted);
    // The record is optional. A missing one and an empty one both mean that no wait has been
    // noted, hence the double test below.
    const auto& waits = model.notificationState().notifiedWaits;
    EXPECT_EQ(waits && !waits->empty(), c.recorded);
    if (c.posted > 0) {
      EXPECT_EQ(harness.notifier().posted.front().kind, PendingNotification::Kind::agentWaiting);
    }

    // Turning the switch on during the same wait announces nothing more.
    model.saveSettings(settingsWith(model, [](AppSettings& settings) { settings.notifyWaitingAgents = true; }));
    // In the last case the wait is 61 s old and the switch is now on, so only the record made by
    // the first scan keeps the count at 0. If silenced waits weren't recorded, turning the switch
    // on would announce an old wait.
    model.refreshLiveSessions();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.notifier().posted.size(), c.posted);
  }
}

// Progress is reported at 0, 25 and 50 of the 60 transcripts. There is no line for 60, because the
// finished summaries take its place.
TEST(SessionsTests, ASecondUsageLoadWhileOneRunsIsDroppedAndProgressComesBeforeTheResult) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  harness.services().settings.transcriptCount = 60;
  UsageRow yesterday{.day = "2025-06-08", .tool = "claude-code", .model = "m", .input = 5, .messages = 1};
  harness.services().settings.usage = [yesterday] {
    TranscriptSummary summary;
    summary.rows = {yesterday};
    return std::vector<TranscriptSummary>{summary};
  };
  // Before a load has ended there is no total at all. That differs from the zero total expected at
  // the end, when a load has run but found nothing for today.
  EXPECT_EQ(model.sessions().todayUsage(packPricer(model.config().pack())), std::nullopt);

  std::vector<std::string> lines;
  std::vector<bool> summariesWhenLine;
  // Notes with each progress line whether the summaries were already there. Three times false
  // shows that no progress arrives after the result.
  QObject::connect(&model.sessions(), &SessionsArea::changed, &model, [&](SessionsArea::Field field) {
    if (field != SessionsArea::Field::usageProgress) return;
    lines.push_back(model.sessions().usageProgress());
    summariesWhenLine.push_back(model.sessions().transcriptSummaries().has_value());
  });
  // The hold must be in place before the first load starts. Otherwise that load could finish
  // before the second call, which would then be a proper new load instead of one to drop.
  auto gate = harness.services().hold("usage");
  model.sessions().loadUsage();
  // Waits until the first load is really blocked in the service, so the next call surely meets a
  // running load.
  ASSERT_TRUE(gate->waitForWaiting(1));
  model.sessions().loadUsage();
  EXPECT_TRUE(model.sessions().isLoadingUsage());
  gate->open();
  ASSERT_TRUE(harness.settle());

  // One finished load for two calls: the second was dropped, not queued to run afterwards.
  EXPECT_EQ(harness.log().count("usage done"), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"0 of 60 sessions", "25 of 60 sessions", "50 of 60 sessions"}));
  EXPECT_EQ(summariesWhenLine, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(model.sessions().isLoadingUsage());
  // The end of a load doesn't clear the progress text, so a reader has to look at isLoadingUsage
  // to know whether it is current.
  EXPECT_EQ(model.sessions().usageProgress(), "50 of 60 sessions");
  ASSERT_TRUE(model.sessions().transcriptSummaries());
  // Nothing dated today: a zero total, still "all".
  EXPECT_EQ(model.sessions().todayUsage(packPricer(model.config().pack())), (UsageTotal{"all", "All", 0, 0, false, 0}));
}

// Uses of a skill are added up across transcripts and the latest date wins: "review" has 2 uses 30
// hours ago and 3 uses 2 hours ago, which gives 5 and the later date. "deploy" has no date and
// keeps none. The empty third summary adds nothing.
TEST(SessionsTests, SkillUsageIsMadeOnceALoadEndsAndIsCurrentWhenTheSummariesAreAnnounced) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  const Date earlier = harness.clock().now() - std::chrono::hours(30);
  const Date later = harness.clock().now() - std::chrono::hours(2);
  harness.services().settings.usage = [earlier, later] {
    TranscriptSummary first;
    first.skills = {{"review", SkillUse{2, earlier}}, {"deploy", SkillUse{1, std::nullopt}}};
    TranscriptSummary second;
    second.skills = {{"review", SkillUse{3, later}}};
    return std::vector<TranscriptSummary>{first, second, TranscriptSummary{}};
  };
  EXPECT_EQ(model.sessions().skillUsage(), std::nullopt) << "no load yet";

  std::vector<std::optional<TextMap<SkillUse>>> usageWhenAnnounced;
  QObject::connect(&model.sessions(), &SessionsArea::changed, &model, [&](SessionsArea::Field field) {
    // Reads the skill usage from inside the announcement. A listener may do the same, so the
    // merged map has to be ready before the summaries are announced, not after.
    if (field == SessionsArea::Field::transcriptSummaries) usageWhenAnnounced.push_back(model.sessions().skillUsage());
  });
  model.sessions().loadUsage();
  ASSERT_TRUE(harness.settle());

  const TextMap<SkillUse> expected{{"deploy", SkillUse{1, std::nullopt}}, {"review", SkillUse{5, later}}};
  EXPECT_EQ(model.sessions().skillUsage(), expected);
  EXPECT_EQ(usageWhenAnnounced, (std::vector<std::optional<TextMap<SkillUse>>>{expected}));

  // Summaries stored from elsewhere (the screen kit) carry theirs too.
  model.sessions().setTranscriptSummaries(std::vector<TranscriptSummary>{});
  // An empty list of summaries gives an empty map, while no summaries give no map, so "nothing
  // used" and "not loaded" stay apart.
  EXPECT_EQ(model.sessions().skillUsage(), TextMap<SkillUse>{});
  model.sessions().setTranscriptSummaries(std::nullopt);
  EXPECT_EQ(model.sessions().skillUsage(), std::nullopt);
}

// A query is trimmed first and needs at least two characters to run. It then runs 0.35 s after the
// last change, so each keystroke starts the wait again.
TEST(SessionsTests, ShortQueriesClearAndTypingQuicklyRunsOneSearchForTheWholeText) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // The path repeats the query, so a result shows which text was searched for.
  harness.services().settings.search = [](const std::string& query) {
    return std::vector<SessionStore::SearchResult>{{.path = "/t/" + query + ".jsonl", .tool = "codex"}};
  };
  model.sessions().search("rea");
  harness.advance(0.4);
  ASSERT_EQ(model.sessions().searchResults().size(), 1u);

  struct Case {
    std::string name;
    std::string query;
    std::string stored;
  };
  for (const Case& c : {Case{"one letter", "r", "r"}, Case{"two spaces and a letter", "  r\n", "r"}}) {
    SCOPED_TRACE(c.name);
    model.sessions().search("rea");
    model.sessions().search(c.query);
    EXPECT_TRUE(model.sessions().searchResults().empty());
    EXPECT_FALSE(model.sessions().isSearching());
    // The trimmed text is stored even though it is too short to be searched.
    EXPECT_EQ(model.sessions().lastSearch(), c.stored);
    harness.advance(1);
    EXPECT_TRUE(model.sessions().searchResults().empty()) << "the pending search was cancelled";
  }

  // Drops the calls logged by the searches above, so the counts below cover only the typing that
  // follows.
  harness.log().clear();
  model.sessions().search("fi");
  harness.advance(0.1);
  model.sessions().search("fix");
  harness.advance(0.1);
  model.sessions().search(" fixe ");
  EXPECT_TRUE(model.sessions().isSearching());
  // The three queries come at 0, 0.1 and 0.2 s, so this reaches 0.54 s. A wait counted from "fi"
  // would have ended at 0.35 s; counted from " fixe " it ends at 0.55 s, which the next step
  // reaches.
  harness.advance(0.34);
  EXPECT_EQ(harness.log().count("search "), 0);
  harness.advance(0.01);
  EXPECT_EQ(harness.log().calls(), (std::vector<std::string>{"search fixe 60", "search fixe 60 done"}));
  ASSERT_EQ(model.sessions().searchResults().size(), 1u);
  EXPECT_EQ(model.sessions().searchResults().front().path, "/t/fixe.jsonl");
  EXPECT_FALSE(model.sessions().isSearching());
}

TEST(SessionsTests, AnOlderSearchThatFinishesLastNeverReplacesTheNewerResults) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  auto gate = std::make_shared<Gate>();
  gate->close();
  harness.services().settings.search = [gate](const std::string& query) {
    // Only "older" blocks here, so "newer" can finish first. The function pays no heed to the stop
    // flag and returns its results anyway, which leaves it to the model to discard them.
    if (query == "older") gate->wait();
    return std::vector<SessionStore::SearchResult>{{.path = query, .tool = "codex"}};
  };
  model.sessions().search("older");
  harness.clock().advance(0.35);
  ASSERT_TRUE(gate->waitForWaiting(1));
  // A copy taken before the next search, so it still stands for the older one after "newer" has
  // begun. Stopping must show in copies of a flag.
  const StopFlag olderFlag = model.sessions().searchStop();
  model.sessions().search("newer");
  EXPECT_TRUE(olderFlag.stopped()) << "the running search is asked to stop";
  harness.clock().advance(0.35);
  ASSERT_TRUE(harness.deliverUntil([&] { return !model.sessions().searchResults().empty(); }));
  EXPECT_EQ(model.sessions().searchResults().front().path, "newer");
  // Lets the older search finish last. Its result must neither replace the newer one nor leave the
  // area marked as searching.
  gate->open();
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(model.sessions().searchResults().size(), 1u);
  EXPECT_EQ(model.sessions().searchResults().front().path, "newer");
  EXPECT_FALSE(model.sessions().isSearching());
}

TEST(SessionsTests, WithoutAPackNothingIsScannedLoadedOrPriced) {
  ModelHarness harness(std::nullopt);
  AppModel& model = harness.model();
  model.refreshLiveSessions();
  model.sessions().loadUsage();
  model.sessions().search("something");
  // Longer than the 0.35 s a search waits, so a search that had only been put off would show up in
  // the log.
  harness.advance(1);
  EXPECT_FALSE(model.sessions().hasScannedSessions());
  EXPECT_FALSE(model.sessions().isLoadingUsage());
  EXPECT_FALSE(model.sessions().isSearching());
  EXPECT_EQ(model.sessions().todayUsage(packPricer(model.config().pack())), std::nullopt);
  // Asking for a pricer without a pack is allowed and gives one with no prices.
  EXPECT_TRUE(packPricer(model.config().pack()).prices().empty());
  EXPECT_TRUE(harness.log().calls().empty());
}

}  // namespace
}  // namespace lanternwick
