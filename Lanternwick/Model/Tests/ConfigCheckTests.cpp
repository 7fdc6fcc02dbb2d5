/*
 * Exercises the configuration check from request to result: the server refresh before it, the
 * report landing in the model, and the later steps that save history and record tool updates. Fake
 * checkers supply the reports, while gates hold chosen steps back so that overlapping sequences
 * can be arranged on purpose. A test that holds a step must open its gate before it settles the
 * harness. Results are read from the model's configuration area, the service log and the fake
 * notifier.
 */
#include "Lanternwick/Model/Testing/ModelHarness.hpp"

#include <QMetaEnum>
#include <QRunnable>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace lanternwick {
namespace {

// The single release note carries three changes, the first in backticks. The notification test
// depends on both facts for its shortened body.
RulePack packWithTool() {
  RulePack pack;
  ToolSpec tool;
  tool.id = "claude";
  tool.name = "Claude Code";
  tool.releaseNotes = std::vector<ReleaseNote>{{"1.1.0", {"`a`", "b", "c"}, std::nullopt}};
  pack.tools.push_back(tool);
  return pack;
}

// A field's name as its enum spells it, so fields of two areas share a list.
template <typename Field>
std::string fieldName(Field field) {
  // valueToKey returns null for a number that is no key of the enum, and a string can't be built
  // from null, so the field must be a declared enumerator.
  return QMetaEnum::fromType<Field>().valueToKey(static_cast<int>(field));
}

DoctorReport reportWithVersion(std::string_view version, std::vector<std::string> paths = {}) {
  DoctorReport report;
  // The parse result is dereferenced unchecked, so the version must be well formed, such as
  // "1.0.0".
  report.toolVersions.emplace("claude", *SemVer::parse(version));
  for (auto& path : paths) {
    DiscoveredFile file;
    file.path = std::move(path);
    file.format = FileFormat::json;
    report.files.push_back(file);
  }
  return report;
}

// Hands the fake checker one report after another.
void answerWith(ModelHarness& harness, std::vector<DoctorReport> reports) {
  // The list and the counter are shared so that copies of the closure advance together, and the
  // counter is atomic because checks may run on another thread. With two reports, calls get index
  // 0, then 1, then 1 again, as the last report repeats. The list must hold at least one report,
  // since size() - 1 wraps around on an empty one.
  auto queue = std::make_shared<std::vector<DoctorReport>>(std::move(reports));
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  harness.services().settings.check = [queue, next](const auto&) {
    const std::size_t index = (*next)++;
    return (*queue)[std::min(index, queue->size() - 1)];
  };
}

// Narrows the utility pool to one thread and occupies it, so the steps that
// run there (history versions, fixable findings) wait until the gate opens.
std::shared_ptr<Gate> holdUtilityPool(ModelHarness& harness) {
  auto& utility = harness.tasks().pool(Priority::utility);
  auto gate = std::make_shared<Gate>();
  gate->close();
  utility.setMaxThreadCount(1);
  // The gate is closed before this starts, so the pool's only thread blocks and later work queues
  // behind it. The closure shares ownership of the gate. Callers wait for one waiter before they
  // go on, which confirms that the thread is really occupied.
  utility.start([gate] { gate->wait(); });
  return gate;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(ConfigCheckTests, CheckingEverythingRefreshesTheServersBeforeTheCheck) {
  ModelHarness harness(packWithTool());
  AppModel& model = harness.model();
  // The hold must be in place before the check is requested, or the scan could finish before the
  // test looks at it.
  auto scan = harness.services().hold("portScan");
  model.checkEverything();
  ASSERT_TRUE(scan->waitForWaiting(1));
  // Delivering pending work while the scan is still held gives a check that started too early the
  // chance to show up in the log.
  harness.deliver();
  EXPECT_EQ(harness.log().count("check"), 0) << "the check reads the servers' projects: it waits for the refresh";
  scan->open();
  ASSERT_TRUE(harness.settle());
  std::vector<std::string> order;
  for (const std::string& call : harness.log().calls()) {
    if (call.starts_with("portScan") || call.starts_with("check")) order.push_back(call);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"portScan", "portScan done", "check", "check done"}));
}

TEST(ConfigCheckTests, ChecksRunOneAtATimeAndARequestAfterTheReportStartsANewOne) {
  ModelHarness harness(packWithTool());
  AppModel& model = harness.model();
  auto check = harness.services().hold("check");
  model.runCheck();
  // The second request arrives while the first check is in progress and joins it, so only one
  // "check done" is logged.
  model.runCheck();
  ASSERT_TRUE(check->waitForWaiting(1));
  check->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("check done"), 1);

  // Hold the first sequence's history step: a new request still starts a check.
  auto gate = holdUtilityPool(harness);
  ASSERT_TRUE(gate->waitForWaiting(1));
  model.runCheck();
  while (model.config().isChecking()) harness.deliver();
  // Checking has ended although the earlier sequence's history step is still blocked, so this
  // request must not be merged into it. One check from before and two from here make the expected
  // 3.
  model.runCheck();
  while (harness.log().count("check done") < 3) harness.deliver();
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("check done"), 3);
}

TEST(ConfigCheckTests, TheStepsAfterACheckComeInOrder) {
  ModelHarness harness(packWithTool());
  AppModel& model = harness.model();
  answerWith(harness, {reportWithVersion("1.0.0")});
  // The configuration area's fields and the root's, in the one order they came.
  std::vector<std::string> fields;
  // Both connections append to the same list, which makes the order across the two objects
  // visible. isChecking is left out because it marks the check's start and end, not a step that
  // follows it.
  QObject::connect(&model.config(), &ConfigArea::changed, &model, [&](ConfigArea::Field field) {
    if (field != ConfigArea::Field::isChecking) fields.push_back(fieldName(field));
  });
  QObject::connect(&model, &AppModel::changed, &model,
                   [&](AppModel::Field field) { fields.push_back(fieldName(field)); });
  model.runCheck();
  ASSERT_TRUE(harness.settle());
  // The fixable set stays empty (no rule has a fix), so it is stored silently.
  const std::vector<std::string> expected = {"report", "lastWidgetSnapshot", "notificationState", "knownToolVersions"};
  EXPECT_EQ(fields, expected) << "no history version and no update on the first check";
}

TEST(ConfigCheckTests, AnOlderSequenceNeverLandsOnANewerReport) {
  ModelHarness harness(packWithTool());
  AppModel& model = harness.model();
  // A known 1.0.0 makes either report count as an update, so a late result from the first sequence
  // would be noticeable.
  model.config().setKnownToolVersions({{"claude", "1.0.0"}});
  answerWith(harness, {reportWithVersion("1.1.0"), reportWithVersion("1.2.0")});

  auto gate = holdUtilityPool(harness);
  ASSERT_TRUE(gate->waitForWaiting(1));
  model.runCheck();  // its history step waits behind the gate
  while (harness.log().count("check done") < 1 || model.config().isChecking()) harness.deliver();
  model.runCheck();
  while (harness.log().count("check done") < 2 || model.config().isChecking()) harness.deliver();
  gate->open();
  ASSERT_TRUE(harness.settle());

  // A single update from 1.0.0 to 1.2.0 shows that the first sequence recorded nothing. Had it
  // landed, 1.1.0 would appear as an update or as the starting version of the next one.
  ASSERT_EQ(model.config().toolUpdates().size(), 1u);
  EXPECT_EQ(model.config().toolUpdates()[0].from, "1.0.0");
  EXPECT_EQ(model.config().toolUpdates()[0].to, "1.2.0");
  EXPECT_EQ(model.config().knownToolVersions().at("claude"), "1.2.0");
  EXPECT_EQ(model.config().report()->toolVersions.at("claude").description(), "1.2.0");
}

TEST(ConfigCheckTests, ToolUpdatesAreRecordedNotifiedAndNamedInTheHistory) {
  ModelHarness harness(packWithTool());
  AppModel& model = harness.model();
  const std::string file = harness.home() + "/settings.json";
  // The history reads real files, so the reported path has to exist on disk before the check.
  writeFile(file, "{}");
  answerWith(harness, {reportWithVersion("1.0.0", {file}), reportWithVersion("1.1.0", {file})});

  model.runCheck();
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(model.config().toolUpdates().empty()) << "the first check only records";
  EXPECT_TRUE(harness.notifier().posted.empty());
  ASSERT_EQ(model.config().historyVersions().size(), 1u);
  EXPECT_EQ(model.config().historyVersions()[0].reason, "First saved");

  // Changed text gives the second check a new version to save, next to the new tool version in its
  // report.
  writeFile(file, "{\"a\": 1}");
  model.runCheck();
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(model.config().toolUpdates().size(), 1u);
  EXPECT_EQ(model.config().toolUpdates()[0].to, "1.1.0");
  ASSERT_EQ(model.config().historyVersions().size(), 2u);
  // The newest version comes first, so index 0 is now the one saved after the update.
  EXPECT_EQ(model.config().historyVersions()[0].reason, "After Claude Code updated to 1.1.0");
  ASSERT_EQ(harness.notifier().posted.size(), 1u);
  EXPECT_EQ(harness.notifier().posted[0].title, "Claude Code 1.1.0: what changed");
  // The body shows the first change with its backticks removed and only counts the other two.
  EXPECT_EQ(harness.notifier().posted[0].body, "a And 2 more.");
  EXPECT_EQ(harness.notifier().posted[0].id, "update:claude@1.0.0->1.1.0");
}

TEST(ConfigCheckTests, RecentUpdatesLeaveOutOldAndDismissedOnes) {
  ModelHarness harness(packWithTool());
  AppModel& model = harness.model();
  const Date now = harness.clock().now();
  // One day old is recent and twenty days old isn't. The dismissed update is the newest of the
  // three, so its age can't be what hides it.
  const ToolUpdate fresh{"claude", "1.0.0", "1.1.0", now - std::chrono::hours(24)};
  const ToolUpdate old{"claude", "0.9.0", "1.0.0", now - std::chrono::hours(24 * 20)};
  const ToolUpdate dismissed{"codex", "1.0.0", "2.0.0", now};
  model.config().setToolUpdates({fresh, old, dismissed});
  model.config().dismissToolUpdate(dismissed);
  model.config().dismissToolUpdate(dismissed);
  EXPECT_EQ(model.config().recentToolUpdates(), std::vector{fresh});
  EXPECT_EQ(model.config().dismissedUpdates().size(), 2u) << "dismissing twice stores the id twice";

  ModelHarness restarted(packWithTool());
  (void)restarted;  // a model over other defaults knows nothing of it
  EXPECT_TRUE(restarted.model().config().dismissedUpdates().empty());
}

TEST(ConfigCheckTests, ToolNamesReadAsAList) {
  ModelHarness harness(packWithTool());
  AppModel& model = harness.model();
  struct Case {
    std::vector<std::string> ids;
    std::string expected;
  };
  // Two names are joined by "and", three or more also get commas. An id the pack doesn't know,
  // such as "x", appears as it is, and "any" becomes "All tools".
  for (const Case& c : {Case{{}, ""}, Case{{"claude"}, "Claude Code"}, Case{{"claude", "x"}, "Claude Code and x"},
                        Case{{"any", "claude", "x"}, "All tools, Claude Code, and x"}}) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(model.config().toolNames(c.ids), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick
