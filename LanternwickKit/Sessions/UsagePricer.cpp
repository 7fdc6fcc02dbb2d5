/*
 * Compiles a price list into case-insensitive patterns and finds the first one that occurs in a
 * model name. Both the copying lookup and the row costing go through `find`, which remembers its
 * answers, misses included, in a memo guarded by a lock.
 */
#include "LanternwickKit/Sessions/UsagePricer.hpp"

#include <mutex>
#include <string>
#include <unordered_map>

namespace lanternwick {

// Index into `prices_` per model name; -1 for none.
struct UsagePricer::Memo {
  // Together with `std::equal_to<>`, this lets `find` look up a `string_view` without building a
  // string.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  // Model names come from transcripts: past this many, new ones are searched each time.
  static constexpr std::size_t capacity = 4096;

  std::mutex lock;
  std::unordered_map<std::string, std::ptrdiff_t, Hash, std::equal_to<>> entries;
};

UsagePricer::UsagePricer(const std::vector<ModelPrice>& prices) : memo_(std::make_shared<Memo>()) {
  for (const ModelPrice& price : prices) {
    std::expected<Regex, RegexError> compiled = Regex::compile(price.match, /*caseInsensitive=*/true);
    // A dropped pattern leaves no gap, so memo indexes count entries of `prices_`, not of the list
    // passed in.
    if (compiled) prices_.emplace_back(std::move(*compiled), price);
  }
}

const ModelPrice* UsagePricer::find(std::string_view model) const {
  // Must come before the lock: a default-made pricer has no prices and a null `memo_`.
  if (prices_.empty()) return nullptr;
  {
    std::lock_guard guard(memo_->lock);
    if (auto found = memo_->entries.find(model); found != memo_->entries.end()) {
      return found->second < 0 ? nullptr : &prices_[static_cast<std::size_t>(found->second)].second;
    }
  }
  std::ptrdiff_t index = -1;
  // The search runs unlocked, so two threads may both search a new name; they reach the same
  // index, and `emplace` keeps the first.
  for (std::size_t candidate = 0; candidate < prices_.size(); ++candidate) {
    if (prices_[candidate].first.contains(model)) {
      index = static_cast<std::ptrdiff_t>(candidate);
      break;
    }
  }
  std::lock_guard guard(memo_->lock);
  if (memo_->entries.size() < Memo::capacity) memo_->entries.emplace(std::string(model), index);
  return index < 0 ? nullptr : &prices_[static_cast<std::size_t>(index)].second;
}

std::optional<ModelPrice> UsagePricer::price(std::string_view model) const {
  const ModelPrice* found = find(model);
  if (!found) return std::nullopt;
  return *found;
}

std::optional<double> UsagePricer::cost(const UsageRow& row) const {
  const ModelPrice* found = find(row.model);
  if (!found) return std::nullopt;
  return cost(row, *found);
}

double UsagePricer::cost(const UsageRow& row, const ModelPrice& price) {
  const double in = price.input;
  const double out = price.output;
  const double cacheRead = price.cacheRead.value_or(0.1 * in);
  const double cacheWrite = price.cacheWrite.value_or(1.25 * in);
  const double cacheWriteLong = price.cacheWriteLong.value_or(2 * in);
  // Rates are dollars per million tokens. At an input rate of 3 with no cache rates, a million
  // input tokens and a million cache reads cost 3 + 0.3 = 3.30.
  return (static_cast<double>(row.input) * in + static_cast<double>(row.output) * out +
          static_cast<double>(row.cacheRead) * cacheRead + static_cast<double>(row.cacheWrite) * cacheWrite +
          static_cast<double>(row.cacheWriteLong) * cacheWriteLong) *
         0.000001;
}

}  // namespace lanternwick
