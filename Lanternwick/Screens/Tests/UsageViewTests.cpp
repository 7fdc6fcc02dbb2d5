// The Usage view, its cost chart and its rank tables on the offscreen
// platform, over the model harness on the pinned Monday 2025-06-09, 15:41 UTC.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Screens/Sessions/CostChart.hpp"
#include "Lanternwick/Screens/Sessions/RankTable.hpp"
#include "Lanternwick/Screens/Sessions/UsageView.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"

#include <QAccessible>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Registered from a static initialiser, so it is in place before any test runs. GoogleTest takes
// ownership of the environment, and the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Prices only the "claude" models, at a rate where one million input tokens cost one dollar: a
// claude row of 3'000'000 comes to $3. Any other model, such as "gemini-2.5", has no price, which
// the mixed cases below rely on. Pass std::nullopt to leave out the date of the price check.
RulePack pricedPack(std::optional<std::string> checked = "2025-05-01") {
  RulePack pack;
  pack.defaults.modelPrices = std::vector<ModelPrice>{ModelPrice{"claude", "Claude", 1, 1, {}, {}, {}}};
  pack.defaults.pricesChecked = std::move(checked);
  return pack;
}

// One day's usage of one model. Only input tokens are set, so with pricedPack the expected dollars
// can be read straight off the input argument.
UsageRow row(std::string day, std::string model, std::int64_t input, std::string project = "/p/shop") {
  UsageRow made;
  made.day = std::move(day);
  made.tool = "claude-code";
  made.model = std::move(model);
  made.project = std::move(project);
  made.input = input;
  made.messages = 1;
  return made;
}

// Puts the rows in the model before a view exists, so a view made afterwards finds summaries and
// starts no load. The ASSERT ends only this helper when it fails, and the calling test goes on.
void loadRows(ModelHarness& harness, std::vector<UsageRow> rows) {
  TranscriptSummary summary;
  summary.tool = "claude-code";
  summary.rows = std::move(rows);
  // The summary is captured by copy because the service keeps the function after this helper has
  // returned.
  harness.services().settings.usage = [summary] {
    return std::vector<TranscriptSummary>{summary};
  };
  harness.model().sessions().loadUsage();
  ASSERT_TRUE(harness.settle());
}

// Motion on for one test, whatever the run's environment says.
struct Motion {
  explicit Motion(bool on) { Appearance::shared().setReduceMotion(!on); }
  // Goes back to reduced motion, the state SetUp gives each test, and not to whatever was set
  // before the object was made.
  ~Motion() { Appearance::shared().setReduceMotion(true); }
};

class UsageViewTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixes the default locale so that dates and amounts formatted through it read the same on
    // every machine, and turns motion off so that charts and bars stand at their final size
    // without waiting.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Appearance::shared().setReduceMotion(true);
  }
};

TEST_F(UsageViewTests, LoadsOnceWhenShownWithoutSummariesAndShowsProgress) {
  ModelHarness harness(pricedPack());
  // The gate has to be held before the view is shown, since showing starts the load. It keeps the
  // load unfinished for as long as the loading state is being checked.
  auto gate = harness.services().hold("usage");
  UsageView view(harness.model().sessions(), sessionsInputs(harness.model()));
  view.resize(900, 700);
  EXPECT_TRUE(view.showsLoading());
  view.show();
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_FALSE(view.progressText()->isVisible()) << "no count before the first";
  harness.model().sessions().setUsageProgress("25 of 60 sessions");
  EXPECT_TRUE(view.showsLoading());
  EXPECT_EQ(view.progressText()->text(), "25 of 60 sessions");
  EXPECT_TRUE(view.progressText()->isVisible());
  view.hide();
  view.show();
  // Checked while the gate is shut, when the log has the start of the load but not its end. After
  // the gate opens, the checks count "usage done" instead.
  EXPECT_EQ(harness.log().count("usage"), 1) << "shown again during the load: the model's load answers";
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(view.showsLoading());
  EXPECT_EQ(harness.log().count("usage done"), 1);

  // The summaries belong to the model and not to the view, so a second view over the same model
  // has its figures without asking the service.
  UsageView again(harness.model().sessions(), sessionsInputs(harness.model()));
  again.show();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("usage done"), 1) << "summaries in the model: no new load";
  EXPECT_FALSE(again.showsLoading());
}

TEST_F(UsageViewTests, AnEmptyRangeShowsZeroesAndNothingInTheTables) {
  ModelHarness harness(pricedPack());
  // The only row is more than a year older than the pinned day. The model therefore has summaries,
  // and the view must show an empty range rather than the loading state.
  loadRows(harness, {row("2024-01-01", "claude-x", 5)});
  UsageView view(harness.model().sessions(), sessionsInputs(harness.model()));
  view.setRange(UsageRange::week);
  view.resize(900, 700);
  view.show();
  EXPECT_FALSE(view.dateSpan()->isVisibleTo(&view));
  EXPECT_EQ(view.costCard(), nullptr);
  const auto readouts = view.readouts();
  ASSERT_EQ(readouts.size(), 3u);
  EXPECT_EQ(readouts[0]->value(), "$0");
  EXPECT_EQ(view.look().costCaption, "Estimated from token counts");
  EXPECT_EQ(readouts[1]->value(), "0");
  EXPECT_EQ(readoutUnit(view.look().overall.tokens, "en_US"), "");
  EXPECT_EQ(readouts[2]->value(), "0");
  EXPECT_TRUE(view.projectTable()->showsNothing());
  EXPECT_TRUE(view.modelTable()->showsNothing());
}

TEST_F(UsageViewTests, ShowsTheRangesFiguresAndStoresTheRange) {
  ModelHarness harness(pricedPack());
  // Within 30 days the cost is 2 + 3 = $5. The gemini row adds usage but no dollars, which is why
  // the caption has to mention models without a price.
  loadRows(harness, {row("2025-06-01", "claude-x", 2'000'000), row("2025-06-09", "claude-x", 3'000'000),
                     row("2025-06-09", "gemini-2.5", 1'000'000, "/p/other")});
  {
    // The block destroys this view before the next one is made, so the range can reach the new
    // view only through the stored defaults.
    UsageView view(harness.model().sessions(), sessionsInputs(harness.model()));
    EXPECT_EQ(view.range(), UsageRange::month) << "a first run shows 30 days";
    view.resize(900, 900);
    view.show();
    // The span names the first and last day that have usage, not the limits of the range. With
    // seven days chosen, Jun 1 drops out and Jun 9 stands at both ends.
    EXPECT_EQ(view.dateSpan()->text(), "Jun 1 to Jun 9");
    EXPECT_EQ(view.readouts()[0]->value(), "$5");
    EXPECT_EQ(view.look().costCaption, "Plus models without a known price");
    ASSERT_NE(view.costCard(), nullptr);
    EXPECT_EQ(view.todayCost()->text(), "Today $3.00");
    EXPECT_TRUE(view.note()->text().contains("Prices checked 2025-05-01."));
    const auto models = view.modelTable()->rows();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[1]->look().costText, "No price");
    EXPECT_EQ(models[1]->labelLeft(), 0) << "no mark: the label starts at the leading edge";
    EXPECT_GT(models[0]->labelLeft(), 0);

    // The tab index is the integer value of the enum, so the order of the tabs has to match the
    // order of UsageRange.
    view.rangeTabs()->setSelection(static_cast<int>(UsageRange::week));
    view.setRange(UsageRange::week);
    EXPECT_EQ(view.dateSpan()->text(), "Jun 9 to Jun 9");
  }
  // The range is stored as this text and not as a number. Changing the text would make ranges
  // stored earlier unreadable, and unreadable text falls back to 30 days, as "fortnight" shows
  // below.
  EXPECT_EQ(harness.defaults().string(usageRangeKey), "7 days");
  UsageView next(harness.model().sessions(), sessionsInputs(harness.model()));
  EXPECT_EQ(next.range(), UsageRange::week) << "a new view reads the stored range back";
  ModelHarness misspelt(ModelHarness::Options{.pack = pricedPack(), .prepareDefaults = [](UserDefaults& defaults) {
                                                (void)defaults.setString(usageRangeKey, "fortnight");
                                              }});
  EXPECT_EQ(UsageView(misspelt.model().sessions(), sessionsInputs(misspelt.model())).range(), UsageRange::month);
}

TEST_F(UsageViewTests, TodaysBarIsInkUntilMidnight) {
  ModelHarness harness(pricedPack());
  // The fourth value, 3, is the day's cost. It sets both the height of the bar and the top of the
  // axis.
  CostChart chart(harness.model().context().clock, {{"2025-06-09", "2025-06-09", 1, 3, false, 1}});
  chart.resize(400, CostChart::chartHeight);
  chart.show();
  auto bars = chart.paintedBars();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].ink, &Studio::ink);
  EXPECT_NEAR(bars[0].rect.top(), chart.plotRect().top(), 0.01) << "$3 tops an axis of whole dollars up to $3";
  EXPECT_EQ(chart.look().axisLabels, (std::vector<std::string>{"$0", "$1", "$2", "$3"}));
  // Only the clock moves here. The chart gets no new days, so a change of colour proves that it
  // compares its bars with the clock afresh.
  harness.clock().advance(9 * 3600);  // 00:41 on Tuesday
  bars = chart.paintedBars();
  EXPECT_EQ(bars[0].ink, &Studio::blue) << "today's key is read at each paint";
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&chart);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name), "Cost by day");
}

TEST_F(UsageViewTests, AMissingDayKeepsItsSlot) {
  ModelHarness harness(pricedPack());
  CostChart chart(harness.model().context().clock,
                  {{"2025-06-01", "", 1, 2, false, 1}, {"2025-06-03", "", 1, 2, false, 1}});
  chart.resize(600, CostChart::chartHeight);
  chart.show();
  const auto bars = chart.paintedBars();
  ASSERT_EQ(bars.size(), 2u);
  // June 1 to June 3 makes three slots although only two days have data. The bars are centred at
  // 0.5 and 2.5 slots; closing the gap would give two slots and put the second bar at three
  // quarters of the width instead of five sixths.
  const double slot = chart.plotRect().width() / 3;
  EXPECT_NEAR(bars[0].rect.center().x(), chart.plotRect().left() + slot / 2, 0.01);
  EXPECT_NEAR(bars[1].rect.center().x(), chart.plotRect().left() + slot * 2.5, 0.01);
}

TEST_F(UsageViewTests, OnlyANewChartRises) {
  // Set before the view is made, so that its chart starts out animated. Being declared first, it
  // is also destroyed last, after the view and the charts.
  Motion motion(true);
  ModelHarness harness(pricedPack());
  loadRows(harness, {row("2025-06-01", "claude-x", 2'000'000), row("2025-06-09", "claude-x", 3'000'000)});
  UsageView view(harness.model().sessions(), sessionsInputs(harness.model()));
  view.resize(900, 900);
  view.show();
  CostChart* chart = view.chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_LT(chart->rise(), 1) << "a new chart starts low";
  // qWaitFor runs the event loop, which the animation needs to advance. The five seconds are a
  // generous limit for slow machines, not the expected time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return chart->rise() == 1; }, 5000)) << "risen after 0.8 s";
  view.setRange(UsageRange::week);
  EXPECT_EQ(view.chart(), chart) << "the same chart takes the new days";
  EXPECT_EQ(chart->rise(), 1) << "at full height at once";
  // Only June 9 lies within the seven days, so one of the two bars is left.
  EXPECT_EQ(chart->paintedBars().size(), 1u);

  CostChart fresh(harness.model().context().clock, {{"2025-06-09", "", 1, 2, false, 1}});
  fresh.show();
  EXPECT_EQ(fresh.rise(), 0);
  EXPECT_EQ(fresh.paintedBars()[0].rect.height(), 0);
}

TEST_F(UsageViewTests, RankBarsGrowFromTheLeadingEdgeWithAStubForNoPrice) {
  ModelHarness harness(pricedPack());
  // The second row has the larger third value, 900 against 10, yet the first row fills its track:
  // cost decides the length as soon as a row in the table has a price.
  RankTable table(QStringLiteral("By model"),
                  {{"claude-x", "claude-x", 10, 4, false, 1}, {"gemini", "gemini", 900, 0, true, 1}},
                  StudioTone::neutral, &modelToolID);
  table.resize(500, 200);
  table.show();
  const auto rows = table.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(rows[0]->barRect().width(), rows[0]->trackRect().width()) << "the largest fills its track";
  EXPECT_DOUBLE_EQ(rows[1]->barRect().width(), 3) << "no price in a priced table: a stub";
  EXPECT_EQ(rows[1]->barRect().left(), rows[1]->trackRect().left());

  // With no priced row in the table there is no cost to compare, so the row without a price fills
  // its track instead of shrinking to the 3-pixel stub.
  RankTable one(QStringLiteral("By project"), {{"/p", "~/p", 10, 0, true, 1}}, StudioTone::blue, nullptr);
  one.resize(500, 120);
  one.show();
  ASSERT_EQ(one.rows().size(), 1u);
  EXPECT_DOUBLE_EQ(one.rows()[0]->barRect().width(), one.rows()[0]->trackRect().width());
  EXPECT_EQ(one.rows()[0]->shownCost(), "No price");

  // Switched on only now, because the two tables above are measured at once and need their bars at
  // full length from the start.
  Motion motion(true);
  RankTable growing(QStringLiteral("By project"), {{"/p", "~/p", 10, 1, false, 1}}, StudioTone::blue, nullptr);
  growing.show();
  EXPECT_EQ(growing.grown(), 0) << "waits 0.15 s, then grows";
  EXPECT_TRUE(QTest::qWaitFor([&] { return growing.grown() == 1; }, 5000));
  // The new row has another key, "/q", and still does not grow. The growth belongs to the table's
  // first appearance and not to its single rows.
  growing.setRows({{"/q", "~/q", 10, 2, false, 1}});
  EXPECT_EQ(growing.grown(), 1) << "new rows show at full length";
}

// Paints the view in both appearances; with LW_GRAB_FOLDER set the pictures
// are kept there for a look.
TEST_F(UsageViewTests, PaintsInBothAppearances) {
  Studio::registerFonts();
  QImage pictures[2];
  for (const bool dark : {false, true}) {
    // The appearance is shared by the whole process, so it is set before the view is built and put
    // back to automatic after the loop, or later tests would run in dark mode.
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    ModelHarness harness(pricedPack());
    loadRows(harness,
             {row("2025-06-01", "claude-sonnet-4", 2'000'000), row("2025-06-04", "gpt-4o", 1'000'000, "/p/web"),
              row("2025-06-09", "claude-sonnet-4", 3'000'000), row("2025-06-09", "gemini-2.5", 1'000'000, "/p/other")});
    UsageView view(harness.model().sessions(), sessionsInputs(harness.model()));
    view.resize(1000, 900);
    view.show();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    QImage& picture = pictures[dark ? 1 : 0];
    picture = view.grab().toImage();
    // An unset variable reads as empty and nothing is written. The folder must already exist,
    // since saving a QImage does not create it.
    if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty()) {
      picture.save(QString::fromUtf8(folder) + (dark ? "/usage-dark.png" : "/usage-light.png"));
    }
  }
  Appearance::shared().setMode(AppearanceMode::automatic);
  EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
}  // namespace lanternwick
