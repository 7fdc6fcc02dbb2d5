#include "LanternwickKit/System/WidgetSnapshot.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

namespace lanternwick {
namespace {

using namespace std::chrono;

WidgetSnapshot sample() {
  WidgetSnapshot snapshot;
  snapshot.updated = sys_days{March / 1 / 2025} + hours(9) + minutes(30) + milliseconds(750);
  snapshot.serversLeftBehind = 2;
  snapshot.devServers = 5;
  snapshot.configErrors = 1;
  snapshot.configIssues = 4;
  snapshot.reclaimableBytes = 3'200'000'000;
  snapshot.liveSessions = 3;
  snapshot.workingSessions = 1;
  return snapshot;
}

TEST(WidgetSnapshotTests, WritesCompactKeysInOrderWithWholeSecondsInUTC) {
  EXPECT_EQ(sample().json(),
            R"({"updated":"2025-03-01T09:30:00Z","serversLeftBehind":2,"devServers":5,"configErrors":1,)"
            R"("configIssues":4,"reclaimableBytes":3200000000,"liveSessions":3,"workingSessions":1})");
  WidgetSnapshot none = sample();
  none.reclaimableBytes.reset();
  EXPECT_EQ(none.json().find("reclaimableBytes"), std::string::npos) << "absent, never null";
  none.reclaimableBytes = 0;
  EXPECT_NE(none.json().find(R"("reclaimableBytes":0)"), std::string::npos);
}

TEST(WidgetSnapshotTests, ReadsBackWhatItWroteToTheSecond) {
  auto read = WidgetSnapshot::parse(sample().json());
  ASSERT_TRUE(read.has_value()) << read.error();
  WidgetSnapshot expected = sample();
  expected.updated = floor<seconds>(expected.updated);
  EXPECT_EQ(*read, expected);
}

TEST(WidgetSnapshotTests, ReadsKeysInAnyOrderAndRefusesWhatIsMissingOrMalformed) {
  struct Case {
    const char* name;
    const char* text;
    bool reads;
  };
  const Case cases[] = {
      {"any order, unknown key, no reclaimable",
       R"({"workingSessions":0,"liveSessions":1,"extra":[1],"configIssues":0,"configErrors":0,"devServers":0,)"
       R"("serversLeftBehind":0,"updated":"2025-03-01T09:30:00Z"})",
       true},
      {"missing count", R"({"updated":"2025-03-01T09:30:00Z","serversLeftBehind":0})", false},
      {"fraction of a second",
       R"({"updated":"2025-03-01T09:30:00.5Z","serversLeftBehind":0,"devServers":0,"configErrors":0,)"
       R"("configIssues":0,"liveSessions":0,"workingSessions":0})",
       false},
      {"count as text",
       R"({"updated":"2025-03-01T09:30:00Z","serversLeftBehind":"2","devServers":0,"configErrors":0,)"
       R"("configIssues":0,"liveSessions":0,"workingSessions":0})",
       false},
      {"not JSON", "{", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = WidgetSnapshot::parse(c.text);
    EXPECT_EQ(read.has_value(), c.reads);
    if (!read) {
      EXPECT_TRUE(read.error().ends_with(".")) << read.error();
    }
  }
}

TEST(WidgetSnapshotTests, SameStatusIgnoresOnlyTheTime) {
  WidgetSnapshot later = sample();
  later.updated += hours(3);
  EXPECT_TRUE(sample().sameStatus(later));
  later.workingSessions += 1;
  EXPECT_FALSE(sample().sameStatus(later));
  WidgetSnapshot withoutDisk = sample();
  withoutDisk.reclaimableBytes.reset();
  EXPECT_FALSE(sample().sameStatus(withoutDisk));
}

TEST(WidgetSnapshotTests, TheFolderIsAPlainNameUnderTheDataHome) {
  struct Case {
    std::optional<std::string> group;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"lanternwick", "/d/lanternwick"},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"a/b", std::nullopt},
      {"/etc", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group.value_or("<none>"));
    EXPECT_EQ(widgetFolder(c.group, "/d"), c.folder);
  }
  EXPECT_EQ(widgetFolder("g", "/d/"), "/d/g");
}

TEST(WidgetSnapshotTests, TheFileIsWrittenWholeInAPrivateFolderAndNeverThroughALink) {
  TemporaryFolder temporary;
  const std::string folder = temporary / "share/lanternwick";
  ASSERT_TRUE(writeWidgetFile(folder, sample().json()).has_value());
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  std::ifstream file(folder + "/widget.json");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, sample().json());

  std::ofstream(temporary / "elsewhere") << "keep";
  ASSERT_EQ(::unlink((folder + "/widget.json").c_str()), 0);
  ASSERT_EQ(::symlink((temporary / "elsewhere").c_str(), (folder + "/widget.json").c_str()), 0);
  auto refused = writeWidgetFile(folder, sample().json());
  ASSERT_FALSE(refused.has_value());
  std::ifstream kept(temporary / "elsewhere");
  std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(keptText, "keep");
}

}  // namespace
}  // namespace lanternwick
