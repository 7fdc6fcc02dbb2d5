#pragma once

// What token use costs at API prices: a model's price is the first entry of
// the rule pack's price list whose pattern occurs in the model's name.
//
// Patterns come from a downloaded pack, so each is compiled once, ignoring
// case, and searched under the regex layer's time limit; one that doesn't
// compile is dropped. A pricer never changes after it is made and may be used
// from several threads at once.

#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "RuleEngine/RulePack/PackDefaults.hpp"
#include "RuleEngine/Text/Regex.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

class UsagePricer {
 public:
  UsagePricer() = default;
  explicit UsagePricer(const std::vector<ModelPrice>& prices);

  // The compiled patterns with their prices, in list order.
  const std::vector<std::pair<Regex, ModelPrice>>& prices() const { return prices_; }

  std::optional<ModelPrice> price(std::string_view model) const;

  // The same price without a copy: an entry of `prices()`, or null.
  const ModelPrice* find(std::string_view model) const;

  // The row's cost in dollars; none when no price applies to its model.
  std::optional<double> cost(const UsageRow& row) const;

  // The row's cost at the given price: cache reads default to a tenth of the
  // input rate, cache writes to 1.25 times it and one-hour writes to twice it.
  static double cost(const UsageRow& row, const ModelPrice& price);

 private:
  struct Memo;

  std::vector<std::pair<Regex, ModelPrice>> prices_;
  // The entry found per model name: rows name few models, and a pattern
  // search costs far more than a lookup. Shared by copies, which hold the
  // same prices.
  std::shared_ptr<Memo> memo_;
};

}  // namespace lanternwick
