/*
 * Checks what the model does as it is made and started: whether this is a first run, which folders
 * and rule pack it begins with, and when its repeated work happens. What the model reads while
 * being made, such as stored settings, build keys and an installed pack, goes in through the
 * harness options; service answers can be set later, before the call that needs them. Time passes
 * only when a test moves the harness clock, so waits are checked to a fraction of a second. The
 * log of service calls then shows what ran and how often.
 */
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Tests/Support/PackBuilding.hpp"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace lanternwick {
namespace {

// A pack whose only content is its default watched folders, which a first run starts from.
RulePack packWithFolders(std::vector<std::string> folders) {
  RulePack pack;
  pack.defaults.watchedFolders = std::move(folders);
  return pack;
}

TEST(StartupTests, AFirstRunKeepsOnlyDefaultFoldersThatAreFolders) {
  // Of the three defaults, the first is made as a folder, the second as a file, and the third
  // isn't made at all. Only "~/code" may remain. The home folder has to be filled through the
  // options, since the model looks at it while being made.
  ModelHarness harness(ModelHarness::Options{.pack = packWithFolders({"~/code", "~/notes.txt", "~/missing"}),
                                             .prepareHome = [](const std::string& home) {
                                               QDir().mkpath(QString::fromStdString(home + "/code"));
                                               std::ofstream(home + "/notes.txt") << "not a folder";
                                             }});
  EXPECT_TRUE(harness.model().isFirstRun());
  // No start() comes before this: the defaults are already filtered once the model exists.
  EXPECT_EQ(harness.model().storedSettings().watchedFolders, std::vector<std::string>{"~/code"});
}

TEST(StartupTests, FirstRunSuggestionsAreAppendedOnlyWhenThereAreAny) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // Nothing to suggest: no settings are saved (the first start alone is
  // remembered).
  model.start();
  // Moves no time, but lets work that is due at once run. Settling then waits for what that work
  // began.
  harness.advance(0);
  ASSERT_TRUE(harness.settle());
  // Reads the saved settings themselves, not the model's copy, which would have values either way.
  EXPECT_FALSE(SettingsStore(harness.defaults()).load().has_value());
}

// The first start in a home is remembered as it happens, so only that one
// opens as a first run, whether or not a setting was ever saved.
TEST(StartupTests, OnlyTheFirstStartInAHomeIsAFirstRun) {
  struct Case {
    const char* name;
    bool settingsSaved;
    bool startedBefore;
    bool firstRun;
  };
  // Either trace is enough to make it a later start. The third case covers homes whose settings
  // were saved while the start itself left no mark.
  const Case cases[] = {
      {"nothing stored", false, false, true},
      {"a start before, nothing saved", false, true, false},
      {"settings saved by a start that didn't remember it", true, false, false},
      {"settings saved and a start before", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // start() is never called here, so both the answer and the mark checked below come from making
    // the model. The earlier mark must therefore be written by prepareDefaults, before the model
    // reads it.
    ModelHarness harness(ModelHarness::Options{
        .pack = RulePack{},
        .storedSettings = c.settingsSaved ? std::optional<AppSettings>(AppSettings{}) : std::nullopt,
        .prepareDefaults = [&c](UserDefaults& defaults) {
          if (c.startedBefore) (void)defaults.setBoolean(AppModel::startedBeforeKey, true);
        }});
    EXPECT_EQ(harness.model().isFirstRun(), c.firstRun);
    // What the next start reads.
    EXPECT_EQ(harness.defaults().boolean(AppModel::startedBeforeKey), std::optional<bool>(true)) << "remembered";
  }
}

TEST(StartupTests, FirstRunSuggestionsThatAreNewAreAppendedThenCheckedAndWatched) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  AppSettings settings = model.storedSettings();
  settings.watchedFolders = {"~/code"};
  settings.dismissedSuggestions = {"~/old"};
  model.saveSettings(settings);  // a first run keeps being one until this; set what it starts with
  ASSERT_TRUE(harness.settle());
  // Saving the settings above may have logged calls of its own. Clearing them leaves the checks
  // and watchers that belong to the start.
  harness.log().clear();
  // Two of the four are new. "~/code/inner" lies inside a folder already watched and "~/old" was
  // dismissed, so "~/work" and "~/play" are appended, in this order, after "~/code".
  harness.services().settings.suggestions = {{"~/work", 3}, {"~/code/inner", 2}, {"~/old", 2}, {"~/play", 1}};
  model.start();
  harness.advance(0);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.storedSettings().watchedFolders, (std::vector<std::string>{"~/code", "~/work", "~/play"}));
  // The addition must also reach the saved settings, or the folders would be gone at the next
  // start, which is no longer a first run.
  EXPECT_EQ(SettingsStore(harness.defaults()).load()->watchedFolders, model.storedSettings().watchedFolders);
  // The watcher ends up over the four agent folders, the two system folders
  // and the three watched folders. (Other start-up work, such as the live
  // loop's free-space read, may land after it: only the last watcher counts.)
  const auto calls = harness.log().calls();
  // Searches from the end of the log, as the watcher may be started more than once while the
  // folders are being added.
  const auto lastWatch = std::find_if(calls.rbegin(), calls.rend(),
                                      [](const std::string& call) { return call.starts_with("watch start"); });
  // Must stop the test if no watcher was started, because the next line reads through the
  // iterator.
  ASSERT_NE(lastWatch, calls.rend());
  EXPECT_EQ(*lastWatch, "watch start 9");
  EXPECT_GE(harness.log().count("check done"), 1);
}

// Stored settings make this a later start. The folders are then the user's own choice, so
// suggestions are listed but change neither the model's settings nor the saved ones.
TEST(StartupTests, ALaterStartOffersSuggestionsButNeverAddsThem) {
  AppSettings stored;
  stored.watchedFolders = {"~/code"};
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = stored});
  AppModel& model = harness.model();
  ASSERT_FALSE(model.isFirstRun());
  harness.services().settings.suggestions = {{"~/work", 3}, {"~/play", 1}};
  model.start();
  harness.advance(0);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(model.suggestions().size(), 2u) << "they are still offered";
  EXPECT_EQ(model.storedSettings().watchedFolders, std::vector<std::string>{"~/code"});
  EXPECT_EQ(SettingsStore(harness.defaults()).load()->watchedFolders, std::vector<std::string>{"~/code"});
}

TEST(StartupTests, WithoutAPackTheErrorIsKeptNoServiceIsMadeAndLowSpaceIsStillRead) {
  ModelHarness harness(std::nullopt);
  AppModel& model = harness.model();
  EXPECT_EQ(model.config().packError(), "The built-in rule pack is missing.");
  EXPECT_EQ(model.servers().portScanner(), nullptr);
  EXPECT_EQ(model.sessions().liveScanner(), nullptr);
  EXPECT_EQ(model.sessions().sessionStore(), nullptr);
  EXPECT_EQ(model.config().packUpdater(), nullptr);
  // Free space needs no rule pack, so this one reading goes on while the rest of the model has
  // nothing to work with.
  harness.services().settings.freeBytes = 5'000'000'000;
  model.start();
  harness.advance(0);
  harness.advance(20);
  harness.advance(20);
  // One read at the start and one after each 20 s wait makes three. This shows that the loop
  // itself runs without a pack, not just its first pass.
  EXPECT_GE(harness.log().count("freeBytes"), 3);
  EXPECT_EQ(model.disk().freeSpace(), 5'000'000'000);
  EXPECT_EQ(harness.log().count("check"), 0);
  EXPECT_EQ(model.config().watcher(), nullptr);
}

TEST(StartupTests, TheUpdaterNeedsBothKeysAndAUsableAddress) {
  struct Case {
    std::string name;
    std::map<std::string, std::string, std::less<>> keys;
    bool updater;
  };
  // Each case but the last lacks something: both keys, the address, or an address that can be
  // used. One unusable value is enough for no updater to be made.
  const std::vector<Case> cases = {
      {"no keys", {}, false},
      {"no address", {{"LWRulePackPublicKey", "key"}}, false},
      {"not an address", {{"LWRulePackURL", "not a url"}, {"LWRulePackPublicKey", "key"}}, false},
      {"both", {{"LWRulePackURL", "https://packs.example/rulepack.json"}, {"LWRulePackPublicKey", "key"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Build info is read by the constructor, so it goes in through a model of its own.
    auto pack = RulePack{};
    pack.version = "1.0.0";
    ModelHarness harness(ModelHarness::Options{.pack = pack, .buildKeys = c.keys});
    EXPECT_EQ(harness.model().config().packUpdater() != nullptr, c.updater);
    // The configuration reaches the service factory only when an updater is made, so a refused
    // address is never passed on.
    EXPECT_EQ(harness.services().updaterConfiguration().has_value(), c.updater);
  }
}

// An installed pack with a higher version takes over from the bundled one, which stays available
// beside it.
TEST(StartupTests, AnInstalledNewerPackDrivesTheModelFromTheStart) {
  RulePack bundled;
  bundled.version = "1.0.0";
  RulePack installed = bundled;
  installed.version = "2.0.0";
  ModelHarness harness(ModelHarness::Options{
      .pack = bundled,
      .buildKeys = {{"LWRulePackURL", "https://packs.example/p.json"}, {"LWRulePackPublicKey", "k"}},
      .installedPack = installed});
  EXPECT_EQ(harness.model().config().pack()->version, "2.0.0");
  EXPECT_EQ(harness.model().config().bundledPack()->version, "1.0.0");

  // The same installed pack, but no address or key in the build: the model stays with the bundled
  // 1.0.0.
  ModelHarness withoutAddress(ModelHarness::Options{.pack = bundled, .installedPack = installed});
  EXPECT_EQ(withoutAddress.model().config().pack()->version, "1.0.0");
}

// A check is due when more than 86400 s have gone by since the last one, judged at the pass 1800 s
// after the start. Exactly a day is not enough; one second more is.
TEST(StartupTests, TheFirstRulePackCheckComesWithTheFirstHalfHourlyPassWhenDue) {
  struct Case {
    std::string name;
    std::optional<double> lastCheckAgo;  // seconds before the 1800 s pass
    bool checks;
  };
  for (const Case& c : {Case{"never checked", std::nullopt, true}, Case{"exactly a day", 86400, false},
                        Case{"a day and a second", 86401, true}}) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(ModelHarness::Options{
        .pack = RulePack{},
        .buildKeys = {{"LWRulePackURL", "https://packs.example/p.json"}, {"LWRulePackPublicKey", "k"}}});
    if (c.lastCheckAgo) {
      // Counted back from the pass, not from now, so the age is exact when it is judged. For 86401
      // the stored time is 84601 s before the start, and 1800 s later the age is 86401.
      const Date at =
          harness.clock().now() + std::chrono::seconds(1800) - std::chrono::seconds(static_cast<long>(*c.lastCheckAgo));
      ASSERT_TRUE(
          harness.defaults().setNumber(AppModel::lastRulePackCheckKey, secondsSinceReferenceDate(at)).has_value());
    }
    harness.model().start();
    harness.advance(0);
    // One second short of the pass. Even a pack that has never been checked isn't looked up at the
    // start itself.
    harness.advance(1799);
    EXPECT_EQ(harness.log().count("packUpdate"), 0);
    harness.advance(1);
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.log().count("packUpdate done"), c.checks ? 1 : 0);
  }
}

TEST(StartupTests, TheLiveLoopWaits3sWithAScreenAnd20sWithout) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  model.start();
  harness.advance(0);
  ASSERT_EQ(harness.log().count("portScan done"), 1);
  // The loop looks at its wait in ticks of 0.25 s, so this stops one tick short of 20 s.
  harness.advance(19.75);
  EXPECT_EQ(harness.log().count("portScan done"), 1);
  harness.advance(0.25);
  EXPECT_EQ(harness.log().count("portScan done"), 2) << "20 s without a live screen";

  // The first live screen opens mid-wait: a refresh at once, and the wait
  // ends within a tick.
  harness.advance(5);
  model.servers().viewerAppeared();
  harness.advance(0);
  // Counted after the refresh that the opening screen caused, so the numbers below cover only the
  // scans made by the loop.
  const int before = harness.log().count("portScan done");
  // Only 5 s of the 20 s wait had passed, but 3 s is now the limit, so the next tick ends it. The
  // two steps after this measure a full 3 s wait, again stopping one tick short first.
  harness.advance(0.25);
  EXPECT_EQ(harness.log().count("portScan done"), before + 1);
  harness.advance(2.75);
  EXPECT_EQ(harness.log().count("portScan done"), before + 1);
  harness.advance(0.25);
  EXPECT_EQ(harness.log().count("portScan done"), before + 2) << "3 s with one";

  // Closing it mid-wait changes nothing for this wait.
  harness.advance(1);
  model.servers().viewerDisappeared();
  // With the 1 s before closing this makes 3 s, and the scan still comes. The longer wait applies
  // from the next round on.
  harness.advance(2);
  EXPECT_EQ(harness.log().count("portScan done"), before + 3);
}

TEST(StartupTests, ABurstOfChangesGivesOneCheckAndAChangeDuringACheckIsNotLost) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  // Only the watching is started, not the whole model, so the checks in the log come from changes
  // or from this test.
  model.startWatching();
  auto changed = harness.services().lastWatchHandler();
  ASSERT_TRUE(changed);
  // The changes come 1 s apart and each one starts the 3 s wait again. After the loop 1 s has
  // passed since the last change; 1.9 more makes 2.9, still too early, and the final 0.1 completes
  // the 3 s.
  for (int change = 0; change < 10; ++change) {
    changed({"/x"});
    // Hands the change to the model before time moves on, so the wait is counted from the right
    // moment.
    harness.deliver();
    harness.advance(1);
  }
  harness.advance(1.9);
  EXPECT_EQ(harness.log().count("check"), 0);
  harness.advance(0.1);
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("check done"), 1) << "3 s after the last change";

  // Keeps a check running, so the next change arrives and its wait ends while the model is busy.
  // The re-check must then be kept for later, neither dropped nor started alongside.
  auto gate = harness.services().hold("check");
  model.runCheck();
  ASSERT_TRUE(gate->waitForWaiting(1));
  changed({"/x"});
  harness.deliver();
  harness.clock().advance(3);  // the re-check falls due while the check reads
  harness.deliver();
  gate->open();
  ASSERT_TRUE(harness.settle());
  // Runs the check that was put off, which only begins once the held one has ended.
  harness.advance(0);
  ASSERT_TRUE(harness.settle());
  // One for the burst, one held at the gate and one follow-up make 3. A lost change would give 2.
  EXPECT_EQ(harness.log().count("check done"), 3) << "exactly one follow-up check";
}

// Only an update that brought a new pack may change anything beyond the status text. The other two
// outcomes leave the pack, the port scanner and the findings as they were.
TEST(StartupTests, RulePackUpdateStatusesAndWhatANewPackReplaces) {
  struct Case {
    RulePackUpdater::Outcome outcome;
    std::string status;
  };
  const std::vector<Case> cases = {
      {{RulePackUpdater::Outcome::Kind::updated, "1.3.0"}, "Updated to 1.3.0"},
      {{RulePackUpdater::Outcome::Kind::upToDate, "1.2.0"}, "Up to date (1.2.0)"},
      {{RulePackUpdater::Outcome::Kind::failed, "The signature doesn't match."},
       "Couldn't check: The signature doesn't match."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    RulePack installed;
    installed.version = "1.3.0";
    ModelHarness harness(ModelHarness::Options{
        .pack = RulePack{},
        .buildKeys = {{"LWRulePackURL", "https://packs.example/p.json"}, {"LWRulePackPublicKey", "k"}}});
    AppModel& model = harness.model();
    harness.services().settings.packUpdate = c.outcome;
    // Holds the update, because the "Checking" status would otherwise be replaced before it could
    // be read.
    auto gate = harness.services().hold("packUpdate");
    const auto liveScanner = model.sessions().liveScanner();
    const auto portScanner = model.servers().portScanner();
    model.checkRulePackUpdate();
    EXPECT_EQ(model.config().rulePackStatus(), "Checking\u2026");
    // Set in each case, even where nothing was updated, so the version check below shows that the
    // model takes up an installed pack only when told of an update.
    harness.services().settings.installedPack = installed;
    gate->open();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(model.config().rulePackStatus(), c.status);
    // The time is stored after a failure too, so a failed check counts as the day's check.
    EXPECT_TRUE(harness.defaults().number(AppModel::lastRulePackCheckKey).has_value());
    const bool updated = c.outcome.kind == RulePackUpdater::Outcome::Kind::updated;
    EXPECT_EQ(model.config().pack()->version, updated ? "1.3.0" : "");
    // The live scanner stays the same object even after an update, while the port scanner is made
    // anew from the new pack. Work that keeps a port scanner across an update would hold the old
    // one.
    EXPECT_EQ(model.sessions().liveScanner(), liveScanner);
    EXPECT_EQ(model.servers().portScanner() != portScanner, updated);
    // New rules can change the findings, so an update is followed by one check.
    EXPECT_EQ(harness.log().count("check done"), updated ? 1 : 0);
  }
}

TEST(StartupTests, TheWatcherCoversTheAgentSystemAndWatchedFolders) {
  AppSettings settings;
  settings.watchedFolders = {"~/code", "/srv/work"};
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{}, .storedSettings = settings});
  harness.model().startWatching();
  const std::string home = harness.home();
  // The order is part of what is compared: agent folders in the home, the two system folders, then
  // the watched ones as stored. "~/code" is written out in full, while "/srv/work" passes
  // unchanged.
  EXPECT_EQ(harness.services().lastWatchPaths(),
            (std::vector<std::string>{home + "/.claude", home + "/.codex", home + "/.cursor", home + "/.agents",
                                      "/etc/claude-code", "/etc/codex", home + "/code", "/srv/work"}));
}

TEST(StartupTests, TheWatchFilterFindsTheProjectNoHigherThanTheHomeFolder) {
  // A file only a project names: a change to it counts inside a repository,
  // and a repository above the home folder is none of the user's projects.
  const RulePack pack = packFromJSON("[]", R"([{"id":"one","name":"One","hookEvents":[],"leftovers":[],
      "configFiles":[{"id":"one-notes","path":"{project}/**/NOTES.md","kind":"instructions",
                      "scope":"project","format":"markdown"}]}])");
  struct Case {
    const char* name;
    const char* repository;  // from the home folder
    bool counts;
  };
  // The changed file is the same in the three cases and only the place of the .git folder differs.
  // For "." the project is the home folder and the file lies two folders down, which the pattern
  // allows. For ".." the search upwards must stop at the home folder before it finds the
  // repository.
  const Case cases[] = {
      {"a repository inside the home folder", "code/app", true},
      {"the home folder itself a repository", ".", true},
      {"only a repository above the home folder", "..", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(ModelHarness::Options{.pack = pack, .prepareHome = [&](const std::string& home) {
                                                 QDir().mkpath(
                                                     QString::fromStdString(home + "/" + c.repository + "/.git"));
                                               }});
    harness.model().startWatching();
    // The filter is the one handed over with the watcher, so startWatching has to come first.
    const ServiceFactory::WatchFilter filter = harness.services().lastWatchFilter();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter(harness.home() + "/code/app/NOTES.md"), c.counts);
  }
}

}  // namespace
}  // namespace lanternwick
