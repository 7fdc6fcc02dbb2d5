/*
 * Turns usage totals into the slots, axis marks, bar shares and texts a view draws. The cost chart
 * goes over the days twice: first for the earliest and latest date, then to place each bar
 * relative to the earliest and find the highest cost. That cost fixes the step, which in turn
 * fixes the axis top and its marks. Rank rows also need their maxima before any share can be
 * worked out.
 */
#include "Lanternwick/Model/Sessions/UsageChartsPresenter.hpp"

#include "Lanternwick/Model/DisplayLocale.hpp"
#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <algorithm>
#include <cmath>

namespace lanternwick {

double costAxisStep(double maximum) {
  if (!(maximum > 0)) return 1;
  const double wanted = maximum / 4;
  // Starts at the power of ten at or below a quarter of the maximum. For 90 a quarter is 22.5, so
  // 10 and 20 are too small and 25 is taken; for 9 it is 2.25, 2.5 is skipped as fractional and
  // the step is 5.
  for (double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));; magnitude *= 10) {
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
      const double step = factor * magnitude;
      // Labels have no fraction digits, so a mark between whole dollars
      // would read as its neighbour.
      if (step < 1 || step != std::floor(step)) continue;
      if (step >= wanted) return step;
    }
  }
}

CostChartLook presentCostChart(const std::vector<UsageTotal>& days, std::string_view todayKey) {
  CostChartLook look;
  std::optional<QDate> first;
  std::optional<QDate> last;
  for (const UsageTotal& day : days) {
    if (const std::optional<QDate> date = dayKeyDate(day.id)) {
      // Minimum and maximum are tracked, so the days may come in any order.
      first = first ? std::min(*first, *date) : *date;
      last = last ? std::max(*last, *date) : *date;
    }
  }
  double maximum = 0;
  for (const UsageTotal& day : days) {
    const std::optional<QDate> date = dayKeyDate(day.id);
    const int slot = date && first ? static_cast<int>(first->daysTo(*date)) : 0;
    look.bars.push_back({slot, std::max(day.cost, 0.0), day.id == todayKey});
    look.slotCount = std::max(look.slotCount, slot + 1);
    maximum = std::max(maximum, day.cost);
  }
  look.step = costAxisStep(maximum);
  // Rounds up to a whole step: 90 with step 25 gives 3.6, then 4, so the axis ends at 100. The
  // small subtraction keeps a quotient a hair above a whole number from adding an empty step.
  look.axisMaximum = maximum > 0 ? std::ceil(maximum / look.step - 1e-9) * look.step : 1;
  // Half a step of slack keeps the top mark despite rounding in the repeated addition.
  for (double mark = 0; mark <= look.axisMaximum + look.step / 2; mark += look.step) {
    look.axisLabels.push_back(formatUSD(mark, 0, 0));
  }
  if (first && look.slotCount > 0) {
    const int labels = std::min(look.slotCount, 5);
    for (int index = 0; index < labels; ++index) {
      // With 31 slots the labels fall on 0, 8, 15, 23 and 30. A single label is handled apart
      // because the divisor would be zero.
      const int slot =
          labels == 1 ? 0
                      : static_cast<int>(std::lround(static_cast<double>(index) * (look.slotCount - 1) / (labels - 1)));
      look.dayLabels.push_back({slot, shortDayText(first->addDays(slot), first->year() != last->year())});
    }
  }
  return look;
}

std::vector<RankRowLook> presentRankRows(const std::vector<UsageTotal>& rows, const RankLead& lead) {
  double maximumCost = 0;
  // Starts at 1 so that rows without tokens don't divide by zero.
  std::int64_t maximumTokens = 1;
  for (const UsageTotal& row : rows) {
    maximumCost = std::max(maximumCost, std::max(row.cost, 0.0));
    maximumTokens = std::max(maximumTokens, row.tokens);
  }
  std::vector<RankRowLook> looks;
  for (const UsageTotal& row : rows) {
    RankRowLook look;
    look.id = row.id;
    look.label = displaySafeText(row.label);
    look.tokens = row.tokens;
    look.tokensText = compactNumberText(row.tokens, displayLocaleName());
    look.priced = row.cost > 0;
    look.costText = look.priced ? formatUSD(row.cost, 0, 2) : "No price";
    look.accessibleName = look.label + ", " + look.tokensText + " tokens, " + look.costText;
    // Costs of 8, 2 and 0 give 1, 0.25 and 0: once one row has a cost, an unpriced row has no bar,
    // however many tokens it used.
    look.fraction = maximumCost > 0 ? std::max(row.cost, 0.0) / maximumCost
                                    : static_cast<double>(row.tokens) / static_cast<double>(maximumTokens);
    if (lead) look.toolID = lead(row.label);
    looks.push_back(std::move(look));
  }
  return looks;
}

}  // namespace lanternwick
