// The cleanup sheet's presenters: review sections and confirmations, the
// progress rows' states and lines, and the results' headline and texts.

#include "Lanternwick/Model/Disk/CleanupPresenters.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using Outcome = CleanupResult::Outcome;
using Safety = DiskItem::Safety;
// Sizes are shown in decimal units, so this many bytes reads "1 GB".
constexpr std::int64_t GB = 1'000'000'000;

// The id doubles as the title, so the texts expected below name items by the ids given here.
DiskItem item(std::string id, Removal removal, Safety safety = Safety::safe, std::int64_t bytes = GB) {
  DiskItem made;
  made.id = id;
  made.title = id;
  made.bytes = bytes;
  made.safety = safety;
  made.removal = std::move(removal);
  return made;
}

// One removal for each of the three review sections.
const Removal trash = Removal::trash({"/p/a"});
const Removal git = Removal::gitWorktree("/p/wt", "/p/repo");
const Removal command = Removal::command({"npm", "cache", "clean", "--force"});

std::vector<std::string> titles(const CleanupReviewLook& look) {
  std::vector<std::string> out;
  for (const ReviewSection& section : look.sections) out.push_back(section.title);
  return out;
}

TEST(CleanupPresentersTests, ReviewGroupsBySectionAndAsksAboutRiskyItems) {
  DiskItem riskyWorktree = item("wt", git, Safety::risky, 2 * GB);
  riskyWorktree.notes = {"Only note"};
  DiskItem safeWorktree = item("changed", Removal::trashWorktree("/p/c", "/p/repo"));
  DiskItem noted = item("env", trash, Safety::risky);
  noted.notes = {"first", "second", "*third*"};
  // The selection starts with a git item, yet the Trash section is expected first: the sections
  // don't follow the order of the selection.
  const std::vector<DiskItem> selected = {riskyWorktree, safeWorktree, noted, item("cache", command)};

  const CleanupReviewLook look = presentCleanupReview(selected, {});
  EXPECT_EQ(titles(look),
            (std::vector<std::string>{"Moved to the Trash", "Removed with git", "Cleared by the tool's own command"}));
  EXPECT_EQ(look.sections[0].lines, (std::vector<ReviewLine>{{"changed", "changed", "1 GB"}}))
      << "a safe trashWorktree goes to the Trash section; the risky trash item doesn't";
  // The kinds differ here: a risky worktree is listed under git before it is confirmed, while the
  // risky trash item appears among the confirmations alone.
  EXPECT_EQ(look.sections[1].totalText, "2 GB") << "the git total counts the unconfirmed risky worktree";
  ASSERT_EQ(look.confirmations.size(), 2u);
  EXPECT_EQ(look.confirmations[0].id, "wt");
  EXPECT_EQ(look.confirmations[0].label, "Remove wt (2 GB)");
  EXPECT_TRUE(look.confirmations[0].notes.empty()) << "one note: none under the toggle";
  // The first note isn't repeated under the toggle, and markup in the others is passed on as
  // written.
  EXPECT_EQ(look.confirmations[1].notes, (std::vector<std::string>{"second", "*third*"}));
  EXPECT_FALSE(look.confirmations[0].on);
  // These are "changed" and "cache"; both risky items wait for confirmation. The summary speaks of
  // the same two, so the 2 GB of "wt" are missing from it.
  EXPECT_EQ(look.itemsToClean.size(), 2u);
  EXPECT_EQ(look.summary, "Move 1 GB to the Trash and clear 1 cache (1 GB).");

  const CleanupReviewLook confirmed = presentCleanupReview(selected, {"wt"});
  EXPECT_TRUE(confirmed.confirmations[0].on);
  // Confirming "wt" adds that one item: "env" is still unconfirmed.
  EXPECT_EQ(confirmed.itemsToClean.size(), 3u);
}

// Every stage names an item as the Disk screen lists it: a project's build
// output by the project, old transcripts by the project their sessions
// record, never by the folders or files that move.
TEST(CleanupPresentersTests, EveryStageNamesTheProjectNotWhatMoves) {
  struct Case {
    std::string name;
    std::string title;
    Removal removal;
    std::int64_t bytes;
    std::string sizeText;
  };
  // Sizes below one megabyte stay in MB: 420'000 bytes round to "0.4 MB".
  const Case cases[] = {
      {"build output", "landing-page",
       Removal::trash({"/home/ana/code/landing-page/dist", "/home/ana/code/landing-page/node_modules"}), 7'300'000,
       "7.3 MB"},
      {"transcripts", "Claude Code: ~/code/landing-page",
       Removal::trash({"/home/ana/.claude/projects/-home-ana-code-landing-page/a.jsonl"}), 420'000, "0.4 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Id, title and paths all differ here, so a stage that showed the wrong one would fail.
    DiskItem made = item("id", c.removal, Safety::review, c.bytes);
    made.title = c.title;
    const CleanupReviewLook review = presentCleanupReview({made}, {});
    ASSERT_EQ(review.sections.size(), 1u);
    EXPECT_EQ(review.sections[0].lines, (std::vector<ReviewLine>{{"id", c.title, c.sizeText}}));
    // No outcomes yet and item 0 is current, so this is the row being worked on; its title must
    // not turn into a path being moved.
    const CleanupProgressLook progress = presentCleanupProgress({made}, {}, 0, false, 0);
    ASSERT_EQ(progress.rows.size(), 1u);
    EXPECT_EQ(progress.rows[0].title, c.title);
    const CleanupResultsLook results = presentCleanupResults({{made, Outcome::failed("Permission denied.")}});
    EXPECT_EQ(results.problems, (std::vector<CleanupProblem>{{c.title, "Couldn't remove it: Permission denied."}}));
  }
}

TEST(CleanupPresentersTests, OnlyUnconfirmedRiskyItemsLeaveCleanUpDisabled) {
  const std::vector<DiskItem> selected = {item("a", trash, Safety::risky), item("b", trash, Safety::risky)};
  // Both items are risky and neither is confirmed, so nothing remains to clean although two are
  // selected.
  const CleanupReviewLook none = presentCleanupReview(selected, {});
  EXPECT_EQ(none.summary, "Nothing selected.");
  EXPECT_FALSE(none.cleanUpEnabled);
  EXPECT_TRUE(none.sections.empty()) << "only the confirmation section";
  EXPECT_EQ(none.confirmations.size(), 2u);
  // One confirmation out of two is enough: the button works, and the summary counts just the 1 GB
  // of "b".
  const CleanupReviewLook one = presentCleanupReview(selected, {"b"});
  EXPECT_TRUE(one.cleanUpEnabled);
  EXPECT_EQ(one.summary, "Move 1 GB to the Trash.");
  EXPECT_FALSE(presentCleanupReview({}, {}).cleanUpEnabled);
}

TEST(CleanupPresentersTests, RowStateOutcomeThenCurrentThenStop) {
  using K = CleanupRowState::Kind;
  // Item 0 alone has ended. Indexes 1 and 2 have no outcome, so their state rests on the current
  // index and the stop.
  const std::map<std::int64_t, Outcome> outcomes = {{0, Outcome::done()}};
  struct Case {
    std::string name;
    std::int64_t index;
    std::optional<std::int64_t> current;
    bool stop;
    K kind;
  };
  // The rows go down the order of precedence: outcome, current index, stop, waiting. The first two
  // also meet the conditions ranked below them, so swapping two checks in cleanupRowState would
  // change a kind.
  const Case cases[] = {
      {"an outcome wins over the current index", 0, 0, true, K::finished},
      {"the current index wins over a stop", 1, 1, true, K::working},
      {"a stop", 2, 1, true, K::willSkip},
      {"waiting", 2, 1, false, K::waiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cleanupRowState(c.index, outcomes, c.current, c.stop).kind, c.kind);
  }
}

TEST(CleanupPresentersTests, StatusTextByStateAndRemoval) {
  using K = CleanupRowState::Kind;
  struct Case {
    CleanupRowState state;
    Removal removal;
    std::string text;
  };
  // The wording depends on both state and removal. What went to the Trash, a worktree included,
  // ends as "Moved to the Trash", while git and commands end as "Cleared". A partly outcome adds
  // its reason to that text, a skipped one shows the reason alone, and a failed one puts
  // "Couldn't:" before it.
  const Case cases[] = {
      {{K::waiting, {}}, git, "Waiting"},
      {{K::willSkip, {}}, command, "Won't be touched"},
      {{K::working, {}}, trash, "Moving to the Trash\u2026"},
      {{K::working, {}}, Removal::trashEnvironments({}), "Moving to the Trash\u2026"},
      {{K::working, {}}, git, "Removing the worktree with git\u2026"},
      {{K::working, {}}, command, "Running npm cache clean --force\u2026"},
      {{K::finished, Outcome::done()}, Removal::trashWorktree("/w", "/r"), "Moved to the Trash"},
      {{K::finished, Outcome::done()}, git, "Cleared"},
      {{K::finished, Outcome::done()}, command, "Cleared"},
      {{K::finished, Outcome::partly("2 files stayed.")}, trash, "Moved to the Trash. 2 files stayed."},
      {{K::finished, Outcome::skipped("Stopped before it started")}, trash, "Stopped before it started"},
      {{K::finished, Outcome::failed("Permission denied.")}, trash, "Couldn't: Permission denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cleanupStatusText(c.state, c.removal), c.text);
  }
}

TEST(CleanupPresentersTests, ProgressCountsBarAndStop) {
  const std::vector<DiskItem> items = {item("a", trash), item("b", git), item("c", command), item("d", trash)};
  // Outcomes are keyed by the item's index, and a failed one counts as done too: two outcomes give
  // "2 of 4" while item 2 is in progress.
  const std::map<std::int64_t, Outcome> outcomes = {{0, Outcome::done()}, {1, Outcome::failed("No git.")}};
  const CleanupProgressLook running = presentCleanupProgress(items, outcomes, 2, false, GB);
  EXPECT_EQ(running.title, "Cleaning up");
  EXPECT_EQ(running.countText, "2 of 4");
  EXPECT_EQ(running.accessibleValue, "2 of 4 done");
  EXPECT_EQ(running.freedText, "Freed 1 GB so far");
  EXPECT_EQ(running.stopTitle, "Stop");
  EXPECT_TRUE(running.stopEnabled);
  EXPECT_EQ(running.rows[1].mark, CleanupProgressRowLook::Mark::failed);
  EXPECT_TRUE(running.rows[1].statusFailed);
  EXPECT_TRUE(running.rows[2].highlighted);
  // Item 3 has no outcome and isn't current, so it is waiting and drawn dimmed.
  EXPECT_EQ(running.rows[3].opacity, 0.6);

  // The same moment after a stop was asked for: the item in progress goes on, and the one after it
  // won't begin.
  const CleanupProgressLook stopping = presentCleanupProgress(items, outcomes, 2, true, GB);
  EXPECT_EQ(stopping.title, "Stopping\u2026");
  EXPECT_EQ(stopping.stopTitle, "Stopping\u2026");
  EXPECT_FALSE(stopping.stopEnabled);
  EXPECT_EQ(stopping.caption, "Finishing the item in progress. Nothing else will be touched.");
  EXPECT_EQ(stopping.rows[3].status, "Won't be touched");
  EXPECT_EQ(stopping.rows[2].status, "Running npm cache clean --force\u2026") << "the working row keeps its line";

  const CleanupProgressLook empty = presentCleanupProgress({}, {}, std::nullopt, false, 0);
  EXPECT_EQ(empty.countText, "0 of 0");
  EXPECT_EQ(empty.done, 0);
  // With no items the bar still gets a total of 1, so it stands at 0 of 1 instead of having a
  // range of zero length.
  EXPECT_EQ(empty.barTotal, 1);
}

// The list of moved files stays empty, so the texts have to come from the item and its outcome.
CleanupResult result(std::string id, Removal removal, Outcome outcome, std::int64_t bytes = GB) {
  return {item(std::move(id), std::move(removal), Safety::safe, bytes), std::move(outcome), {}};
}

TEST(CleanupPresentersTests, ResultsHeadlineSummaryAndReminder) {
  using Mark = CleanupResultsLook::Mark;
  // This exact reason sets an item left untouched by the user's stop apart from one skipped for
  // another cause: "In use." is listed as a problem, while this one counts in leftAlone. It has to
  // match the text the cleanup itself gives.
  const Outcome notStarted = Outcome::skipped("Stopped before it started");
  // Expected when an item was in fact moved to the Trash. In "two cleared, one failed" the trash
  // item is the one that failed, so no reminder follows.
  const std::string reminder =
      "Files moved to the Trash stay there until you empty it. Put anything back from Recently cleaned on the Disk "
      "screen. Empty the Trash to free the space.";
  struct Case {
    std::string name;
    std::vector<CleanupResult> results;
    std::string headline;
    Mark mark;
    std::string summary;
    std::optional<std::string> leftAlone;
    bool reminds;
    std::vector<CleanupProblem> problems;
  };
  // Cleared means done or partly, and a partly item counts its whole size: 3 GB with one file left
  // still reads 3 GB. 4'000 and 8'000 bytes make 0.012 MB, which would round to 0.0, hence "less
  // than 0.1 MB". A stop decides the headline even when there is a problem, but the mark then
  // shows the problem.
  const Case cases[] = {
      {"empty", {}, "Done", Mark::done, "Nothing was removed.", std::nullopt, false, {}},
      {"all cleared, one trashed",
       {result("a", trash, Outcome::done()), result("b", git, Outcome::done())},
       "Done",
       Mark::done,
       "Freed about 2 GB across 2 items.",
       std::nullopt,
       true,
       {}},
      {"one failure, nothing cleared",
       {result("a", trash, Outcome::failed("Permission denied."))},
       "Couldn't clean that up",
       Mark::problem,
       "Nothing was removed. Here's what went wrong:",
       std::nullopt,
       false,
       {{"a", "Couldn't remove it: Permission denied."}}},
      {"two failures",
       {result("a", trash, Outcome::failed("x")), result("b", trash, Outcome::skipped("In use."))},
       "Couldn't clean those up",
       Mark::problem,
       "Nothing was removed. Here's what went wrong:",
       std::nullopt,
       false,
       {{"a", "Couldn't remove it: x"}, {"b", "Skipped: In use."}}},
      {"two cleared, one failed",
       {result("a", command, Outcome::done()), result("b", trash, Outcome::failed("x")),
        result("c", git, Outcome::done())},
       "Done, with 1 problem",
       Mark::problem,
       "Freed about 2 GB across 2 items.",
       std::nullopt,
       false,
       {{"b", "Couldn't remove it: x"}}},
      {"stopped during the first of three",
       {result("a", trash, Outcome::done()), result("b", trash, notStarted), result("c", trash, notStarted)},
       "Stopped",
       Mark::stopped,
       "Freed about 1 GB across 1 item.",
       "2 items were left alone because you stopped the cleanup.",
       true,
       {}},
      {"only git removals",
       {result("a", git, Outcome::done())},
       "Done",
       Mark::done,
       "Freed about 1 GB across 1 item.",
       std::nullopt,
       false,
       {}},
      {"partly counts as cleared, whole size",
       {result("a", trash, Outcome::partly("One file stayed."), 3 * GB)},
       "Done",
       Mark::done,
       "Freed about 3 GB across 1 item.",
       std::nullopt,
       true,
       {}},
      {"two small items",
       {result("a", trash, Outcome::done(), 4'000), result("b", trash, Outcome::done(), 8'000)},
       "Done",
       Mark::done,
       "Freed less than 0.1 MB across 2 items.",
       std::nullopt,
       true,
       {}},
      {"stopped with a problem",
       {result("a", trash, Outcome::failed("x")), result("b", trash, notStarted)},
       "Stopped",
       Mark::problem,
       "Nothing was removed. Here's what went wrong:",
       "1 item was left alone because you stopped the cleanup.",
       false,
       {{"a", "Couldn't remove it: x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CleanupResultsLook look = presentCleanupResults(c.results);
    EXPECT_EQ(look.headline, c.headline);
    EXPECT_EQ(look.mark, c.mark);
    EXPECT_EQ(look.summary, c.summary);
    EXPECT_EQ(look.leftAlone, c.leftAlone);
    // Compared as optionals, so a reminder that appears unasked fails just as a missing one does.
    EXPECT_EQ(look.trashReminder, c.reminds ? std::optional(reminder) : std::nullopt);
    EXPECT_EQ(look.problems, c.problems);
  }
}

}  // namespace
}  // namespace lanternwick
