#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ActionLog.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace lanternwick {
namespace {

using namespace std::chrono;

const system_clock::time_point morning = sys_days(2026y / March / 1) + 9h + 30min;

TEST(ActionLogTests, FirstAppendMakesAPrivateFolderAndFileOfWholeLines) {
  TemporaryFolder folder;
  ActionLog log(folder / "state/Lanternwick/actions.jsonl");
  EXPECT_TRUE(log.read().empty());

  const ActionLog::Entry first{morning + 400ms, "stop-server", "vite on port 3000", "/home/dev/a \"b\"/c",
                               "refused(\"This process is on the protected list.\")"};
  log.append(first);
  EXPECT_EQ(readFile(log.path()).value(),
            "{\"date\":\"2026-03-01T09:30:00Z\",\"action\":\"stop-server\",\"target\":\"vite on port 3000\","
            "\"detail\":\"/home/dev/a \\\"b\\\"/c\",\"outcome\":\"refused(\\\"This process is on the protected "
            "list.\\\")\"}\n");
  EXPECT_EQ(modeOf(log.path()), 0600u);
  EXPECT_EQ(modeOf(folder / "state/Lanternwick"), 0700u);

  const ActionLog::Entry second{morning + 1h, "cleanup-buildOutput", "dist\nline", "", "3 items"};
  log.append(second);
  ActionLog::Entry firstAsStored = first;
  firstAsStored.date = morning;  // whole seconds are kept
  EXPECT_EQ(log.read(), (std::vector<ActionLog::Entry>{firstAsStored, second}));
}

TEST(ActionLogTests, ReadingSkipsLinesThatDoNotDecode) {
  TemporaryFolder folder;
  const std::string good =
      R"({"outcome":"alreadyGone","detail":"","target":"t","action":"stop-server","date":"2026-03-01T09:30:00Z"})";
  const std::string lines[] = {
      good,
      R"({"date":"2026-03-01T09:30:00Z","action":"a","target":"t","detail":""})",  // no outcome
      R"({"date":"2026-03-01T09:30:00.5Z","action":"a","target":"t","detail":"","outcome":"o"})",
      R"({"date":"2026-03-01 09:30:00","action":"a","target":"t","detail":"","outcome":"o"})",
      R"({"date":"2026-02-30T09:30:00Z","action":"a","target":"t","detail":"","outcome":"o"})",
      R"({"date":"2026-03-01T09:30:00Z","action":1,"target":"t","detail":"","outcome":"o"})",
      "not JSON",
      R"({"date":"2026-03-01T09:30:00Z","action":"a","target":"t","detail":"","out)",  // cut short
      "",
      good,
  };
  std::ofstream file(folder / "actions.jsonl");
  for (const std::string& line : lines) file << line << "\n";
  file.close();
  const ActionLog::Entry expected{morning, "stop-server", "t", "", "alreadyGone"};
  EXPECT_EQ(ActionLog(folder / "actions.jsonl").read(), (std::vector<ActionLog::Entry>{expected, expected}));
}

TEST(ActionLogTests, TheAppLogLivesInTheStateFolder) {
  TemporaryHome home;
  EXPECT_EQ(ActionLog::appLogPath(), home / ".local/share/Lanternwick/actions.jsonl");
}

TEST(ActionLogTests, InternetDatesRoundTripInUTC) {
  const ISODateForms strict{.fraction = false, .offset = false};
  EXPECT_EQ(isoDateText(sys_days(1999y / December / 31) + 23h + 59min + 59s + 999ms), "1999-12-31T23:59:59Z");
  EXPECT_EQ(parseISODate("2024-02-29T00:00:00Z", strict), sys_days(2024y / February / 29));
  for (const char* bad : {"2023-02-29T00:00:00Z", "2024-01-01T24:00:00Z", "2024-01-01T00:00:00+00:00",
                          "2024-01-01T00:00:00z", "2024-1-01T00:00:00Z", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseISODate(bad, strict), std::nullopt);
  }
}

}  // namespace
}  // namespace lanternwick
