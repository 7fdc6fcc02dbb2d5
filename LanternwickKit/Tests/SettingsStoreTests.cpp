/*
 * Checks how the settings record is saved, loaded, brought into range and first filled from a rule
 * pack. Most tests either save a record through a store and open the same file again, or put
 * hand-written JSON under the settings key and look at what loads. A UserDefaults object opened
 * anew on the file separates what reached the disk from what is only in memory. The record in
 * which every field is changed is the common starting point, from which tests alter single fields.
 */
#include "LanternwickKit/System/SettingsStore.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

namespace lanternwick {
namespace {

// Broken JSON marks the test as failed but goes on with an empty value, because ASSERT can't be
// used in a function that returns something.
Value parsed(std::string_view json) {
  auto root = JSONParser{}.parse(json);
  EXPECT_TRUE(root) << json;
  return root ? root->value : Value();
}

// The settings a store holding `json` under the settings key loads.
std::optional<AppSettings> loadedFrom(const std::string& json) {
  // The folder is declared before the defaults that use it and so outlives them. The value is set
  // directly and not through save, which lets a test load records that the settings type itself
  // would never write.
  TemporaryFolder folder;
  UserDefaults defaults(folder / "defaults.json");
  EXPECT_TRUE(defaults.setValue("Lanternwick.settings", parsed(json)));
  return SettingsStore(defaults).load();
}

// A record in which every field differs from its default.
AppSettings changedSettings() {
  // The numbers lie within the ranges applied on loading, or the round trip would change them. The
  // tab in a path and the project with no entries test the writing of such values. A new field has
  // to be added here, since one left at its default would pass the round trip even if it were
  // never saved.
  return AppSettings{
      .watchedFolders = {"~/code", "/srv/work", "/srv/tab\there"},
      .extraProtectedPorts = {5432, 8080},
      .worktreeAgeDays = 7,
      .buildOutputAgeDays = 45,
      .transcriptAgeDays = 365,
      .launchAtLogin = true,
      .notifyStrayServers = false,
      .notifyConfigIssues = false,
      .notifyWeeklyDisk = true,
      .dismissedSuggestions = {"~/old"},
      .autoStopStrayServers = true,
      .autoStopAfterHours = 12,
      .autoCleanWeekly = true,
      .lowSpaceWarningGB = 50,
      .notifyLowSpace = false,
      .notifyWaitingAgents = false,
      .waitingAlertMinutes = 5,
      .trustedProjectFolders = {"/home/u/code/shop"},
      .trustedProjects = {{"/home/u/code/shop", {"ab12", "cd34"}}, {"/home/u/code/site", {}}},
      .historyLimitMB = 500,
  };
}

TEST(SettingsStoreTests, NothingStoredThenARoundTripOfEveryFieldWithAllKeysWritten) {
  TemporaryFolder folder;
  UserDefaults defaults(folder / "defaults.json");
  SettingsStore store(defaults);
  // Nothing stored is nullopt and not a record of defaults, so a caller can tell a first run from
  // saved settings.
  EXPECT_EQ(store.load(), std::nullopt);

  store.save(changedSettings());
  EXPECT_EQ(SettingsStore(defaults).load(), changedSettings());
  // Opened from the file, so this comparison fails if the record had stayed in memory only.
  UserDefaults reopened(folder / "defaults.json");
  EXPECT_EQ(SettingsStore(reopened).load(), changedSettings());

  // Every key, every time, each the field's name; the defaults too.
  store.save(AppSettings{});
  auto stored = defaults.value("Lanternwick.settings");
  ASSERT_TRUE(stored && stored->isObject());
  std::set<std::string> keys;
  for (const Member& member : *stored->objectMembers()) keys.emplace(member.key());
  // The sets must be equal, so a key that is missing and a key too many both fail. A new field of
  // the record needs its name here.
  EXPECT_EQ(keys, (std::set<std::string>{
                      "watchedFolders",      "extraProtectedPorts",   "worktreeAgeDays",      "buildOutputAgeDays",
                      "transcriptAgeDays",   "launchAtLogin",         "notifyStrayServers",   "notifyConfigIssues",
                      "notifyWeeklyDisk",    "dismissedSuggestions",  "autoStopStrayServers", "autoStopAfterHours",
                      "autoCleanWeekly",     "lowSpaceWarningGB",     "notifyLowSpace",       "notifyWaitingAgents",
                      "waitingAlertMinutes", "trustedProjectFolders", "trustedProjects",      "historyLimitMB"}));
  ASSERT_TRUE(stored->lookup("worktreeAgeDays"));
  // The text is compared, so the number must be written as a plain 14 without a fraction.
  EXPECT_EQ(writeJSON(stored->lookup("worktreeAgeDays")->value), "14");
}

// A screen saves what it shows each time it is touched: an unchanged record
// never rewrites the file.
TEST(SettingsStoreTests, SavingUnchangedSettingsNeverRewritesTheFile) {
  TemporaryFolder folder;
  UserDefaults defaults(folder / "defaults.json");
  SettingsStore store(defaults);
  store.save(changedSettings());
  const std::size_t afterFirst = defaults.fileWrites();
  // The whole record goes to disk in one write, not one for each key.
  EXPECT_EQ(afterFirst, 1u);
  for (int save = 0; save < 500; ++save) store.save(changedSettings());
  EXPECT_EQ(defaults.fileWrites() - afterFirst, 0u);

  // Read back from the file (with positions), then saved unchanged: still none.
  UserDefaults reopened(folder / "defaults.json");
  // Values parsed from the file know their positions in it, while freshly built ones don't. No
  // write here means that the comparison with the stored record ignores positions.
  SettingsStore(reopened).save(*SettingsStore(reopened).load());
  EXPECT_EQ(reopened.fileWrites(), 0u);

  AppSettings changed = changedSettings();
  changed.worktreeAgeDays = 8;
  store.save(changed);
  EXPECT_EQ(defaults.fileWrites(), afterFirst + 1);
  EXPECT_EQ(SettingsStore(defaults).load(), changed);
}

// A key whose value can't be used falls back to its default and leaves the others as stored. The
// records built first are the expected results of the cases below.
TEST(SettingsStoreTests, EachKeyDecodesOnItsOwn) {
  AppSettings onlyAge;
  onlyAge.worktreeAgeDays = 7;
  AppSettings badFlagKeepsTheRest = changedSettings();
  badFlagKeepsTheRest.launchAtLogin = false;
  AppSettings onlyOldTrust;
  onlyOldTrust.trustedProjectFolders = {"/home/u/code/shop"};
  AppSettings badTrustKeepsTheOldList = changedSettings();
  badTrustKeepsTheOldList.trustedProjects = {};
  // Both lists end up empty although each has one good element, and the two ages return to their
  // defaults, 14 and 30.
  AppSettings badEntries = changedSettings();
  badEntries.watchedFolders = {};
  badEntries.extraProtectedPorts = {};
  badEntries.worktreeAgeDays = 14;
  badEntries.buildOutputAgeDays = 30;

  // The full record with some keys' values replaced.
  auto changedWith = [](std::vector<std::pair<std::string_view, std::string_view>> replacements) {
    // Replaces values by key in a copy of the full record and returns it as JSON text. A key that
    // isn't in the record is skipped silently, so a misspelt one would leave the record unchanged.
    const Value whole = changedSettings().jsonValue();
    const Value::Members stored = *whole.objectMembers();
    Value::Object members(stored.begin(), stored.end());
    for (Member& member : members) {
      for (const auto& [key, json] : replacements) {
        if (member.key() == key) member.value.value = parsed(json);
      }
    }
    return writeJSON(Value::object(std::move(members)));
  };

  struct Case {
    const char* name;
    std::string json;
    std::optional<AppSettings> settings;
  };
  // A null counts as a missing key. An element of the wrong type, such as 3 among folders or 1.5
  // among ports, discards its whole list. Only a stored value that isn't an object gives nullopt;
  // an empty object gives the defaults.
  const Case cases[] = {
      {"empty object", "{}", AppSettings{}},
      {"only one key", R"({"worktreeAgeDays": 7})", onlyAge},
      {"nulls", R"({"worktreeAgeDays": null, "watchedFolders": null})", AppSettings{}},
      {"unknown keys", R"({"theme": "dark", "worktreeAgeDays": 7})", onlyAge},
      {"a text where a Boolean belongs", changedWith({{"launchAtLogin", R"("yes")"}}), badFlagKeepsTheRest},
      {"fractions, huge numbers and non-texts in lists",
       changedWith({{"watchedFolders", R"(["~/a", 3])"},
                    {"extraProtectedPorts", "[80, 1.5]"},
                    {"worktreeAgeDays", "7.5"},
                    {"buildOutputAgeDays", "1e300"}}),
       badEntries},
      {"folders trusted before entries were", R"({"trustedProjectFolders": ["/home/u/code/shop"]})", onlyOldTrust},
      {"a bad trust list keeps the folders", changedWith({{"trustedProjects", R"([{"folder": 3}])"}}),
       badTrustKeepsTheOldList},
      {"a text instead of the record", R"("written by another program")", std::nullopt},
      {"an array instead of the record", "[]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loadedFrom(c.json), c.settings);
  }
}

TEST(SettingsStoreTests, IntegersNoDoubleHoldsSurviveASaveAndLoad) {
  struct Case {
    std::string name;
    int64_t number;
  };
  // A double holds every integer only up to 2^53, which is 9007199254740992. The next one, ending
  // in 993, would come back ending in 992 if it passed through a double on the way.
  const Case cases[] = {
      {"one past 2^53", 9007199254740993},    {"the largest", INT64_MAX},        {"the smallest", INT64_MIN},
      {"one below -2^53", -9007199254740993}, {"2^53 itself", 9007199254740992},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    AppSettings settings = changedSettings();
    settings.lowSpaceWarningGB = c.number;
    settings.extraProtectedPorts = {c.number, 8080};
    {
      UserDefaults defaults(folder / "defaults.json");
      // Saving writes the number as it is, even far outside the range; limits are applied on
      // loading.
      SettingsStore(defaults).save(settings);
    }
    // Looks for the exact digits in the file's text. A file that can't be read counts as empty and
    // fails the check.
    EXPECT_NE(readFile(folder / "defaults.json").value_or("").find(std::to_string(c.number)), std::string::npos);
    UserDefaults reopened(folder / "defaults.json");
    const std::optional<Value> stored = reopened.value("Lanternwick.settings");
    ASSERT_TRUE(stored && stored->lookup("lowSpaceWarningGB"));
    EXPECT_EQ(writeJSON(stored->lookup("lowSpaceWarningGB")->value), std::to_string(c.number));
    // Read as settings, the number is brought into the stepper's range and
    // the port, never one, is dropped.
    settings.lowSpaceWarningGB = c.number < 0 ? 0 : 500;
    settings.extraProtectedPorts = {8080};
    EXPECT_EQ(SettingsStore(reopened).load(), settings);
  }
}

TEST(SettingsStoreTests, WhatTheScreenCouldNeverWriteIsMendedAsItIsRead) {
  auto withFolders = [](std::vector<std::string> folders) {
    AppSettings settings;
    settings.watchedFolders = std::move(folders);
    return settings;
  };
  // The seven stepped numbers, in the record's order.
  auto withNumbers = [](std::array<int64_t, 7> numbers) {
    AppSettings settings;
    // Pointers to the fields, in the same order as the numbers passed in. Changing the order here
    // means changing both calls below.
    int64_t AppSettings::*fields[] = {&AppSettings::worktreeAgeDays,   &AppSettings::buildOutputAgeDays,
                                      &AppSettings::transcriptAgeDays, &AppSettings::autoStopAfterHours,
                                      &AppSettings::lowSpaceWarningGB, &AppSettings::waitingAlertMinutes,
                                      &AppSettings::historyLimitMB};
    for (std::size_t index = 0; index < numbers.size(); ++index) settings.*fields[index] = numbers[index];
    return settings;
  };
  // The lowest and highest value of each range. The transcript age, for example, goes from 7 to
  // 730: a stored -1 loads as 7 and 100000 as 730.
  const AppSettings lowest = withNumbers({1, 1, 7, 1, 0, 1, 10});
  const AppSettings highest = withNumbers({365, 365, 730, 72, 500, 30, 102400});
  AppSettings ports;
  // A port outside 1 to 65535 is dropped alone and its neighbours stay, unlike an element of the
  // wrong type, which costs the whole list.
  ports.extraProtectedPorts = {1, 65535};
  AppSettings ageOnly;
  // The stored -5 rises to 1, while the text given for the transcript age returns that field to
  // its default.
  ageOnly.worktreeAgeDays = 1;
  ageOnly.launchAtLogin = true;

  // Builds a JSON list of 1500 folders, with a comma before each one but the first. Loading keeps
  // the first thousand in their order.
  std::string manyFolders = "[";
  for (int folder = 0; folder < 1500; ++folder)
    manyFolders += (folder ? ",\"/f" : "\"/f") + std::to_string(folder) + "\"";
  manyFolders += "]";
  std::vector<std::string> firstThousand;
  for (int folder = 0; folder < 1000; ++folder) firstThousand.push_back("/f" + std::to_string(folder));

  struct Case {
    const char* name;
    std::string json;
    AppSettings settings;
  };
  // A folder is kept only if it starts with "/" or "~/". A lone "~" and "~user/x" are dropped
  // along with the relative ones.
  const Case cases[] = {
      {"negative and zero numbers",
       R"({"worktreeAgeDays": -3, "buildOutputAgeDays": 0, "transcriptAgeDays": -1, "autoStopAfterHours": 0,
           "lowSpaceWarningGB": -20, "waitingAlertMinutes": 0, "historyLimitMB": -1})",
       lowest},
      {"numbers past the steppers",
       R"({"worktreeAgeDays": 9999, "buildOutputAgeDays": 366, "transcriptAgeDays": 100000, "autoStopAfterHours": 73,
           "lowSpaceWarningGB": 1000000, "waitingAlertMinutes": 31, "historyLimitMB": 9223372036854775807})",
       highest},
      {"ports outside the range", R"({"extraProtectedPorts": [0, 1, -80, 65535, 65536]})", ports},
      {"relative, empty and tilde-only folders",
       R"({"watchedFolders": ["code", "", "~", "~user/x", "./here", "~/Projects", "/srv/code"]})",
       withFolders({"~/Projects", "/srv/code"})},
      {"too many folders", R"({"watchedFolders": )" + manyFolders + "}", withFolders(firstThousand)},
      {"one bad key leaves the others",
       R"({"worktreeAgeDays": -5, "launchAtLogin": true, "transcriptAgeDays": "ninety"})", ageOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loadedFrom(c.json), c.settings);
  }
  AppSettings trusted;
  trusted.trustedProjectFolders = {"relative", "/home/u/shop"};
  // Calls the range check directly, without a stored file, to show that it drops relative paths
  // from the trusted folders too.
  EXPECT_EQ(trusted.withinControls().trustedProjectFolders, std::vector<std::string>{"/home/u/shop"});
}

TEST(SettingsStoreTests, FirstRunFoldersAndProtectedPorts) {
  RulePack pack = builtInPack();
  pack.defaults.watchedFolders = {"~/Projects", "~/Missing", "/srv/code", "~", "~other/code"};
  pack.defaults.protectedPorts = {5, 3};
  // Stands for the disk. It holds /home/u/Projects, so "~/Projects" must be expanded for the test
  // although the result keeps the short form. "~/Missing" is left out because its expanded path
  // isn't here.
  const std::set<std::string> folders = {"/home/u/Projects", "/srv/code", "/home/u", "~", "/home/u/extra"};
  auto isFolder = [&folders](const std::string& path) {
    return folders.contains(path);
  };

  struct Case {
    const char* name;
    std::string home;
    std::vector<std::string> extra;
    std::vector<std::string> watched;
  };
  // The home with a trailing slash must give the same list, so the slash may not be doubled when a
  // path is expanded. Extra folders are compared with the pack's but not with each other.
  const Case cases[] = {
      // "~" alone is tested as the literal name "~", never as the home folder.
      {"pack folders only", "/home/u", {}, {"~/Projects", "/srv/code", "~"}},
      {"a home with a trailing slash", "/home/u/", {}, {"~/Projects", "/srv/code", "~"}},
      {"an extra equal to a pack folder is listed once, equal extras twice",
       "/home/u",
       {"/srv/code", "/home/u/extra", "/home/u/extra"},
       {"~/Projects", "/srv/code", "~", "/home/u/extra", "/home/u/extra"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings settings = AppSettings::defaults(pack, c.home, c.extra, isFolder);
    EXPECT_EQ(settings.watchedFolders, c.watched);
    // With the folders cleared, the record must equal the defaults. The pack's protected ports, 5
    // and 3, are thus not copied into the settings.
    AppSettings rest = settings;
    rest.watchedFolders = {};
    EXPECT_EQ(rest, AppSettings{});
  }

  AppSettings settings;
  settings.extraProtectedPorts = {3, 1};
  // The pack's 5 and 3 and the user's 3 and 1 are joined when asked for, sorted and with the
  // shared 3 listed once.
  EXPECT_EQ(settings.protectedPorts(pack), (std::vector<int64_t>{1, 3, 5}));
}

}  // namespace
}  // namespace lanternwick
