/*
 * Checks the small JSON status file that a desktop widget reads. A WidgetSnapshot becomes text
 * through json() and comes back through parse(), widgetFolder() decides where the file may live,
 * and writeWidgetFile() puts it there. Two samples serve different ends: sample() is checked
 * against text spelled out here, while fixtureSample() must agree with the fixture files shared
 * with the widget's own reader. A change to the format therefore has to be made in the fixtures as
 * well.
 */
#include "LanternwickKit/System/WidgetSnapshot.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace lanternwick {
namespace {

using namespace std::chrono;

WidgetSnapshot sample() {
  WidgetSnapshot snapshot;
  // The 750 milliseconds are there to be dropped: the text carries whole seconds.
  snapshot.updated = sys_days{March / 1 / 2025} + hours(9) + minutes(30) + milliseconds(750);
  snapshot.serversLeftBehind = 2;
  snapshot.devServers = 5;
  snapshot.configErrors = 1;
  snapshot.configIssues = 4;
  // More than a signed 32-bit number can hold, so a narrower type would show.
  snapshot.reclaimableBytes = 3'200'000'000;
  snapshot.liveSessions = 3;
  snapshot.workingSessions = 1;
  return snapshot;
}

// The files the widget's reader is tested against too, and their table.
const std::filesystem::path fixtures = LW_WIDGET_FIXTURES;

// Opened in binary so that the bytes come back unchanged for an exact comparison. The check can't
// stop the caller: an unreadable file is reported and gives empty text.
std::string fixtureText(const std::string& name) {
  std::ifstream file(fixtures / name, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << (fixtures / name);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct FixtureCase {
  std::string file;
  std::string readsAs;  // "sample", "sample-no-disk" or "nothing"
};

std::vector<FixtureCase> fixtureCases() {
  std::vector<FixtureCase> cases;
  std::istringstream lines(fixtureText("cases.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    std::istringstream words(line);
    FixtureCase c;
    // Splits at white space, so a fixture's name can't contain a space. A line without a second
    // word fails in the test that uses it, since an empty outcome is none of the three.
    words >> c.file >> c.readsAs;
    cases.push_back(c);
  }
  return cases;
}

// The status "widget.json" of the fixtures holds; the widget's test spells
// out the same values.
WidgetSnapshot fixtureSample() {
  WidgetSnapshot snapshot;
  snapshot.updated = sys_days{March / 1 / 2026} + hours(9) + minutes(30) + seconds(5);
  snapshot.serversLeftBehind = 1;
  snapshot.devServers = 2;
  snapshot.configErrors = 3;
  snapshot.configIssues = 4;
  // This is 2^53 + 1. Passing through a double would turn it into 9,007,199,254,740,992.
  snapshot.reclaimableBytes = 9'007'199'254'740'993;  // past a double's exact range
  snapshot.liveSessions = 6;
  snapshot.workingSessions = 5;
  return snapshot;
}

TEST(WidgetSnapshotTests, WritesTheSharedSampleFileByteForByte) {
  EXPECT_EQ(fixtureSample().json(), fixtureText("widget.json"));
}

TEST(WidgetSnapshotTests, ReadsEachSharedCaseAsItsTableSays) {
  const std::vector<FixtureCase> cases = fixtureCases();
  // With an empty table the loop would check nothing and still pass.
  ASSERT_FALSE(cases.empty());
  std::set<std::string> listed;
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    listed.insert(c.file);
    auto read = WidgetSnapshot::parse(fixtureText(c.file));
    if (c.readsAs == "nothing") {
      EXPECT_FALSE(read.has_value());
      continue;
    }
    ASSERT_TRUE(read.has_value()) << read.error();
    WidgetSnapshot expected = fixtureSample();
    if (c.readsAs == "sample-no-disk") {
      expected.reclaimableBytes.reset();
    } else {
      ASSERT_EQ(c.readsAs, "sample") << "an outcome the table doesn't define";
    }
    EXPECT_EQ(*read, expected);
  }
  // The other direction: a JSON fixture added to the folder but not to the table fails here
  // instead of going untested.
  for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
    if (entry.path().extension() == ".json") {
      EXPECT_TRUE(listed.contains(entry.path().filename().string())) << entry.path() << " isn't in cases.txt";
    }
  }
}

TEST(WidgetSnapshotTests, WritesCompactKeysInOrderWithWholeSecondsInUTC) {
  EXPECT_EQ(sample().json(),
            R"({"updated":"2025-03-01T09:30:00Z","serversLeftBehind":2,"devServers":5,"configErrors":1,)"
            R"("configIssues":4,"reclaimableBytes":3200000000,"liveSessions":3,"workingSessions":1})");
  WidgetSnapshot none = sample();
  none.reclaimableBytes.reset();
  EXPECT_EQ(none.json().find("reclaimableBytes"), std::string::npos) << "absent, never null";
  // Zero is a real measurement and is written, unlike an unset value, whose key is left out.
  none.reclaimableBytes = 0;
  EXPECT_NE(none.json().find(R"("reclaimableBytes":0)"), std::string::npos);
}

TEST(WidgetSnapshotTests, ReadsBackWhatItWroteToTheSecond) {
  auto read = WidgetSnapshot::parse(sample().json());
  ASSERT_TRUE(read.has_value()) << read.error();
  WidgetSnapshot expected = sample();
  // Writing rounds down, so 09:30:00.750 comes back as 09:30:00 and the expected time has to lose
  // its fraction too.
  expected.updated = floor<seconds>(expected.updated);
  EXPECT_EQ(*read, expected);
}

TEST(WidgetSnapshotTests, ReadsKeysInAnyOrderAndRefusesWhatIsMissingOrMalformed) {
  struct Case {
    const char* name;
    const char* text;
    bool reads;
  };
  // Only the reclaimable bytes may be absent, and unknown keys are passed over. Neither a
  // fractional second nor the text "2" in place of a number is accepted, so one wrong field
  // refuses the whole file.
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
      // A refusal carries a message written as a sentence.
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
  // Not knowing the reclaimable bytes is a different status from knowing them.
  withoutDisk.reclaimableBytes.reset();
  EXPECT_FALSE(sample().sameStatus(withoutDisk));
}

TEST(WidgetSnapshotTests, TheFolderIsAPlainNameUnderTheDataHome) {
  struct Case {
    std::optional<std::string> group;
    std::optional<std::string> folder;
  };
  // A refused name gives no folder at all instead of a repaired one. The last case passes its
  // length because a plain literal would stop at the zero byte; as a C path, "/d/a\0b" would
  // likewise be cut to "/d/a".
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
  // Neither "share" nor the folder inside it exists yet, so the write has to create both.
  ASSERT_TRUE(writeWidgetFile(folder, sample().json()).has_value());
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  std::ifstream file(folder + "/widget.json");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, sample().json());

  std::ofstream(temporary / "elsewhere") << "keep";
  // The real file must go first, because symlink fails when the name is taken.
  ASSERT_EQ(::unlink((folder + "/widget.json").c_str()), 0);
  ASSERT_EQ(::symlink((temporary / "elsewhere").c_str(), (folder + "/widget.json").c_str()), 0);
  // The write must report failure, and the link's target must still hold its old text; following
  // the link would have replaced "keep".
  auto refused = writeWidgetFile(folder, sample().json());
  ASSERT_FALSE(refused.has_value());
  std::ifstream kept(temporary / "elsewhere");
  std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(keptText, "keep");
}

}  // namespace
}  // namespace lanternwick
