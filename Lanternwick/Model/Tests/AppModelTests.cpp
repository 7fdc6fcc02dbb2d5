/*
 * Exercises AppModel through ModelHarness: which changes it announces, how it adds up what needs
 * attention, and what saving settings or asking for a check sets in motion. Tests write values
 * into the model and its areas, then read signal spies, getters and the log of calls to the fakes.
 * Work done on the pools reaches the model once it is delivered, so checks on it come after
 * settle(); a closed gate holds a job where a test has to look in between.
 */
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Unpacks the first argument of each recorded signal in the order they came, so one comparison
// covers the fields, their order and their number.
template <typename Field>
std::vector<Field> announced(const QSignalSpy& spy) {
  std::vector<Field> fields;
  for (const auto& arguments : spy) fields.push_back(arguments.at(0).value<Field>());
  return fields;
}

// Each area announces its own fields; the root announces only its own.
TEST(AppModelTests, AnnouncesChangesByTheKindOfValue) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  QSignalSpy root(&model, &AppModel::changed);
  QSignalSpy config(&model.config(), &ConfigArea::changed);
  QSignalSpy disk(&model.disk(), &DiskArea::changed);

  model.setSelection(Section::overview);  // already selected
  EXPECT_TRUE(announced<AppModel::Field>(root).empty());
  model.setSelection(Section::disk);
  EXPECT_EQ(announced<AppModel::Field>(root), std::vector{AppModel::Field::selection});

  root.clear();
  model.config().setReport(DoctorReport{});
  model.config().setReport(DoctorReport{});  // reports have no equality: every write counts
  EXPECT_EQ(announced<ConfigArea::Field>(config), (std::vector{ConfigArea::Field::report, ConfigArea::Field::report}));

  model.disk().setDiskSelection({"a"});
  model.disk().setDiskSelection({"a"});
  model.disk().changeDiskSelection([](auto& ticks) { ticks.insert("a"); });  // in place, same value
  // Three writes to the ticks make two announcements, so not every write counts here as it does
  // for reports.
  EXPECT_EQ(announced<DiskArea::Field>(disk),
            (std::vector{DiskArea::Field::diskSelection, DiskArea::Field::diskSelection}));
  EXPECT_TRUE(announced<AppModel::Field>(root).empty()) << "the root passes on no area's change";
}

// What no screen draws (services, a pending call, a running search, stop
// flags) is stored without a word to anyone listening.
TEST(AppModelTests, ServicesTasksAndStopFlagsAreStoredSilently) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  QSignalSpy root(&model, &AppModel::changed);
  QSignalSpy config(&model.config(), &ConfigArea::changed);
  QSignalSpy servers(&model.servers(), &ServersArea::changed);
  QSignalSpy sessions(&model.sessions(), &SessionsArea::changed);
  QSignalSpy disk(&model.disk(), &DiskArea::changed);

  model.startWatching();
  model.scheduleRecheck();
  // Each value is handed back to its own setter, so nothing changes but the write itself; a setter
  // that announced every write would be caught by the spies.
  model.config().setPackUpdater(model.config().packUpdater());
  model.servers().setPortScanner(model.servers().portScanner());
  model.sessions().setLiveScanner(model.sessions().liveScanner());
  model.sessions().setSessionStore(model.sessions().sessionStore());
  model.sessions().setSearchTask(std::nullopt);
  model.sessions().setSearchStop(StopFlag());
  model.disk().setCleanupStop(StopFlag());
  // Shows that startWatching and scheduleRecheck did store something; otherwise the silent spies
  // would prove nothing.
  ASSERT_NE(model.config().watcher(), nullptr);
  ASSERT_NE(model.config().recheckTask(), nullptr);
  for (const QSignalSpy* spy : {&root, &config, &servers, &sessions, &disk}) EXPECT_EQ(spy->count(), 0);
}

TEST(AppModelTests, SectionsComeFromTheirExactNames) {
  struct Case {
    std::string_view text;
    std::optional<Section> section;
  };
  // Case and spaces count: a capital or a trailing blank gives no section, not the nearest one.
  for (const Case& c : {Case{"disk", Section::disk}, Case{"Disk", std::nullopt}, Case{"disk ", std::nullopt},
                        Case{"", std::nullopt}, Case{"settings", Section::settings}}) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(sectionFromText(c.text), c.section);
  }
  struct Look {
    Section section;
    std::string_view title;
    std::string_view symbol;
  };
  for (const Look& look :
       {Look{Section::overview, "Overview", "square.grid.2x2"}, Look{Section::projects, "Projects", "folder"},
        Look{Section::sessions, "Sessions", "terminal"},
        Look{Section::ports, "Ports", "point.3.connected.trianglepath.dotted"},
        Look{Section::disk, "Disk", "internaldrive"}, Look{Section::worktrees, "Worktrees", "arrow.triangle.branch"},
        Look{Section::config, "Config", "checklist"}, Look{Section::settings, "Settings", "gearshape"}}) {
    SCOPED_TRACE(std::string(look.title));
    EXPECT_EQ(sectionTitle(look.section), look.title);
    EXPECT_EQ(sectionSymbol(look.section), look.symbol);
  }
  // Fails when a section is added, so that its title and symbol get a row in the list above.
  EXPECT_EQ(allCases<Section>().size(), 8u);
}

TEST(AppModelTests, AttentionCountAddsWhatNeedsTheUser) {
  struct Case {
    std::string name;
    std::optional<std::int64_t> freeBytes;
    std::int64_t warningGB = 20;
    std::vector<Severity> findings;
    int expected = 0;
  };
  // GB are decimal: a warning of 20 is 20'000'000'000 bytes, and the free space has to be below
  // it, not at it, to count. The last row adds one for space and two for errors, which makes 3; an
  // unknown free space adds nothing.
  const std::vector<Case> cases = {
      {"an empty model", std::nullopt, 20, {}, 0},
      {"just under the warning", 19'999'999'999, 20, {}, 1},
      {"at the warning", 20'000'000'000, 20, {}, 0},
      {"warning switched off", 1, 0, {}, 0},
      {"warnings don't count", std::nullopt, 20, {Severity::warning, Severity::info}, 0},
      {"errors count one each", 1, 20, {Severity::error, Severity::warning, Severity::error}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    AppModel& model = harness.model();
    AppSettings settings = model.storedSettings();
    settings.lowSpaceWarningGB = c.warningGB;
    model.saveSettings(settings);
    model.disk().setFreeSpace(c.freeBytes);
    // Cases without findings leave the report unset, so the count also has to work without one.
    if (!c.findings.empty()) {
      DoctorReport report;
      for (Severity severity : c.findings) report.findings.push_back(Finding{.severity = severity});
      model.config().setReport(report);
    }
    EXPECT_EQ(model.attentionCount(), c.expected);
  }
}

TEST(AppModelTests, AttentionCountTakesServersLeftBehindAndWaitingAgents) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  DevServer orphaned;
  orphaned.status = DevServer::Status::orphaned;
  orphaned.isDevServer = true;
  DevServer running;
  running.status = DevServer::Status::running;
  running.isDevServer = true;
  DevServer otherApp = orphaned;  // not a dev server: never left behind
  otherApp.isDevServer = false;
  model.servers().setServers({orphaned, running, otherApp});

  LiveSession waiting;
  waiting.activity = LiveSession::Activity::waiting;
  // Measured from the harness's virtual clock, so the age is exactly 30 s however slow the machine
  // is.
  waiting.lastActivity = harness.clock().now() - std::chrono::seconds(30);
  model.sessions().setLiveSessions({waiting});
  EXPECT_EQ(model.attentionCount(), 1);  // 30 s is under the one-minute alert
  // 30 s more make the wait exactly 60 s, which already counts: one server left behind plus one
  // agent gives 2. Nothing is written to the model in between, so the count must be worked out
  // from the clock when asked.
  harness.clock().advance(30);
  EXPECT_EQ(model.attentionCount(), 2);
  EXPECT_EQ(model.waitingAgentCount(), 1);
}

// The tray counts a waiting agent only while the user wants to hear of them.
TEST(AppModelTests, WaitingAgentsCountNothingWhileTheirNotificationsAreOff) {
  AppSettings stored;
  stored.notifyWaitingAgents = false;
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = stored});
  AppModel& model = harness.model();
  LiveSession waiting;
  waiting.activity = LiveSession::Activity::waiting;
  // Ten minutes is well past the one-minute alert, so the setting alone keeps the counts at 0.
  waiting.lastActivity = harness.clock().now() - std::chrono::minutes(10);
  model.sessions().setLiveSessions({waiting});
  EXPECT_EQ(model.waitingAgentCount(), 0);
  EXPECT_EQ(model.attentionCount(), 0);

  stored.notifyWaitingAgents = true;
  // The counts follow the saved setting at once, without the session being set again.
  model.saveSettings(stored);
  EXPECT_EQ(model.waitingAgentCount(), 1);
  EXPECT_EQ(model.attentionCount(), 1);
}

TEST(AppModelTests, SavingReorderedFoldersChecksThenRestartsTheWatcher) {
  AppSettings stored;
  stored.watchedFolders = {"~/a", "~/b"};
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = stored});
  AppModel& model = harness.model();
  ASSERT_FALSE(model.isFirstRun());

  // Held before the save, so the check can't finish before the test has looked at the log.
  auto check = harness.services().hold("check");
  AppSettings reordered = stored;
  reordered.watchedFolders = {"~/b", "~/a"};
  model.saveSettings(reordered);
  ASSERT_TRUE(check->waitForWaiting(1));
  // Passes on whatever has been posted, so a watcher started too early would already be in the
  // log.
  harness.deliver();
  EXPECT_EQ(harness.log().count("watch start"), 0) << "the watcher waits for the check";
  check->open();
  ASSERT_TRUE(harness.settle());
  // The same folders in another order count as a change. The whole log is compared, so an extra
  // check or a second start fails too.
  EXPECT_EQ(harness.log().calls(), (std::vector<std::string>{"make checker", "check", "check done", "watch start 8"}));
  EXPECT_EQ(SettingsStore(harness.defaults()).load(), reordered);
}

TEST(AppModelTests, SavingOtherFieldsOrEqualSettingsStartsNothingButIsStored) {
  AppSettings stored;
  stored.watchedFolders = {"~/a"};
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = stored});
  AppModel& model = harness.model();
  QSignalSpy spy(&model, &AppModel::changed);

  AppSettings changed = stored;
  changed.lowSpaceWarningGB = 5;
  model.saveSettings(changed);
  // Equal to the save before it, so it announces nothing: two saves, one field expected below.
  model.saveSettings(changed);
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(harness.log().calls().empty());
  EXPECT_EQ(announced<AppModel::Field>(spy), std::vector{AppModel::Field::storedSettings});

  // Equal settings are still written: a hand-edited file gets the model's record back.
  ASSERT_TRUE(harness.defaults().setString("Lanternwick.settings", "garbage").has_value());
  // The model already holds these settings, so a save that skipped equal values would leave the
  // garbage in place.
  model.saveSettings(changed);
  EXPECT_EQ(SettingsStore(harness.defaults()).load(), changed);
}

TEST(AppModelTests, ACheckRequestWhileOneRunsIsDroppedAndNoneRunsWithoutAPack) {
  ModelHarness harness(RulePack{});
  auto check = harness.services().hold("check");
  harness.model().runCheck();
  // No result has been delivered between the two requests, so this one meets a check still under
  // way.
  harness.model().runCheck();
  ASSERT_TRUE(check->waitForWaiting(1));
  check->open();
  ASSERT_TRUE(harness.settle());
  // The ends are counted, as count("check") would take in "check done" as well.
  EXPECT_EQ(harness.log().count("check done"), 1);
  EXPECT_TRUE(harness.model().config().report().has_value());
  EXPECT_FALSE(harness.model().config().isChecking());

  ModelHarness withoutPack(std::nullopt);
  withoutPack.model().runCheck();
  ASSERT_TRUE(withoutPack.settle());
  // Without a pack the request ends before it reaches the checker, and packError holds the reason.
  EXPECT_EQ(withoutPack.log().count("check"), 0);
  EXPECT_EQ(withoutPack.model().config().packError(), "The built-in rule pack is missing.");
}

}  // namespace
}  // namespace lanternwick
