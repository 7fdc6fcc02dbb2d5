/*
 * Turns usage rows into priced totals. Each view passes `grouped` a key and a label function, then
 * puts the totals in its own order; `since` instead returns a narrower summary on which the same
 * views work.
 */
#include "LanternwickKit/Sessions/UsageSummary.hpp"

#include "LanternwickKit/Platform/CombinedHash.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <unordered_map>

namespace lanternwick {
namespace {

// One pass over the rows: a total per key, in the order the keys were first
// met, so that a stable sort keeps that order among equals. Each model's price
// is looked up once per pass.
template <class KeyOf, class LabelOf>
std::vector<UsageTotal> grouped(const std::vector<UsageRow>& rows, const UsagePricer& pricer, KeyOf keyOf,
                                LabelOf labelOf) {
  std::vector<UsageTotal> totals;
  // Both maps hold views of text in `rows` or of a literal, so `rows` must stay unchanged during
  // the pass.
  std::unordered_map<std::string_view, std::size_t> indexOfKey;
  std::unordered_map<std::string_view, const ModelPrice*> priceOfModel;
  for (const UsageRow& row : rows) {
    const std::string_view key = keyOf(row);
    auto [slot, isNew] = indexOfKey.try_emplace(key, totals.size());
    if (isNew) totals.push_back(UsageTotal{std::string(key), labelOf(key), 0, 0, false, 0});
    UsageTotal& total = totals[slot->second];
    const std::int64_t tokens = tokenCount(row);
    total.tokens += tokens;
    total.messages += row.messages;
    auto [price, isNewModel] = priceOfModel.try_emplace(row.model, nullptr);
    // A null price is kept too, so a model without one is also looked up just once.
    if (isNewModel) price->second = pricer.find(row.model);
    if (price->second) {
      total.cost += UsagePricer::cost(row, *price->second);
    } else if (tokens > 0) {
      // The tokens still count while the cost stays put: a priced row costing 3 dollars and an
      // unpriced one of 500 tokens give cost 3 with the flag set. A row without tokens doesn't set
      // it.
      total.hasUnpriced = true;
    }
  }
  return totals;
}

std::string sameText(std::string_view key) { return std::string(key); }

void sortByCost(std::vector<UsageTotal>& totals) {
  // Ties in both cost and tokens keep the order in which `grouped` first met the keys.
  std::stable_sort(totals.begin(), totals.end(), [](const UsageTotal& x, const UsageTotal& y) {
    if (x.cost != y.cost) return x.cost > y.cost;
    return x.tokens > y.tokens;
  });
}

}  // namespace

std::int64_t tokenCount(const UsageRow& row) {
  return row.input + row.output + row.cacheRead + row.cacheWrite + row.cacheWriteLong;
}

UsageTotal UsageSummary::overall() const {
  std::vector<UsageTotal> totals = grouped(
      rows, pricer, [](const UsageRow&) { return std::string_view("all"); },
      [](std::string_view) { return std::string("All"); });
  // Without rows `grouped` makes no total, and `front()` needs one.
  if (totals.empty()) return UsageTotal{"all", "All", 0, 0, false, 0};
  return std::move(totals.front());
}

UsageSummary UsageSummary::since(std::string_view dayKey) const {
  // The copied pricer shares its memo, so names already looked up aren't searched again.
  UsageSummary narrowed{{}, pricer};
  for (const UsageRow& row : rows) {
    // Zero-padded day keys compare as text in date order: "2026-03-09" comes before "2026-03-10".
    if (row.day >= dayKey) narrowed.rows.push_back(row);
  }
  return narrowed;
}

std::vector<UsageTotal> UsageSummary::byDay() const {
  std::vector<UsageTotal> totals = grouped(
      rows, pricer, [](const UsageRow& row) -> std::string_view { return row.day; }, sameText);
  // A plain sort is enough, as no two totals share an id.
  std::sort(totals.begin(), totals.end(), [](const UsageTotal& x, const UsageTotal& y) { return x.id < y.id; });
  return totals;
}

std::vector<UsageTotal> UsageSummary::byProject(std::string_view home) const {
  // Grouping goes by the folder as written and only the label is shortened, so `id` still holds
  // the full path.
  std::vector<UsageTotal> totals = grouped(
      rows, pricer, [](const UsageRow& row) -> std::string_view { return row.project; },
      [home](std::string_view project) { return abbreviatePath(project, home); });
  sortByCost(totals);
  return totals;
}

std::vector<UsageTotal> UsageSummary::byModel() const {
  std::vector<UsageTotal> totals = grouped(
      rows, pricer, [](const UsageRow& row) -> std::string_view { return row.model; }, sameText);
  sortByCost(totals);
  return totals;
}

std::vector<UsageTotal> UsageSummary::byTool() const {
  std::vector<UsageTotal> totals = grouped(
      rows, pricer, [](const UsageRow& row) -> std::string_view { return row.tool; }, sameText);
  // Cost plays no part here, so a tool whose models have no price still ranks by its use.
  std::stable_sort(totals.begin(), totals.end(),
                   [](const UsageTotal& x, const UsageTotal& y) { return x.tokens > y.tokens; });
  return totals;
}

}  // namespace lanternwick

std::size_t std::hash<lanternwick::UsageTotal>::operator()(const lanternwick::UsageTotal& total) const noexcept {
  // Takes the same six fields that `==` compares; a field added to `UsageTotal` belongs here too.
  return lanternwick::combinedHash(total.id, total.label, total.tokens, total.cost, total.hasUnpriced, total.messages);
}
