// What the Worktrees screen, its rows and its card of stale records show,
// worked out from the scan and the lookups without a widget.

#include "Lanternwick/Model/Worktrees/StaleWorktreesPresenter.hpp"
#include "Lanternwick/Model/Worktrees/WorktreeRowPresenter.hpp"
#include "Lanternwick/Model/Worktrees/WorktreesScreenPresenter.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace lanternwick {
namespace {

// A fixed moment in place of the clock, so an age such as two hours before now gives the same text
// on every run.
const Date now{std::chrono::seconds(1'750'000'000)};

// Makes a worktree that is whole, on branch work and made by an agent, so that a test changes only
// what it is about. change runs last and can override any of these values; an empty one is
// skipped, because calling an empty std::function throws.
WorktreeInfo worktree(std::string path, std::string repo, std::function<void(WorktreeInfo&)> change = {}) {
  WorktreeInfo info;
  info.path = path;
  info.toolID = "claude-code";
  info.status.path = path;
  info.status.repo = std::move(repo);
  info.status.branch = "work";
  info.status.isBroken = false;
  if (change) change(info);
  return info;
}

// The number 7 and the title "t" are fixed, so they turn up as "#7" and "t" in the lines expected
// below. draft has a third state for a lookup that didn't say.
PullRequestLookup found(std::string state, std::optional<bool> draft,
                        std::string url = "https://github.com/o/r/pull/7") {
  return PullRequestLookup::found(PullRequest{7, "t", std::move(state), std::move(url), draft});
}

TEST(WorktreesPresentersTests, RowChipTakesTheFirstConditionThatHolds) {
  struct Case {
    std::string name;
    bool broken;
    std::int64_t changes;
    bool merged;
    std::string text;
    WorktreeRowLook::Tone tone;
    // The defaults let a case leave these two out: it is then on a branch and not marked as
    // unlisted.
    std::optional<std::string> branch = "feature";
    std::optional<std::string> unlistedIn = std::nullopt;
  };
  // A broken worktree comes first, whatever else is true of it, then uncommitted changes, then
  // merged, and "Clean" is what remains. So broken with 3 changes and merged reads "Repository
  // missing", while 3 changes and merged reads "3 changes". A detached HEAD gets its own text only
  // while it isn't merged, because its commits are then on no branch.
  const Case cases[] = {
      {"a detached HEAD merged nowhere holds commits cleaning could lose", false, 0, false, "Commits on no branch",
       WorktreeRowLook::Tone::accent, std::nullopt},
      {"a detached HEAD that is merged", false, 0, true, "Merged", WorktreeRowLook::Tone::green, std::nullopt},
      {"a missing repository outranks changes", true, 3, true, "Repository missing", WorktreeRowLook::Tone::red},
      {"a repository that is there but no longer lists the folder", true, 1, false, "Not listed by git",
       WorktreeRowLook::Tone::red, "feature", "/r"},
      {"changes outrank merged", false, 3, true, "3 changes", WorktreeRowLook::Tone::accent},
      {"one change", false, 1, false, "1 change", WorktreeRowLook::Tone::accent},
      {"merged without changes", false, 0, true, "Merged", WorktreeRowLook::Tone::green},
      {"neither", false, 0, false, "Clean", WorktreeRowLook::Tone::secondary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto look = presentWorktreeRow(worktree("/r/wt", "/r",
                                                  [&](WorktreeInfo& info) {
                                                    info.status.isBroken = c.broken;
                                                    info.status.changedFiles = c.changes;
                                                    info.status.isMerged = c.merged;
                                                    info.status.branch = c.branch;
                                                    // A folder git no longer lists has no repository in
                                                    // its status; unlistedIn alone names it, and that
                                                    // tells "Not listed by git" from "Repository
                                                    // missing".
                                                    if (c.unlistedIn) info.status.repo.reset();
                                                    info.unlistedIn = c.unlistedIn;
                                                  }),
                                         std::nullopt, now);
    EXPECT_EQ(look.chipText, c.text);
    EXPECT_EQ(look.chipTone, c.tone);
  }
}

TEST(WorktreesPresentersTests, BranchLineNamesTheBaseItStandsBehind) {
  struct Case {
    std::string name;
    std::optional<std::string> branch;
    std::optional<std::int64_t> ahead, behind;
    std::optional<std::string> base;
    std::string shown, aheadText, behindText;
  };
  // Zero and unknown look the same: neither gives a chip, for ahead as for behind. The base is
  // named only in the behind text, and where it is unknown the text says main: 2 behind without a
  // base reads "2 behind main".
  const Case cases[] = {
      {"detached", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "No branch (detached)", "", ""},
      {"ahead 0 shows no chip", "feature", 0, std::nullopt, "main", "feature", "", ""},
      {"ahead absent shows no chip", "feature", std::nullopt, 0, "main", "feature", "", ""},
      {"ahead 3", "feature", 3, std::nullopt, std::nullopt, "feature", "3 ahead", ""},
      {"behind without a base reads main", "feature", std::nullopt, 2, std::nullopt, "feature", "", "2 behind main"},
      {"behind develop", "feature", 1, 2, "develop", "feature", "1 ahead", "2 behind develop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto look = presentWorktreeRow(worktree("/r/wt", "/r",
                                                  [&](WorktreeInfo& info) {
                                                    info.status.branch = c.branch;
                                                    info.ahead = c.ahead;
                                                    info.behind = c.behind;
                                                    info.base = c.base;
                                                  }),
                                         std::nullopt, now);
    EXPECT_EQ(look.branch, c.shown);
    EXPECT_EQ(look.aheadText, c.aheadText);
    EXPECT_EQ(look.behindText, c.behindText);
  }
}

TEST(WorktreesPresentersTests, PullRequestLineLinksOnlyWebAddressesAndShowsWhatWasFound) {
  using Line = WorktreeRowLook::PullRequestLine;
  struct Case {
    std::string name;
    std::optional<PullRequestLookup> lookup;
    std::optional<Line> line;
  };
  // No lookup and a lookup that found nothing differ: the first gives no line, the second says "No
  // pull request". An open one reads "Draft" only when the flag is true, so false and unknown both
  // read "Open", and among these cases only the merged one has an icon of its own. An address that
  // isn't a web address takes the whole line away instead of leaving it without a link.
  const Case cases[] = {
      {"never looked up: nothing", std::nullopt, std::nullopt},
      {"looked up, none", PullRequestLookup::notFound(),
       Line{Line::Kind::notFound, Line::Icon::other, "", "", "", "No pull request"}},
      {"a draft that is open", found("OPEN", true),
       Line{Line::Kind::link, Line::Icon::other, "#7", "Draft: t", "https://github.com/o/r/pull/7", ""}},
      {"open, not a draft", found("OPEN", false),
       Line{Line::Kind::link, Line::Icon::other, "#7", "Open: t", "https://github.com/o/r/pull/7", ""}},
      {"no draft flag reads as not a draft", found("OPEN", std::nullopt),
       Line{Line::Kind::link, Line::Icon::other, "#7", "Open: t", "https://github.com/o/r/pull/7", ""}},
      {"merged: the green check", found("MERGED", false),
       Line{Line::Kind::link, Line::Icon::merged, "#7", "Merged: t", "https://github.com/o/r/pull/7", ""}},
      {"closed: the arrow", found("CLOSED", false),
       Line{Line::Kind::link, Line::Icon::other, "#7", "Closed: t", "https://github.com/o/r/pull/7", ""}},
      {"javascript: no line", found("OPEN", false, "javascript:x"), std::nullopt},
      {"file: no line", found("OPEN", false, "file:///etc"), std::nullopt},
      {"no address at all: no line", found("OPEN", false, ""), std::nullopt},
      {"unavailable keeps its Markdown for the screen",
       PullRequestLookup::unavailable("Sign in with `gh auth login` to see pull requests."),
       Line{Line::Kind::unavailable, Line::Icon::other, "", "", "",
            "Sign in with `gh auth login` to see pull requests."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(presentWorktreeRow(worktree("/r/wt", "/r"), c.lookup, now).pullRequest, c.line);
  }
}

// Letters after the first of each word are lowered as well, so the capitals of a state don't
// survive: "REVIEW" becomes "Review".
TEST(WorktreesPresentersTests, StatesAreCapitalisedWordByWord) {
  EXPECT_EQ(capitalizedWords("OPEN"), "Open");
  EXPECT_EQ(capitalizedWords("in REVIEW"), "In Review");
  EXPECT_EQ(capitalizedWords(""), "");
}

TEST(WorktreesPresentersTests, RowShowsLastActivityOnlyWithADate) {
  auto dated =
      worktree("/r/wt", "/r", [](WorktreeInfo& info) { info.status.lastActivity = now - std::chrono::hours(2); });
  // The locale is given where the wording is compared, so "2 hours ago" doesn't depend on the
  // machine's language.
  EXPECT_EQ(presentWorktreeRow(dated, std::nullopt, now, "en_US").lastActivity, "2 hours ago");
  EXPECT_EQ(presentWorktreeRow(worktree("/r/wt", "/r"), std::nullopt, now).lastActivity, "");
  EXPECT_EQ(presentWorktreeRow(dated, std::nullopt, now).menu,
            (std::vector<std::string>{"Show in Folder", "Open in Terminal", "Copy Path"}));
  EXPECT_EQ(presentWorktreeRow(dated, std::nullopt, now).name, "wt");
  // openName repeats the menu's entries in their order after the name, which is the last part of
  // the path; a changed menu entry changes both expectations.
  EXPECT_EQ(presentWorktreeRow(dated, std::nullopt, now).openName,
            "Open wt: Show in Folder, Open in Terminal, Copy Path");
}

TEST(WorktreesPresentersTests, StaleCardCountsRecordsAndRepositoriesAndKeepsOtherDisks) {
  using Row = StaleWorktreesLook::Row;
  // The mount point in this table is what puts /srv/backup/wt on another disk. A path below /media
  // counts as one without an entry here.
  const std::string fstab = "UUID=1 /srv/backup ext4 defaults,nofail 0 2\n";
  auto record = [](std::string path, std::string repo, std::optional<std::string> branch = std::nullopt) {
    return StaleWorktree{std::move(path), std::move(repo), std::move(branch), "folder is gone"};
  };
  struct Case {
    std::string name;
    std::vector<StaleWorktree> records;
    std::string title, subtitle;
    bool enabled;
    std::vector<std::optional<std::string>> chips;
  };
  // "it" or "them" follows the number of repositories, not of records: two records in one
  // repository still read "Git still lists it". Repositories are told apart by their full path, so
  // /home/u/app and /work/app are two. A record on another disk is counted but kept, and its chip
  // replaces the branch; one record that isn't on another disk is enough to enable the clean-up.
  // /mediafoo shows that the match on /media has to end at a slash.
  const Case cases[] = {
      {"one record",
       {record("/home/u/a-wt", "/home/u/a", "feature")},
       "1 record of a deleted worktree",
       "Git still lists it in 1 repository, but the folder is gone.",
       true,
       {"feature"}},
      {"two in one repository",
       {record("/home/u/a-wt", "/home/u/a"), record("/home/u/a-wt2", "/home/u/a")},
       "2 records of deleted worktrees",
       "Git still lists it in 1 repository, but the folder is gone.",
       true,
       {std::nullopt, std::nullopt}},
      {"three in two repositories",
       {record("/x/1", "/home/u/a"), record("/x/2", "/home/u/b"), record("/x/3", "/home/u/a")},
       "3 records of deleted worktrees",
       "Git still lists them in 2 repositories, but the folders are gone.",
       true,
       {std::nullopt, std::nullopt, std::nullopt}},
      {"two repositories of one folder name count as two",
       {record("/x/1", "/home/u/app"), record("/x/2", "/work/app")},
       "2 records of deleted worktrees",
       "Git still lists them in 2 repositories, but the folders are gone.",
       true,
       {std::nullopt, std::nullopt}},
      {"all on other disks: kept, nothing to clean up",
       {record("/media/u/T7/wt", "/home/u/a", "feature"), record("/srv/backup/wt", "/home/u/b")},
       "2 records of deleted worktrees",
       "Git still lists them in 2 repositories, but the folders are gone.",
       false,
       {"On another disk, kept", "On another disk, kept"}},
      {"mixed: enabled",
       {record("/media/u/T7/wt", "/home/u/a", "one"), record("/home/u/b-wt", "/home/u/b", "two")},
       "2 records of deleted worktrees",
       "Git still lists them in 2 repositories, but the folders are gone.",
       true,
       {"On another disk, kept", "two"}},
      {"a sibling of /media is no other disk",
       {record("/mediafoo/x", "/home/u/a", "b")},
       "1 record of a deleted worktree",
       "Git still lists it in 1 repository, but the folder is gone.",
       true,
       {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto look = presentStaleWorktrees(c.records, false, "/home/u", fstab);
    EXPECT_EQ(look.title, c.title);
    EXPECT_EQ(look.subtitle, c.subtitle);
    EXPECT_EQ(look.cleanUpEnabled, c.enabled);
    // Stops here on a different size, since the loop below indexes the rows by the number of
    // chips.
    ASSERT_EQ(look.rows.size(), c.chips.size());
    for (std::size_t index = 0; index < c.chips.size(); ++index) EXPECT_EQ(look.rows[index].chip, c.chips[index]);
  }
  // This record alone would enable the button, as in the first case, so the running prune passed
  // as true is what disables it.
  const auto look = presentStaleWorktrees({record("/home/u/a-wt", "/home/u/a", "feature")}, true, "/home/u", "");
  EXPECT_FALSE(look.cleanUpEnabled) << "not while a prune runs";
  EXPECT_TRUE(look.cleanUpBusy);
  // The row's first field joins repository and path with a line break, and the shown path has the
  // home folder shortened to ~.
  EXPECT_EQ(look.rows.front(), (Row{"/home/u/a\n/home/u/a-wt", "a", "~/a-wt", "feature", true}));
}

TEST(WorktreesPresentersTests, ScreenSubtitleContentAndButtonsFollowTheScan) {
  using Content = WorktreesScreenLook::Content;
  const std::vector<StaleWorktree> oneStale{{"/x/gone", "/r/a", std::nullopt, "folder is gone"}};
  struct Case {
    std::string name;
    // No value means no scan has finished, which reads as loading; an empty list means a scan
    // found nothing.
    std::optional<std::vector<WorktreeInfo>> worktrees;
    std::vector<StaleWorktree> stale;
    bool checking;
    std::string subtitle;
    Content content;
    bool checkEnabled, showsStale, showsLink;
  };
  // A stale record is enough to show the list, although the subtitle still says "None right now".
  // The check needs at least one worktree and no check under way. The cleanup link needs a
  // worktree made by an agent: the one whose toolID is "git" gives none.
  const Case cases[] = {
      {"before the first scan", std::nullopt, {}, false, "", Content::loading, false, false, false},
      {"nothing found", std::vector<WorktreeInfo>{}, {}, false, "None right now", Content::empty, false, false, false},
      {"only stale records", std::vector<WorktreeInfo>{}, oneStale, false, "None right now", Content::list, false, true,
       false},
      {"one worktree",
       std::vector{worktree("/r/a/wt", "/r/a")},
       {},
       false,
       "1 worktree in 1 repository",
       Content::list,
       true,
       false,
       true},
      {"three in two repositories, while checking",
       std::vector{worktree("/r/a/1", "/r/a"), worktree("/r/a/2", "/r/a"), worktree("/r/b/1", "/r/b")},
       {},
       true,
       "3 worktrees in 2 repositories",
       Content::list,
       false,
       false,
       true},
      {"all outside agent folders: no link",
       std::vector{worktree("/r/a/1", "/r/a", [](WorktreeInfo& info) { info.toolID = "git"; })},
       {},
       false,
       "1 worktree in 1 repository",
       Content::list,
       true,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto look = presentWorktreesScreen(c.worktrees, c.stale, {}, false, c.checking, "/home/u");
    EXPECT_EQ(look.subtitle, c.subtitle);
    EXPECT_EQ(look.content, c.content);
    EXPECT_EQ(look.checkEnabled, c.checkEnabled);
    EXPECT_EQ(look.showsStale, c.showsStale);
    EXPECT_EQ(look.showsCleanupLink, c.showsLink);
  }
}

TEST(WorktreesPresentersTests, ScreenFiguresCountChangesMergesAndOpenPullRequests) {
  using Tone = WorktreesScreenLook::Tone;
  // A toolID of "git" marks a worktree found only through git; the screen counts it as outside
  // agent folders.
  auto git = [](WorktreeInfo& info) {
    info.toolID = "git";
  };
  auto merged = [](WorktreeInfo& info) {
    info.status.isMerged = true;
  };
  struct Figures {
    std::string value, caption;
    Tone tone;
  };
  struct Case {
    std::string name;
    std::vector<WorktreeInfo> worktrees;
    // Keyed by the worktree's path. An empty map means nothing was looked up, which shows a dash
    // instead of 0.
    std::map<std::string, PullRequestLookup> lookups;
    Figures count, changes, mergedFigure, pulls;
  };
  // The last figure counts the lookups, not the worktrees: in the last case /r/a/2 has no
  // worktree, yet the figure is 2. Only open ones count, in capitals or not, so the MERGED and the
  // unavailable lookup add nothing. The merged caption points to Disk when the merged worktree is
  // an agent's, and says "Nothing left to merge" when the merged ones were found only through git.
  const Case cases[] = {
      {"no worktrees, only stale records",
       {},
       {},
       {"0", "Made by your agents", Tone::neutral},
       {"0", "Nothing uncommitted", Tone::neutral},
       {"0", "None ready to clean up", Tone::neutral},
       {"\u2013", "Check pull requests to see", Tone::neutral}},
      {"one of three outside agent folders; merged with changes counts as changed",
       {worktree("/r/a/1", "/r/a", git),
        worktree("/r/a/2", "/r/a",
                 [](WorktreeInfo& info) {
                   // Merged but with two changed files: it adds one worktree, not two files, to
                   // the changes, and nothing to the merged figure, which is for worktrees ready
                   // to clean up.
                   info.status.isMerged = true;
                   info.status.changedFiles = 2;
                 }),
        worktree("/r/a/3", "/r/a")},
       {{"/r/a/3", PullRequestLookup::notFound()}},
       {"3", "1 outside agent folders", Tone::neutral},
       {"1", "Uncommitted work inside", Tone::accent},
       {"0", "None ready to clean up", Tone::neutral},
       {"0", "None are drafts", Tone::neutral}},
      {"two merged clean ones found only through git",
       {worktree("/r/a/1", "/r/a",
                 [&](WorktreeInfo& i) {
                   git(i);
                   merged(i);
                 }),
        worktree("/r/a/2", "/r/a",
                 [&](WorktreeInfo& i) {
                   git(i);
                   merged(i);
                 })},
       {{"/r/a/1", found("OPEN", true)},
        {"/r/a/2", found("open", std::nullopt)},
        {"/gone", found("MERGED", false)},
        {"/x", PullRequestLookup::unavailable("no")}},
       {"2", "Outside agent folders", Tone::neutral},
       {"0", "Nothing uncommitted", Tone::neutral},
       {"2", "Nothing left to merge", Tone::green},
       {"2", "1 is a draft", Tone::neutral}},
      {"a merged agent worktree is ready on Disk",
       {worktree("/r/a/1", "/r/a", merged)},
       {{"/r/a/1", found("OPEN", true)}, {"/r/a/2", found("OPEN", true)}},
       {"1", "Made by your agents", Tone::neutral},
       {"0", "Nothing uncommitted", Tone::neutral},
       {"1", "Ready to clean up on Disk", Tone::green},
       {"2", "2 are drafts", Tone::neutral}},
  };
  // Passed in every case to show that stale records don't add to a figure; the first case still
  // counts 0 worktrees.
  const std::vector<StaleWorktree> stale{{"/x/gone", "/r/a", std::nullopt, "folder is gone"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto look = presentWorktreesScreen(c.worktrees, stale, c.lookups, false, false, "/home/u");
    ASSERT_EQ(look.figures.size(), 4u);
    // Both arrays follow the order of the presenter's figures, so a figure that is moved or added
    // has to be moved or added in each.
    const Figures* expected[] = {&c.count, &c.changes, &c.mergedFigure, &c.pulls};
    const char* labels[] = {"Worktrees", "With changes", "Merged", "Open pull requests"};
    for (int index = 0; index < 4; ++index) {
      SCOPED_TRACE(labels[index]);
      EXPECT_EQ(look.figures[index].label, labels[index]);
      EXPECT_EQ(look.figures[index].value, expected[index]->value);
      EXPECT_EQ(look.figures[index].caption, expected[index]->caption);
      EXPECT_EQ(look.figures[index].tone, expected[index]->tone);
    }
  }
}

TEST(WorktreesPresentersTests, CardsGoInFileBrowserOrderWithRowsNewestFirst) {
  auto at = [](int hoursAgo) {
    // hoursAgo is captured by value, because the returned function runs after at has returned.
    return [hoursAgo](WorktreeInfo& info) {
      info.status.lastActivity = now - std::chrono::hours(hoursAgo);
    };
  };
  // Cards are ordered without regard to letter case and with digits read as numbers, so App2 comes
  // before app10. /home/u/app10 and /srv/app10 have the same folder name and so share one card
  // with five worktrees.
  const std::vector<WorktreeInfo> worktrees{
      worktree("/home/u/beta-wt", "/home/u/beta"),
      worktree("/home/u/app10/undated", "/home/u/app10"),
      worktree("/home/u/app10/old", "/home/u/app10", at(30)),
      worktree("/home/u/App2/wt", "/home/u/App2", at(1)),
      worktree("/home/u/app10/new", "/home/u/app10", at(2)),
      worktree("/home/u/app10/undated2", "/home/u/app10"),
      worktree("/elsewhere/app10/newest", "/srv/app10", at(0)),
      worktree("/lost/wt", "/lost", [](WorktreeInfo& info) { info.status.repo.reset(); }),
  };
  const auto look = presentWorktreesScreen(worktrees, {}, {}, false, false, "/home/u");
  std::vector<std::string> names;
  for (const auto& card : look.cards) names.push_back(card.name);
  EXPECT_EQ(names, (std::vector<std::string>{"App2", "app10", "beta", "Unknown repo"}));
  const auto& app10 = look.cards[1];
  // Within the card the ages run 0, 2 and 30 hours, and the two without a date come after the
  // dated ones.
  std::vector<std::string> paths;
  for (const auto& info : app10.worktrees) paths.push_back(info.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/elsewhere/app10/newest", "/home/u/app10/new", "/home/u/app10/old",
                                             "/home/u/app10/undated", "/home/u/app10/undated2"}));
  EXPECT_EQ(app10.count, "5 worktrees");
  // The newest of the five lies in /elsewhere but belongs to /srv/app10; the card shows the
  // repository's path, not the worktree's.
  EXPECT_EQ(app10.path, "/srv/app10") << "two repositories of one name: the newest worktree's";
  EXPECT_EQ(look.cards[0].path, "~/App2");
  EXPECT_EQ(look.cards[0].count, "1 worktree");
  EXPECT_EQ(look.cards[3].path, std::nullopt) << "no repository, no path";
  EXPECT_EQ(look.subtitle, "8 worktrees in 4 repositories");
}

}  // namespace
}  // namespace lanternwick
