/*
 * Follows token usage from transcript text to money and totals. TranscriptParser turns text into
 * UsageRow values, UsagePricer finds a price by matching a pattern against the model's name, and
 * UsageSummary groups rows and adds up what the pricer says they cost. The first test runs that
 * path from generated transcripts to the built-in pack's prices; the others build rows and prices
 * by hand, so their sums can be checked on paper. Prices are per million tokens, and a model
 * without a price stays visible as unpriced instead of counting as free.
 */
#include "LanternwickKit/Sessions/TranscriptParser.hpp"
#include "LanternwickKit/Sessions/UsagePricer.hpp"
#include "LanternwickKit/Sessions/UsageSummary.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/TranscriptWriter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// The three cache rates stay unset, so a test sees the rates the pricer works out from the input
// rate unless it sets them itself.
ModelPrice price(std::string match, std::string name, double input = 3, double output = 15) {
  return ModelPrice{std::move(match), std::move(name), input, output, std::nullopt, std::nullopt, std::nullopt};
}

// Output and cache counts are zero, so a row's token total is its input and its cost is input
// times the input rate over a million. That keeps the orders expected below easy to work out.
UsageRow row(std::string day, std::string model, std::int64_t input, std::string project = "/home/ana/app",
             std::string tool = "claude-code", std::int64_t messages = 1) {
  return UsageRow{std::move(day), std::move(tool), std::move(model), std::move(project), input, 0, 0, 0, 0, messages};
}

// Keeps the order of the totals, so comparing the result checks the sorting as well as the
// grouping.
std::vector<std::string> ids(const std::vector<UsageTotal>& totals) {
  std::vector<std::string> out;
  for (const UsageTotal& total : totals) out.push_back(total.id);
  return out;
}

// The models agents' transcripts name, written as the tools write them: each
// finds a price in the built-in pack, or is named here as left unpriced.
TEST(UsagePricer, EveryModelTheTranscriptsNameHasAPriceOrIsKnownUnpriced) {
  // The last name is here to be dropped: the parser must give no row for it, which the row count
  // below relies on.
  const std::vector<std::string> claudeModels = {"claude-opus-4-5-20251101",
                                                 "claude-sonnet-4-5-20250929",
                                                 "claude-haiku-4-5-20251001",
                                                 "claude-opus-4-1-20250805",
                                                 "claude-sonnet-4-20250514",
                                                 "claude-3-5-haiku-20241022",
                                                 "<synthetic>"};
  const std::vector<std::string> codexModels = {"gpt-5-codex",       "gpt-5",   "gpt-5.2",       "gpt-5.2-codex",
                                                "gpt-5.3-codex",     "gpt-5.1", "gpt-5.1-codex", "gpt-5.1-codex-max",
                                                "gpt-5.1-codex-mini"};
  // Left unpriced on purpose: a model the pack doesn't name is shown as
  // unpriced rather than at a neighbour's price.
  const std::set<std::string> unpriced = {"gpt-5.1", "gpt-5.1-codex", "gpt-5.1-codex-max", "gpt-5.1-codex-mini"};

  // A fixed calendar keeps the rows' days from depending on the time zone of the machine that runs
  // the test.
  const DayCalendar utc("UTC");
  std::string claude;
  for (std::size_t index = 0; index < claudeModels.size(); ++index) {
    // Separate ids make each line a message of its own, so one joined transcript can carry all the
    // Claude models.
    claude +=
        transcript::line(transcript::Assistant{.id = "msg_" + std::to_string(index), .model = claudeModels[index]}) +
        "\n";
  }
  std::vector<UsageRow> rows = TranscriptParser::parseClaudeCode(claude, utc).rows;
  for (std::size_t index = 0; index < codexModels.size(); ++index) {
    // The model is named in the turn line and the counts come in the line after it, so the order
    // of the two matters. Each model gets its own text and its own parse.
    const std::string text = transcript::codexTurn(codexModels[index], "/w", "2026-03-01T10:00:00Z") + "\n" +
                             transcript::codexTokens(100, 10, 20, "2026-03-01T10:00:01Z") + "\n";
    for (UsageRow& row : TranscriptParser::parseCodex(text, utc).rows) rows.push_back(std::move(row));
  }
  // 7 Claude names less the synthetic one, plus 9 Codex names, make 15 rows. Without this check a
  // parser that dropped rows would leave the loop below with fewer models to test, and it would
  // still pass.
  ASSERT_EQ(rows.size(), claudeModels.size() - 1 + codexModels.size()) << "the synthetic message counts nowhere";

  // A pack without prices becomes an empty list, so the loop reports the models that lost their
  // price instead of the test stopping on an empty optional.
  const UsagePricer pricer(builtInPack().defaults.modelPrices.value_or(std::vector<ModelPrice>{}));
  for (const UsageRow& row : rows) {
    SCOPED_TRACE(row.model);
    // Works in both directions: a listed model that gains a price fails here too, and then has to
    // leave the unpriced set.
    EXPECT_EQ(pricer.price(row.model).has_value(), !unpriced.contains(row.model));
  }
}

TEST(UsagePricer, TakesTheFirstCompilingPatternFoundInTheNameIgnoringCase) {
  struct Case {
    const char* name;
    std::vector<ModelPrice> prices;
    std::string model;
    std::optional<std::string> expected;
  };
  // List order decides, not how closely a pattern fits: "claude-4-opus" matches both "opus" and
  // "claude-.*-opus", and the entry listed first gives the name. A price list therefore has to put
  // its specific patterns before its general ones.
  const Case cases[] = {
      {"a pattern that doesn't compile is dropped",
       {price("(", "bad"), price("^claude", "Claude")},
       "Claude-3-Opus",
       "Claude"},
      {"the first match wins",
       {price("opus", "Opus"), price("claude-.*-opus", "Claude Opus")},
       "claude-4-opus",
       "Opus"},
      {"specific before general",
       {price("claude-.*-opus", "Opus"), price("claude", "Claude")},
       "claude-4-opus",
       "Opus"},
      {"the general one takes the rest",
       {price("claude-.*-opus", "Opus"), price("claude", "Claude")},
       "claude-4-sonnet",
       "Claude"},
      {"searched anywhere in the name", {price("sonnet", "Sonnet")}, "anthropic/claude-SONNET-4", "Sonnet"},
      {"an anchored pattern anchors", {price("^gpt-5$", "GPT-5")}, "gpt-5-mini", std::nullopt},
      {"no match", {price("opus", "Opus")}, "gpt-5", std::nullopt},
      {"no prices", {}, "claude-4-opus", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UsagePricer pricer(c.prices);
    std::optional<ModelPrice> found = pricer.price(c.model);
    EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.expected);
    // Asked again, the remembered answer is the same.
    found = pricer.price(c.model);
    EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.expected);
  }
  // Of the three patterns "(" and "[" don't compile, so prices() holds just the entry for "x".
  EXPECT_EQ(UsagePricer({price("(", "bad"), price("[", "bad too"), price("x", "x")}).prices().size(), 1u);
}

TEST(UsagePricer, CostsEachCountAtItsRateWithCacheRatesFromTheInputRate) {
  // Same input and output rates as "default", so only its own cache rates can explain a different
  // cost. For a million of each cache count they give 0.5 + 3 + 7 = 10.5, where rates worked out
  // from the input rate would give 0.2 + 2.5 + 4 = 6.7.
  ModelPrice withCacheRates = price("priced", "Priced", 2, 10);
  withCacheRates.cacheRead = 0.5;
  withCacheRates.cacheWrite = 3;
  withCacheRates.cacheWriteLong = 7;
  const UsagePricer pricer({price("default", "Default", 2, 10), withCacheRates, price("example", "Example", 3, 15)});
  auto counts = [](std::string model, std::int64_t input, std::int64_t output, std::int64_t cacheRead,
                   std::int64_t cacheWrite, std::int64_t cacheWriteLong) {
    return UsageRow{"2026-03-01", "claude-code", std::move(model), "", input, output,
                    cacheRead,    cacheWrite,    cacheWriteLong,   1};
  };
  struct Case {
    const char* name;
    UsageRow row;
    std::optional<double> expected;
  };
  // The worked example, at 3 for input and 15 for output: 1,000,000 input is 3, 100,000 output is
  // 1.5, 2,000,000 cache reads at 0.3 are 0.6, and 400,000 cache writes at 3.75 are 1.5, together
  // 6.6.
  const Case cases[] = {
      {"input", counts("default", 1'000'000, 0, 0, 0, 0), 2},
      {"output", counts("default", 0, 1'000'000, 0, 0, 0), 10},
      {"cache reads at a tenth of input", counts("default", 0, 0, 1'000'000, 0, 0), 0.2},
      {"cache writes at 1.25 times input", counts("default", 0, 0, 0, 1'000'000, 0), 2.5},
      {"one-hour writes at twice input", counts("default", 0, 0, 0, 0, 1'000'000), 4},
      {"the price's own cache rates", counts("priced", 0, 0, 1'000'000, 1'000'000, 1'000'000), 10.5},
      {"the worked example", counts("example", 1'000'000, 100'000, 2'000'000, 400'000, 0), 6.6},
      {"no price", counts("unknown", 1'000'000, 0, 0, 0, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> cost = pricer.cost(c.row);
    // Must stop the case on a mismatch: the comparison below reads the expected value whenever
    // there is a cost.
    ASSERT_EQ(cost.has_value(), c.expected.has_value());
    if (cost) {
      EXPECT_NEAR(*cost, *c.expected, 1e-9);
    }
  }
}

TEST(UsageSummary, TotalsMarkUnpricedTokensAndPriceEachRowOnItsOwn) {
  const UsagePricer pricer({price("sonnet", "Sonnet", 3, 15)});
  struct Case {
    const char* name;
    std::vector<UsageRow> rows;
    UsagePricer pricer;
    UsageTotal expected;
  };
  // The expected fields after the label are tokens, cost, the unpriced mark and messages. The mark
  // needs tokens as well as a missing price, so a row with zero tokens leaves it off. In the mixed
  // case the 5 unpriced tokens count in the 1,000,005, add nothing to the cost of 3, and set the
  // mark.
  const Case cases[] = {
      {"no rows", {}, pricer, {"all", "All", 0, 0, false, 0}},
      {"an unpriced row without tokens", {row("2026-03-01", "mystery", 0)}, pricer, {"all", "All", 0, 0, false, 1}},
      {"an unpriced row with one token", {row("2026-03-01", "mystery", 1)}, pricer, {"all", "All", 1, 0, true, 1}},
      {"priced and unpriced together",
       {row("2026-03-01", "sonnet-4", 1'000'000), row("2026-03-02", "mystery", 5, "/x", "codex", 2)},
       pricer,
       {"all", "All", 1'000'005, 3, true, 3}},
      {"an empty price list",
       {row("2026-03-01", "sonnet-4", 10)},
       UsagePricer(std::vector<ModelPrice>{}),
       {"all", "All", 10, 0, true, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((UsageSummary{c.rows, c.pricer}.overall()), c.expected);
  }
}

TEST(UsageSummary, NarrowsByDayAndOrdersEachGrouping) {
  const UsagePricer pricer({price("opus", "Opus", 15, 75), price("sonnet", "Sonnet", 3, 15)});
  // The days come out of order and one comes twice, so byDay has to sort them and merge 1 + 4 into
  // 5 tokens for the first of February.
  const UsageSummary days{{row("2026-02-01", "sonnet", 1), row("2026-01-30", "sonnet", 2),
                           row("2026-02-01", "sonnet", 4), row("2026-01-31", "sonnet", 8)},
                          pricer};
  EXPECT_EQ(ids(days.byDay()), (std::vector<std::string>{"2026-01-30", "2026-01-31", "2026-02-01"}));
  EXPECT_EQ(days.byDay().back().tokens, 5);
  // The given day is included. The rows left hold 1, 4 and 8 in that order; sorting them by day
  // would have put 8 in front.
  const UsageSummary narrowed = days.since("2026-01-31");
  EXPECT_EQ(ids(narrowed.byDay()), (std::vector<std::string>{"2026-01-31", "2026-02-01"}));
  EXPECT_EQ(narrowed.rows.front().input, 1) << "rows keep their order";

  // Sonnet and opus cost the same: more tokens first; equal in both (nothing
  // and no tokens): first seen first.
  const UsageSummary models{
      {row("d", "free-a", 5), row("d", "sonnet", 10), row("d", "free-b", 9), row("d", "opus", 2), row("d", "free-c", 9),
       row("d", "cheap", 0)},
      UsagePricer({price("opus", "Opus", 15, 0), price("sonnet", "Sonnet", 3, 0), price("free|cheap", "Free", 0, 0)})};
  // Sonnet's 10 tokens at 3 and opus's 2 at 15 come to the same cost, so 10 tokens beat 2. The
  // rest cost nothing and go by tokens: free-b and free-c tie at 9 and keep their row order, then
  // free-a with 5 and cheap with 0.
  EXPECT_EQ(ids(models.byModel()), (std::vector<std::string>{"sonnet", "opus", "free-b", "free-c", "free-a", "cheap"}));

  const UsageSummary tools{
      {row("d", "x", 1, "", "codex"), row("d", "x", 5, "", "claude-code"), row("d", "x", 1, "", "gemini")}, pricer};
  // No price matches "x", so cost can't separate the tools: 5 tokens come first, and the tie at 1
  // keeps row order.
  EXPECT_EQ(ids(tools.byTool()), (std::vector<std::string>{"claude-code", "codex", "gemini"}));
}

TEST(UsageSummary, ProjectsAreLabelledWithTheHomeFolderShortened) {
  const UsagePricer pricer({price("sonnet", "Sonnet", 1, 1)});
  // The two rows for /home/ana/app merge into 45 tokens, which keeps it second, between 50 and 30.
  // "/home/anabel/x" begins with the same letters as the home folder but lies outside it;
  // replacing a bare text prefix would turn it into "~bel/x".
  const UsageSummary summary{{row("d", "sonnet", 50, "/home/ana"), row("d", "sonnet", 40, "/home/ana/app"),
                              row("d", "sonnet", 30, "/home/anabel/x"), row("d", "sonnet", 20, "/opt/x"),
                              row("d", "sonnet", 10, ""), row("d", "sonnet", 5, "/home/ana/app")},
                             pricer};
  std::vector<std::pair<std::string, std::string>> labels;
  // The id keeps the full path and just the label is shortened, so the pairs check that grouping
  // doesn't depend on the label.
  for (const UsageTotal& total : summary.byProject("/home/ana")) labels.emplace_back(total.id, total.label);
  EXPECT_EQ(labels, (std::vector<std::pair<std::string, std::string>>{{"/home/ana", "~"},
                                                                      {"/home/ana/app", "~/app"},
                                                                      {"/home/anabel/x", "/home/anabel/x"},
                                                                      {"/opt/x", "/opt/x"},
                                                                      {"", ""}}));
}

}  // namespace
}  // namespace lanternwick
