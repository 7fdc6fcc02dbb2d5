#pragma once

// Token use priced and totalled: overall, per day, project, model and tool,
// and narrowed to the days from a given one on. Costs are US dollars.

#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "LanternwickKit/Sessions/UsagePricer.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// One priced total of usage rows.
struct UsageTotal {
  std::string id;            // "all", a day key, a project folder or a model name
  std::string label;         // what the screens show: "All", the day, the project with "~", the model
  std::int64_t tokens = 0;   // all five counts of every row, priced or not
  double cost = 0;           // dollars, of the rows that found a price
  bool hasUnpriced = false;  // a row with tokens found no price
  std::int64_t messages = 0;

  bool operator==(const UsageTotal&) const = default;
};

// A row's five token counts added.
std::int64_t tokenCount(const UsageRow& row);

// Rows with the pricer that prices them. Every operation is a pure function of
// the two and its arguments; each row is priced on its own.
struct UsageSummary {
  std::vector<UsageRow> rows;
  UsagePricer pricer;

  UsageTotal overall() const;

  // The rows of `dayKey` ("yyyy-MM-dd") and later days, in their order.
  UsageSummary since(std::string_view dayKey) const;

  // Oldest day first.
  std::vector<UsageTotal> byDay() const;
  // Highest cost first, then most tokens; labels shorten the home folder to "~".
  std::vector<UsageTotal> byProject(std::string_view home) const;
  // Highest cost first, then most tokens.
  std::vector<UsageTotal> byModel() const;
  // Most tokens first.
  std::vector<UsageTotal> byTool() const;
};

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::UsageTotal> {
  std::size_t operator()(const lanternwick::UsageTotal& total) const noexcept;
};
