#pragma once

// The geometry-free half of the cost chart and the rank tables: which slot a
// day takes on the day axis, where the money marks fall, which days get a
// label, how long each rank bar is and what its cost reads.

#include "LanternwickKit/Sessions/UsageSummary.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct CostChartLook {
  struct Bar {
    int slot = 0;  // days after the first day total
    double cost = 0;
    bool today = false;
  };
  struct DayLabel {
    int slot = 0;
    std::string text;  // "Jun 9"
  };
  std::vector<Bar> bars;
  // Every calendar day from the first to the last total has a slot, so a day
  // without usage keeps its room.
  int slotCount = 0;
  // The money axis: 0 to `axisMaximum` in steps of `step`, each mark labelled.
  double axisMaximum = 1;
  double step = 1;
  std::vector<std::string> axisLabels;  // from 0 up
  std::vector<DayLabel> dayLabels;      // at most five, spread evenly
};

// The axis step for costs up to `maximum`: about four marks, each a whole
// number of dollars of 1, 2, 2.5 or 5 × 10ⁿ.
double costAxisStep(double maximum);

// `todayKey` is the day key of now; a day whose key doesn't parse takes the
// first slot.
CostChartLook presentCostChart(const std::vector<UsageTotal>& days, std::string_view todayKey);

struct RankRowLook {
  std::string id;
  std::string label;
  std::int64_t tokens = 0;
  std::string tokensText;  // "1.2M", in the display locale
  // "$12.5", or "No price" for a row without a positive cost.
  std::string costText;
  bool priced = false;
  // The bar's share of the width: of the largest cost when any row has one,
  // else of the most tokens.
  double fraction = 0;
  std::optional<std::string> toolID;  // the mark that leads the row
  std::string accessibleName;         // "sonnet, 1.2M tokens, $12.5"
};

using RankLead = std::function<std::optional<std::string>(std::string_view label)>;

std::vector<RankRowLook> presentRankRows(const std::vector<UsageTotal>& rows, const RankLead& lead);

}  // namespace lanternwick
