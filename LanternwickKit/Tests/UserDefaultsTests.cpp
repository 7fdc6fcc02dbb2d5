/*
 * Checks a settings store that keeps named values in one JSON file. Setters report whether they
 * succeeded, typed getters give a value only when the stored kind fits, and a second UserDefaults
 * on the same path shows what really reached the disk. A file that can't be used counts as empty
 * and is moved aside at the first write, so its contents aren't lost. Tests of the standard path
 * create a TemporaryHome first, so that the file lands there.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace lanternwick {
namespace {

TEST(UserDefaultsTests, StandardFileIsInTheConfigHome) {
  TemporaryHome home;
  EXPECT_EQ(UserDefaults::standardFilePath(), home / ".config/Lanternwick/defaults.json");
  // Once set, this variable replaces ~/.config as the parent folder.
  ScopedVariable config("XDG_CONFIG_HOME", home / "conf");
  EXPECT_EQ(UserDefaults::standardFilePath(), home / "conf/Lanternwick/defaults.json");
}

TEST(UserDefaultsTests, ValuesSurviveReopeningInAPrivateFile) {
  TemporaryHome home;
  {
    // The inner scope ends this object before the file is opened again, so the values read later
    // can't come from its memory.
    UserDefaults defaults;
    EXPECT_EQ(defaults.value("Lanternwick.appearance"), std::nullopt);
    ASSERT_TRUE(defaults.setString("Lanternwick.appearance", "dark"));
    ASSERT_TRUE(defaults.setBoolean("Lanternwick.showOtherListeners", true));
    ASSERT_TRUE(defaults.setNumber("Lanternwick.lastRulePackCheck", 787654321.25));
    ASSERT_TRUE(defaults.setValue("Lanternwick.settings",
                                  makeObject({{"watchedFolders", makeStringArray({"~/code", "tab\there"})},
                                              {"worktreeAgeDays", Value::number(14)}})));
    // Stored and then removed, so the reopened file must not bring the key back.
    ASSERT_TRUE(defaults.setString("Lanternwick.hotKey", "off"));
    ASSERT_TRUE(defaults.removeValue("Lanternwick.hotKey"));
  }
  std::string path = home / ".config/Lanternwick/defaults.json";
  EXPECT_EQ(modeOf(path), 0600);
  EXPECT_EQ(modeOf(home / ".config/Lanternwick"), 0700);

  UserDefaults reopened;
  EXPECT_EQ(reopened.string("Lanternwick.appearance"), "dark");
  EXPECT_EQ(reopened.boolean("Lanternwick.showOtherListeners"), true);
  EXPECT_EQ(reopened.number("Lanternwick.lastRulePackCheck"), 787654321.25);
  EXPECT_EQ(reopened.value("Lanternwick.hotKey"), std::nullopt);
  auto settings = reopened.value("Lanternwick.settings");
  ASSERT_TRUE(settings);
  // Compares the nested value as text: the tab has to survive the round trip and is written as an
  // escape, and 14 stays a whole number.
  EXPECT_EQ(writeJSON(*settings), R"({"watchedFolders":["~/code","tab\u0009here"],"worktreeAgeDays":14})");
}

TEST(UserDefaultsTests, TypedReadsOfAnotherKindGiveNothing) {
  TemporaryFolder folder;
  UserDefaults defaults(folder / "defaults.json");
  ASSERT_TRUE(defaults.setNumber("n", 3));
  ASSERT_TRUE(defaults.setString("s", "text"));
  // Nothing is converted: 3 reads neither as "3" nor as true.
  EXPECT_EQ(defaults.string("n"), std::nullopt);
  EXPECT_EQ(defaults.boolean("n"), std::nullopt);
  EXPECT_EQ(defaults.number("s"), std::nullopt);
  EXPECT_EQ(defaults.number("n"), 3.0);
}

TEST(UserDefaultsTests, AnUnreadableFileIsKeptAsideOnTheFirstWrite) {
  TemporaryFolder folder;
  std::string path = folder / "defaults.json";
  // Cut off after a comma, so it isn't valid JSON. The temporary stream closes at the end of the
  // statement, which puts the text on disk before the store opens it.
  std::ofstream(path) << "{\"Lanternwick.appearance\": \"dark\",";
  UserDefaults defaults(path);
  EXPECT_EQ(defaults.value("Lanternwick.appearance"), std::nullopt);
  ASSERT_TRUE(defaults.setBoolean("flag", true));
  EXPECT_EQ(readFile(path + ".unreadable").value(), "{\"Lanternwick.appearance\": \"dark\",");
  EXPECT_EQ(UserDefaults(path).boolean("flag"), true);
}

TEST(UserDefaultsTests, AnOversizeFileIsNotReadAndIsKeptAside) {
  TemporaryFolder folder;
  std::string path = folder / "defaults.json";
  std::string huge = "{\"Lanternwick.settings\": {\"watchedFolders\": [";
  while (huge.size() <= UserDefaults::fileSizeLimit) huge += "\"/a/folder/of/some/length\",";
  // Closes the JSON properly, so size is the one reason left for not reading it.
  huge += "\"/last\"]}}";
  std::ofstream(path) << huge;
  UserDefaults defaults(path);
  EXPECT_EQ(defaults.value("Lanternwick.settings"), std::nullopt);
  ASSERT_TRUE(defaults.setBoolean("flag", true));
  EXPECT_EQ(readFile(path + ".unreadable").value_or("").size(), huge.size());
}

TEST(UserDefaultsTests, ChangesFromManyThreadsAllReachTheFile) {
  TemporaryFolder folder;
  std::string path = folder / "defaults.json";
  {
    UserDefaults defaults(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // Captures t by value because the loop goes on changing it. The 80 keys are all different,
      // so a missing one afterwards means that one thread's write undid another's.
      threads.emplace_back([&defaults, t] {
        for (int i = 0; i < 10; ++i) (void)defaults.setNumber("key" + std::to_string(t) + "." + std::to_string(i), i);
      });
    }
    // The threads use the store by reference, so they have to finish before the scope destroys it.
    for (auto& thread : threads) thread.join();
  }
  UserDefaults reopened(path);
  for (int t = 0; t < 8; ++t) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(reopened.number("key" + std::to_string(t) + "." + std::to_string(i)), double(i));
    }
  }
}

}  // namespace
}  // namespace lanternwick
