/*
 * Checks how the user's view choices get from stored texts into a new model, and from a changed
 * model back to storage. Each test builds a ModelHarness, which gives access to the model, its
 * defaults file and a hot key that records what was registered. Texts have to be stored through
 * prepareDefaults, because the model reads them as it is made; a stored shortcut is registered
 * only by start(). The setters change the value at once, and a failed save shows up in the model's
 * lastError.
 */
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace lanternwick {
namespace {

TEST(ViewPreferencesTests, StoredChoicesAreReadWhenTheModelIsMadeAndAnyOtherTextIsTheDefault) {
  struct Case {
    std::string name;
    std::map<std::string_view, std::string> texts;
    std::optional<bool> showsOthers;
    AppearanceChoice appearance;
    HotKeyChoice hotKey;
    UsageRange range;
    bool shows;
  };
  // Texts match exactly, capitals included, so "Dark" gives automatic just as an absent text does.
  const Case cases[] = {
      {"nothing stored", {}, std::nullopt, AppearanceChoice::automatic, HotKeyChoice::off, UsageRange::month, false},
      {"every key",
       {{appearanceKey, "dark"}, {hotKeyDefaultsKey, "optionCommandA"}, {usageRangeKey, "7 days"}},
       true,
       AppearanceChoice::dark,
       HotKeyChoice::optionCommandA,
       UsageRange::week,
       true},
      {"misspelt",
       {{appearanceKey, "Dark"}, {hotKeyDefaultsKey, "ControlOptionSpace"}, {usageRangeKey, "fortnight"}},
       false,
       AppearanceChoice::automatic,
       HotKeyChoice::off,
       UsageRange::month,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(ModelHarness::Options{.prepareDefaults = [&](UserDefaults& defaults) {
      for (const auto& [key, text] : c.texts) {
        // A failed ASSERT leaves only this lambda, not the test, which goes on to compare the
        // model's choices.
        ASSERT_TRUE(defaults.setString(key, text).has_value());
      }
      if (c.showsOthers) {
        ASSERT_TRUE(defaults.setBoolean(showOtherListenersKey, *c.showsOthers).has_value());
      }
    }});
    const ViewPreferences& preferences = harness.model().preferences();
    EXPECT_EQ(preferences.appearance(), c.appearance);
    EXPECT_EQ(preferences.hotKey(), c.hotKey);
    EXPECT_EQ(preferences.usageRange(), c.range);
    EXPECT_EQ(preferences.showsOtherListeners(), c.shows);
  }
}

TEST(ViewPreferencesTests, TheStoredShortcutIsRegisteredAtStartAndAChoiceIsRegisteredAndKept) {
  ModelHarness harness(ModelHarness::Options{.prepareDefaults = [](UserDefaults& defaults) {
    ASSERT_TRUE(defaults.setString(hotKeyDefaultsKey, "controlOptionSpace").has_value());
  }});
  AppModel& model = harness.model();
  // Connected after the model is made and before start(), so an announcement made by start() would
  // be caught too.
  std::vector<ViewPreferences::Field> announced;
  QObject::connect(&model.preferences(), &ViewPreferences::changed, &model, [&](ViewPreferences::Field field) {
    if (field == ViewPreferences::Field::hotKey || field == ViewPreferences::Field::hotKeyAvailability)
      announced.push_back(field);
  });
  EXPECT_TRUE(harness.hotKey().registered.empty()) << "nothing is grabbed before the app starts";
  model.start();
  EXPECT_EQ(harness.hotKey().registered, std::vector<HotKeyChoice>{HotKeyChoice::controlOptionSpace});

  model.preferences().setHotKey(HotKeyChoice::optionCommandA);
  EXPECT_EQ(harness.hotKey().registered.back(), HotKeyChoice::optionCommandA);
  // A second UserDefaults on the same path shows that the choice is in the file and not just in
  // the model's memory.
  EXPECT_EQ(UserDefaults(harness.defaults().filePath()).string(hotKeyDefaultsKey), "optionCommandA");
  EXPECT_TRUE(model.preferences().canGrabHotKey());

  // The desktop's portal answers that it has no shortcuts.
  harness.hotKey().setGrabs(false);
  EXPECT_FALSE(model.preferences().canGrabHotKey());
  EXPECT_EQ(model.preferences().hotKeyUnavailableHint(),
            "Use your desktop's keyboard settings to run: lanternwick open");
  // One hotKey for the new choice and one availability change for the refusal; registering the
  // stored shortcut at start announces neither.
  EXPECT_EQ(announced, (std::vector{ViewPreferences::Field::hotKey, ViewPreferences::Field::hotKeyAvailability}));
  EXPECT_EQ(model.lastError(), std::nullopt);
}

TEST(ViewPreferencesTests, AChoiceThatCantBeSavedHoldsForThisRunAndSaysWhy) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  const std::string file = harness.defaults().filePath();
  const std::string folder = file.substr(0, file.rfind('/'));
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  // Its object is declared after the harness and so destroyed before it: the folder is writable
  // again by the time the harness goes, also when an ASSERT ends the test early.
  struct Restore {
    std::string folder;
    ~Restore() { ::chmod(folder.c_str(), 0700); }
  } restore{folder};
  // Root writes into a read-only folder all the same: a folder in the
  // file's place refuses the write for everyone.
  if (::access(folder.c_str(), W_OK) == 0) {
    // The file has to go first, since mkdir fails on a name that is taken.
    QFile::remove(QString::fromStdString(file));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(file)));
  }

  struct Case {
    std::string what;
    std::function<void(ViewPreferences&)> choose;
    std::function<bool(const ViewPreferences&)> holds;
  };
  const Case cases[] = {
      {"the appearance", [](ViewPreferences& p) { p.setAppearance(AppearanceChoice::dark); },
       [](const ViewPreferences& p) {
         return p.appearance() == AppearanceChoice::dark;
       }},
      {"the keyboard shortcut", [](ViewPreferences& p) { p.setHotKey(HotKeyChoice::controlOptionSpace); },
       [](const ViewPreferences& p) {
         return p.hotKey() == HotKeyChoice::controlOptionSpace;
       }},
      {"the usage range", [](ViewPreferences& p) { p.setUsageRange(UsageRange::all); },
       [](const ViewPreferences& p) {
         return p.usageRange() == UsageRange::all;
       }},
      {"whether other listeners show", [](ViewPreferences& p) { p.setShowsOtherListeners(true); },
       [](const ViewPreferences& p) {
         return p.showsOtherListeners();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so that the error found below comes from this choice and not from the one before.
    model.setLastError(std::nullopt);
    c.choose(model.preferences());
    EXPECT_TRUE(c.holds(model.preferences()));
    ASSERT_TRUE(model.lastError().has_value()) << "a failed save is never dropped";
    // One sentence: what wasn't saved, then why (naming the file).
    const std::string prefix = "Couldn't save " + c.what + ": ";
    EXPECT_EQ(model.lastError()->substr(0, prefix.size()), prefix) << *model.lastError();
    EXPECT_NE(model.lastError()->find("defaults.json"), std::string::npos) << *model.lastError();
    EXPECT_TRUE(model.lastError()->ends_with(".")) << *model.lastError();
  }
  // start() isn't called here, so the one registration comes from setHotKey itself, and the other
  // three choices add none.
  EXPECT_EQ(harness.hotKey().registered, std::vector<HotKeyChoice>{HotKeyChoice::controlOptionSpace})
      << "registered even though it couldn't be kept";
}

}  // namespace
}  // namespace lanternwick
