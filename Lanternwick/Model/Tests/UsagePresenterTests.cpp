// The Usage view's figures and texts, on the pinned Monday 2025-06-09 in UTC.

#include "Lanternwick/Model/DisplayLocale.hpp"
#include "Lanternwick/Model/Overview/OverviewPage.hpp"
#include "Lanternwick/Model/Sessions/UsageChartsPresenter.hpp"
#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace lanternwick {
namespace {

// The time of day is 15:00, so with the utc calendar below today is 2025-06-09. The day keys in
// the tables are chosen against this moment and have to move with it.
const Date monday = std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15);
const DayCalendar utc("UTC");

// $1 per million input tokens for "claude…" models; others have no price.
UsagePricer pricer() { return UsagePricer({ModelPrice{"claude", "Claude", 1, 1, {}, {}, {}}}); }

// Makes one message with input tokens only, so its cost can be read off the count: 3'000'000
// tokens of claude-x are $3. The tool is claude-code even for a gemini model, since the price
// follows the model.
UsageRow row(std::string day, std::string model, std::int64_t input, std::string project = "/home/u/shop") {
  UsageRow made;
  made.day = std::move(day);
  made.tool = "claude-code";
  made.model = std::move(model);
  made.project = std::move(project);
  made.input = input;
  made.messages = 1;
  return made;
}

std::vector<TranscriptSummary> summaries(std::vector<UsageRow> rows) {
  TranscriptSummary summary;
  summary.tool = "claude-code";
  summary.rows = std::move(rows);
  return {summary};
}

class UsagePresenterTests : public ::testing::Test {
 protected:
  // Qt's default locale is shared by the whole process and decides month names and money format.
  // Setting it before each test keeps texts such as "Jun 9" and "$1,234" the same whatever
  // language the machine runs in.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Today is one of a range's days. Thirty days back from 9 June reach 11 May, 21 days of May and 9
// of June, so 10 May is out; seven days reach 3 June, so 2 June is out.
TEST_F(UsagePresenterTests, RangesCountTheirCalendarDays) {
  struct Case {
    UsageRange range;
    std::vector<std::string> counted;
  };
  const std::vector<std::string> days = {"2025-01-01", "2025-05-10", "2025-05-11",
                                         "2025-06-02", "2025-06-03", "2025-06-09"};
  std::vector<UsageRow> rows;
  for (const std::string& day : days) rows.push_back(row(day, "claude-x", 1000));
  for (const Case& c : {Case{UsageRange::week, {"2025-06-03", "2025-06-09"}},
                        Case{UsageRange::month, {"2025-05-11", "2025-06-02", "2025-06-03", "2025-06-09"}},
                        Case{UsageRange::all, days}}) {
    SCOPED_TRACE(toText(c.range));
    const UsageLook look = presentUsage(summaries(rows), pricer(), c.range, monday, utc, "/home/u", std::nullopt);
    std::vector<std::string> counted;
    for (const UsageTotal& day : look.days) counted.push_back(day.id);
    EXPECT_EQ(counted, c.counted);
  }
}

TEST_F(UsagePresenterTests, TheLastDaysAreTodayAndTheCalendarDaysBeforeIt) {
  using namespace std::chrono;
  const DayCalendar berlin("Europe/Berlin");
  // Berlin's clocks went forward on 30 March 2025, a day of 23 hours.
  const Date afterTheChange = sys_days{April / 1 / 2025} + hours(10);
  struct Case {
    std::string name;
    // Held by reference, so the calendars have to outlive the table: utc lives at namespace scope
    // and berlin is declared before it.
    const DayCalendar& calendar;
    int days;
    Date now;
    std::string first;
  };
  const Case cases[] = {
      {"a week", utc, 7, monday, "2025-06-03"},
      {"thirty days", utc, 30, monday, "2025-05-11"},
      {"today alone", utc, 1, monday, "2025-06-09"},
      {"across a day of 23 hours", berlin, 3, afterTheChange, "2025-03-30"},
      {"just after local midnight", berlin, 1, sys_days{June / 8 / 2025} + hours(22) + minutes(30), "2025-06-09"},
  };
  // The steps back are calendar days, not blocks of 24 hours. Taking 48 hours off Berlin's
  // midnight of 1 April would land at 23:00 on 29 March, because 30 March was an hour short. In
  // the last case 22:30 UTC on 8 June is already 00:30 on 9 June in Berlin, so the calendar's zone
  // decides which day is today.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.calendar.firstDayOfLast(c.days, c.now), c.first);
  }
}

// The stored text is the wording "7 days" or "All time", not the enumerator's name: "week" is as
// unknown as any other text and gives the month range, the same as nothing stored.
TEST_F(UsagePresenterTests, StoredRangeFallsBackToThirtyDays) {
  EXPECT_EQ(usageRangeFromStored("7 days"), UsageRange::week);
  EXPECT_EQ(usageRangeFromStored("All time"), UsageRange::all);
  EXPECT_EQ(usageRangeFromStored("week"), UsageRange::month);
  EXPECT_EQ(usageRangeFromStored(std::nullopt), UsageRange::month);
}

TEST_F(UsagePresenterTests, DayKeysParseOnlyWithThreeNumbers) {
  struct Case {
    std::string key;
    std::optional<QDate> date;
    std::string shown;
  };
  // Leading zeroes are optional and a doubled dash does no harm, but two numbers, a piece that is
  // no number and a date the calendar lacks, such as 30 February, give no date. dayKeyText then
  // returns the key unchanged.
  const std::vector<Case> cases = {
      {"2025-06-09", QDate(2025, 6, 9), "Jun 9"},  {"2025-6-9", QDate(2025, 6, 9), "Jun 9"},
      {"2025--06-09", QDate(2025, 6, 9), "Jun 9"}, {"2025-06", std::nullopt, "2025-06"},
      {"x-06-09", std::nullopt, "x-06-09"},        {"2025-02-30", std::nullopt, "2025-02-30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(dayKeyDate(c.key), c.date);
    EXPECT_EQ(dayKeyText(c.key), c.shown);
  }
  const UsageLook look = presentUsage(summaries({row("2025-06", "claude-x", 5), row("2025-06-09", "claude-x", 5)}),
                                      pricer(), UsageRange::all, monday, utc, "/home/u", std::nullopt);
  EXPECT_EQ(look.dateSpan, "2025-06 to Jun 9") << "a key that doesn't parse shows as it is";
}

// The only row is from January, so the presenter has input but nothing to count in the week. The
// span and today's cost are then absent, not empty texts, while the total still reads "$0".
TEST_F(UsagePresenterTests, AnEmptyRangeShowsZeroes) {
  const UsageLook look = presentUsage(summaries({row("2025-01-01", "claude-x", 5)}), pricer(), UsageRange::week, monday,
                                      utc, "/home/u", std::nullopt);
  EXPECT_FALSE(look.dateSpan);
  EXPECT_TRUE(look.days.empty());
  EXPECT_FALSE(look.todayCost);
  EXPECT_EQ(look.costText, "$0");
  EXPECT_EQ(look.costCaption, "Estimated from token counts");
  EXPECT_EQ(look.overall.tokens, 0);
  EXPECT_EQ(look.overall.messages, 0);
  EXPECT_TRUE(look.projects.empty());
  EXPECT_TRUE(look.models.empty());
}

TEST_F(UsagePresenterTests, UnpricedRowsCountTokensButNotCost) {
  struct Case {
    std::string name;
    std::vector<UsageRow> rows;
    std::string costText, caption;
    std::optional<std::string> today;
  };
  // The two claude rows of the first case cost $2 and $3; the 9'000'000 gemini tokens add nothing
  // to the $5 but switch the caption. Today's cost takes the rows of 9 June alone and shows cents,
  // whereas the total is in whole dollars: 1.4 million tokens cost $1.40 and read "$1".
  const std::vector<Case> cases = {
      {"priced and unpriced, today last",
       {row("2025-06-08", "claude-x", 2'000'000), row("2025-06-09", "gemini-2.5", 9'000'000),
        row("2025-06-09", "claude-x", 3'000'000)},
       "$5",
       "Plus models without a known price",
       "Today $3.00"},
      {"nothing today", {row("2025-06-08", "claude-x", 1'400'000)}, "$1", "Estimated from token counts", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UsageLook look =
        presentUsage(summaries(c.rows), pricer(), UsageRange::month, monday, utc, "/home/u", std::nullopt);
    EXPECT_EQ(look.costText, c.costText);
    EXPECT_EQ(look.costCaption, c.caption);
    EXPECT_EQ(look.todayCost, c.today);
  }
}

TEST_F(UsagePresenterTests, PriceNoteNamesTheCheckOnlyWhenKnown) {
  // Each later sentence brings its own leading space, so leaving out the one with the date leaves
  // no double space behind.
  const std::string start =
      "What these sessions would cost at Anthropic API prices, from the token counts in Claude Code "
      "and Codex transcripts on this computer.";
  const std::string end =
      " A Claude or ChatGPT subscription is billed differently. Models without a known price count "
      "toward tokens but not cost. Cursor doesn't keep transcripts Lanternwick can read.";
  EXPECT_EQ(usagePriceNote("2025-05-01"), start + " Prices checked 2025-05-01." + end);
  EXPECT_EQ(usagePriceNote(std::nullopt), start + end);
}

TEST_F(UsagePresenterTests, MoneyDropsTrailingZeroesDownToTheMinimum) {
  struct Case {
    double amount;
    int minDigits, maxDigits;
    std::string text;
  };
  // The amount is rounded to maxDigits, and zeroes at the end go until minDigits are left: 12.346
  // becomes 12.35, 1200.10 becomes 1,200.1, and 3 with a minimum of 2 keeps both zeroes.
  for (const Case& c :
       {Case{1234.4, 0, 0, "$1,234"}, Case{12.5, 0, 2, "$12.5"}, Case{12, 0, 2, "$12"}, Case{12.346, 0, 2, "$12.35"},
        Case{3, 2, 2, "$3.00"}, Case{0, 0, 0, "$0"}, Case{1200.10, 0, 2, "$1,200.1"}}) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(formatUSD(c.amount, c.minDigits, c.maxDigits), c.text);
  }
}

// LANG=C.UTF-8 gives Qt's C locale, whose money reads "2,388$" and whose
// short times carry seconds; the app reads it as English.
TEST_F(UsagePresenterTests, TheCLocaleReadsAsEnglishAndSpansOverAYearShowTheYear) {
  const QLocale previous;
  // A shared_ptr made with a deleter calls it even when the pointer is null, so the earlier locale
  // comes back however the test ends, including a return from a failed ASSERT.
  const std::shared_ptr<void> restore(nullptr, [previous](void*) { QLocale::setDefault(previous); });
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(formatUSD(2388, 0, 0), "$2,388");
  EXPECT_EQ(formatUSD(12.5, 2, 2), "$12.50");
  EXPECT_EQ(shortTimeText(QTime(10, 55, 9)), "10:55 AM");
  DoctorReport checked;
  checked.finishedAt = std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(10) +
                       std::chrono::minutes(55) + std::chrono::seconds(9);
  EXPECT_EQ(checkedSubtitle(checked), "Checked at 10:55 AM");

  struct Case {
    std::string name;
    std::vector<std::string> days;
    std::string span;
    std::string firstLabel;
  };
  // Years show when the two ends fall in different years, not when more than a year lies between
  // them: 30 December to 9 June is under six months, yet both ends get theirs.
  const Case cases[] = {
      {"within a year", {"2025-01-02", "2025-06-09"}, "Jan 2 to Jun 9", "Jan 2"},
      {"over the turn of a year", {"2024-12-30", "2025-06-09"}, "Dec 30, 2024 to Jun 9, 2025", "Dec 30, 2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UsageRow> rows;
    for (const std::string& day : c.days) rows.push_back(row(day, "claude-x", 5));
    const UsageLook look =
        presentUsage(summaries(rows), pricer(), UsageRange::all, monday, utc, "/home/u", std::nullopt);
    EXPECT_EQ(look.dateSpan, c.span);
    const CostChartLook chart = presentCostChart(look.days, "2025-06-09");
    ASSERT_FALSE(chart.dayLabels.empty());
    EXPECT_EQ(chart.dayLabels.front().text, c.firstLabel);
  }
}

TEST_F(UsagePresenterTests, ModelsLeadWithTheirTool) {
  struct Case {
    std::string model;
    std::optional<std::string> tool;
  };
  // Letter case doesn't matter. claude wins over gpt in a name that has both; codex may stand
  // anywhere in the name, but "pro3" shows that o3 counts only at the start.
  for (const Case& c :
       {Case{"Claude-GPT", "claude-code"}, Case{"gpt-4o", "codex"}, Case{"o3-mini", "codex"}, Case{"O4-mini", "codex"},
        Case{"my-codex", "codex"}, Case{"gemini-2.5", std::nullopt}, Case{"pro3", std::nullopt}}) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(modelToolID(c.model), c.tool);
  }
}

TEST_F(UsagePresenterTests, RankBarsCompareCostElseTokens) {
  struct Case {
    std::string name;
    std::vector<UsageTotal> rows;
    std::vector<double> fractions;
    std::vector<std::string> costs;
  };
  // A UsageTotal lists id, label, tokens, cost and then whether the price is missing. With a
  // priced row present, bars are shares of the highest cost: 1 of 4 gives 0.25 although that row
  // has nine times the tokens, and an unpriced row gets 0. With no price at all, tokens are
  // compared: 50 of 200 gives 0.25.
  const std::vector<Case> cases = {
      {"by cost", {{"a", "a", 10, 4, false, 1}, {"b", "b", 90, 1, false, 1}}, {1, 0.25}, {"$4", "$1"}},
      {"all unpriced: by tokens",
       {{"a", "a", 50, 0, true, 1}, {"b", "b", 200, 0, true, 1}},
       {0.25, 1},
       {"No price", "No price"}},
      {"priced and unpriced",
       {{"a", "a", 10, 12.5, false, 1}, {"b", "b", 900, 0, true, 1}},
       {1, 0},
       {"$12.5", "No price"}},
      {"one row", {{"a", "a", 7, 0, true, 1}}, {1}, {"No price"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RankRowLook> looks = presentRankRows(c.rows, nullptr);
    ASSERT_EQ(looks.size(), c.fractions.size());
    for (std::size_t index = 0; index < looks.size(); ++index) {
      EXPECT_DOUBLE_EQ(looks[index].fraction, c.fractions[index]);
      EXPECT_EQ(looks[index].costText, c.costs[index]);
      EXPECT_FALSE(looks[index].toolID);
    }
  }
  const auto led = presentRankRows({{"gpt-4o", "gpt-4o", 1, 0, true, 1}}, &modelToolID);
  EXPECT_EQ(led.front().toolID, "codex");
}

TEST_F(UsagePresenterTests, RankRowsWriteTheirTokensShortAndNameEverything) {
  struct Case {
    std::string name;
    UsageTotal row;
    std::string tokens;
    std::string accessibleName;
  };
  // 1'250'000 is exactly halfway between 1.2 and 1.3 million and goes to the even digit, 1.2M. The
  // accessible name is built from the label, not the id, with the same short tokens and cost.
  const Case cases[] = {
      {"none", {"a", "haiku", 0, 0, true, 1}, "0", "haiku, 0 tokens, No price"},
      {"under a thousand", {"b", "opus", 999, 0.5, false, 1}, "999", "opus, 999 tokens, $0.5"},
      {"thousands", {"c", "sonnet", 1'234, 12.5, false, 1}, "1.2K", "sonnet, 1.2K tokens, $12.5"},
      {"millions, the half to even", {"d", "gpt-4o", 1'250'000, 0, true, 1}, "1.2M", "gpt-4o, 1.2M tokens, No price"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RankRowLook> looks = presentRankRows({c.row}, nullptr);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].tokensText, c.tokens);
    EXPECT_EQ(looks[0].accessibleName, c.accessibleName);
  }
}

TEST_F(UsagePresenterTests, ChartGivesEveryDayASlotAndRoundsItsAxis) {
  // Slots are calendar days and bars are days with usage: 1 and 3 June are two bars in three
  // slots. Covering 7.2 takes four steps of $2, so the axis ends at 8.
  const CostChartLook look =
      presentCostChart({{"2025-06-01", "", 1, 3, false, 1}, {"2025-06-03", "", 1, 7.2, false, 1}}, "2025-06-03");
  EXPECT_EQ(look.slotCount, 3) << "day 2 keeps its room";
  ASSERT_EQ(look.bars.size(), 2u);
  EXPECT_EQ(look.bars[0].slot, 0);
  EXPECT_EQ(look.bars[1].slot, 2);
  EXPECT_FALSE(look.bars[0].today);
  EXPECT_TRUE(look.bars[1].today);
  EXPECT_EQ(look.step, 2);
  EXPECT_EQ(look.axisMaximum, 8);
  EXPECT_EQ(look.axisLabels, (std::vector<std::string>{"$0", "$2", "$4", "$6", "$8"}));
  ASSERT_EQ(look.dayLabels.size(), 3u);
  EXPECT_EQ(look.dayLabels[1].text, "Jun 2");

  const CostChartLook zero = presentCostChart({{"2025-06-09", "", 1, 0, true, 1}}, "2025-06-09");
  EXPECT_EQ(zero.axisMaximum, 1) << "with every cost 0 the axis runs to $1";
  EXPECT_EQ(zero.axisLabels, (std::vector<std::string>{"$0", "$1"}));

  struct Step {
    double maximum, step;
  };
  // In each pair four steps or fewer reach the maximum: 9 would need five steps of 2, so it takes
  // 5, and 1234 needs three of 500. As 0.3 shows, a small maximum still gets a step of $1.
  for (const Step s : {Step{3, 1}, Step{9, 5}, Step{40, 10}, Step{90, 25}, Step{1234, 500}, Step{0.3, 1}}) {
    SCOPED_TRACE(s.maximum);
    EXPECT_EQ(costAxisStep(s.maximum), s.step);
  }

  // Thirty days in a row fill slots 0 to 29. The first and last keep their labels when the dates
  // are thinned out, and the last label is 30 May, not the later today passed in.
  std::vector<UsageTotal> many;
  for (int day = 1; day <= 30; ++day)
    many.push_back({QString("2025-05-%1").arg(day, 2, 10, QChar('0')).toStdString(), "", 1, 1, false, 1});
  const CostChartLook month = presentCostChart(many, "2025-06-09");
  ASSERT_EQ(month.dayLabels.size(), 5u) << "at most five dates";
  EXPECT_EQ(month.dayLabels.front().slot, 0);
  EXPECT_EQ(month.dayLabels.back().slot, 29);
}

}  // namespace
}  // namespace lanternwick

namespace lanternwick {
namespace {

// The span a range shows ends today, even on a day without sessions, and
// the sessions of no project are a row that says so.
TEST_F(UsagePresenterTests, TheSpanEndsTodayAndSessionsOfNoProjectAreNamed) {
  struct Case {
    const char* name;
    UsageRange range;
    std::vector<std::string> days;
    std::optional<std::string> span;
  };
  // The start is the first day with usage inside the range, not the first day of the range: 1
  // June, though thirty days reach back to 11 May. With no usage in the range there is no span at
  // all, rather than one that holds only today.
  const Case cases[] = {
      {"30 days, nothing today", UsageRange::month, {"2025-06-01", "2025-06-05"}, "Jun 1 to Jun 9"},
      {"7 days, today too", UsageRange::week, {"2025-06-05", "2025-06-09"}, "Jun 5 to Jun 9"},
      {"all time, one old day", UsageRange::all, {"2025-01-02"}, "Jan 2 to Jun 9"},
      {"nothing in the range", UsageRange::week, {"2025-01-02"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UsageRow> rows;
    for (const std::string& day : c.days) rows.push_back(row(day, "claude-x", 5, ""));
    const UsageLook look = presentUsage(summaries(rows), pricer(), c.range, monday, utc, "/home/u", std::nullopt);
    EXPECT_EQ(look.dateSpan, c.span);
    for (const UsageTotal& project : look.projects) EXPECT_EQ(project.label, "No project");
  }
}

}  // namespace
}  // namespace lanternwick
