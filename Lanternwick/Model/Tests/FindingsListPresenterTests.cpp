/*
 * Checks the texts and numbers around the findings list: the summary readouts, the severity pills,
 * the filter, the card delays, the banner after a fix and the cards for tool updates. Reports,
 * applied fixes and a rule pack are built by hand and handed to the presenters, and the returned
 * looks are compared field by field or whole. No test reads a file or keeps state for the next
 * one.
 */
#include "Lanternwick/Model/Config/ConfigNoticesPresenter.hpp"
#include "Lanternwick/Model/Config/FindingsListPresenter.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// The path is built from made.ruleID because rule has already been moved from by then. Two
// findings of one rule therefore share a path as well.
Finding finding(std::string rule, Severity severity) {
  Finding made;
  made.ruleID = std::move(rule);
  made.severity = severity;
  made.path = "/p/" + made.ruleID;
  return made;
}

// Makes the given number of files with distinct paths, so the checked file count equals that
// number. The files are independent of the findings, whose paths don't appear among them.
DoctorReport report(std::vector<Finding> findings, std::size_t files, std::vector<std::string> projects) {
  DoctorReport made;
  made.findings = std::move(findings);
  for (std::size_t index = 0; index < files; ++index) made.files.push_back({.path = "/p/f" + std::to_string(index)});
  made.projects = std::move(projects);
  return made;
}

// Discovery lists folders (a skills folder) beside the files it read, and a
// file reached twice once per way: "Files checked" counts files, each once,
// as the history's "Files watched" does.
TEST(FindingsListPresenterTests, FilesCheckedCountsEachFileOnceAndNoFolder) {
  DoctorReport made;
  // Four entries count as 2: the repeated settings.json counts once, the skills folder not at all,
  // and config.toml once.
  made.files = {{.path = "/h/.claude/settings.json"},
                {.path = "/h/.claude/settings.json"},
                {.path = "/h/.claude/skills", .format = FileFormat::directory},
                {.path = "/h/.codex/config.toml"}};
  EXPECT_EQ(checkedFileCount(made), 2u);
  // The first readout is the file count, and it has to show the same number as checkedFileCount.
  EXPECT_EQ(summaryReadouts(made).front().value, "2");
}

TEST(FindingsListPresenterTests, SummaryAndPillsCountTheWholeReport) {
  using Tone = SummaryReadoutLook::Tone;
  using Ink = SummaryReadoutLook::SymbolInk;
  struct Case {
    std::string name;
    DoctorReport report;
    // The filter goes to the pills alone. The readouts get just the report, so they can't change
    // with the selection.
    std::optional<Severity> filter;
    std::vector<std::string> captions;
    std::vector<std::string> values;
    std::vector<Tone> tones;
    std::vector<Ink> inks;
    std::vector<std::string> pills;  // "title count", "*" when on
  };
  // A severity without findings gets no pill, while its readout stays with the value 0 and a
  // neutral tone. Findings are counted singly and not by rule, so two of rule w make "Warnings 2".
  // Notes keep a neutral tone even when there are some, and only their symbol turns blue. In the
  // last row the filter is a warning but the report has just an error, so neither remaining pill
  // is on.
  const Case cases[] = {
      {"only warnings, two of one rule",
       report({finding("w", Severity::warning), finding("w", Severity::warning)}, 5, {"/p"}),
       std::nullopt,
       {"In 1 project", "Nothing broken", "Works, but not as meant", "None"},
       {"5", "0", "2", "0"},
       {Tone::neutral, Tone::neutral, Tone::accent, Tone::neutral},
       {Ink::ink3, Ink::ink3, Ink::accent, Ink::ink3},
       {"All 2*", "Warnings 2"}},
      {"every severity, no project, a filter on",
       report({finding("e", Severity::error), finding("w", Severity::warning), finding("i", Severity::info),
               finding("i", Severity::info)},
              0, {}),
       Severity::info,
       {"In 0 projects", "Something won't run", "Works, but not as meant", "Worth knowing"},
       {"0", "1", "1", "2"},
       {Tone::neutral, Tone::red, Tone::accent, Tone::neutral},
       {Ink::ink3, Ink::red, Ink::accent, Ink::blue},
       {"All 4", "Errors 1", "Warnings 1", "Notes 2*"}},
      {"a filter whose severity is gone leaves no pill on",
       report({finding("e", Severity::error)}, 1, {"/a", "/b"}),
       Severity::warning,
       {"In 2 projects", "Something won't run", "None", "None"},
       {"1", "1", "0", "0"},
       {Tone::neutral, Tone::red, Tone::neutral, Tone::neutral},
       {Ink::ink3, Ink::red, Ink::ink3, Ink::ink3},
       {"All 1", "Errors 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto readouts = summaryReadouts(c.report);
    // Stops the test on a wrong count, because the lists below are compared by position.
    ASSERT_EQ(readouts.size(), 4u);
    std::vector<std::string> labels, captions, values;
    std::vector<Tone> tones;
    std::vector<Ink> inks;
    for (const auto& readout : readouts) {
      labels.push_back(readout.label);
      captions.push_back(readout.caption);
      values.push_back(readout.value);
      tones.push_back(readout.tone);
      inks.push_back(readout.symbolInk);
    }
    // The labels and their order are the same for every report, which is why they aren't part of a
    // case.
    EXPECT_EQ(labels, (std::vector<std::string>{"Files checked", "Errors", "Warnings", "Notes"}));
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(tones, c.tones);
    EXPECT_EQ(inks, c.inks);
    std::vector<std::string> pills;
    for (const auto& pill : severityPills(c.report, c.filter))
      pills.push_back(pill.title + " " + std::to_string(pill.count) + (pill.on ? "*" : ""));
    EXPECT_EQ(pills, c.pills);
  }
}

TEST(FindingsListPresenterTests, FilterShowsGroupsOfItsSeverityAndCardsComeInStaggered) {
  // The input is one severity for each group, and the answer is positions in that list. The two
  // warnings at 1 and 2 keep those numbers when filtered, so a caller can use them to look up the
  // groups themselves.
  const std::vector<Severity> groups = {Severity::error, Severity::warning, Severity::warning, Severity::info};
  EXPECT_EQ(shownGroups(groups, std::nullopt), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(shownGroups(groups, Severity::warning), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(shownGroups({Severity::error}, Severity::info), std::vector<std::size_t>{});

  struct Case {
    std::size_t index;
    double delay;
  };
  // The delay grows by 0.05 for each card, starting at 0.05, and stops at 0.35. Index 5 gives 6 ×
  // 0.05 = 0.30, index 6 reaches 0.35, and index 40 waits no longer than that, so a long list
  // doesn't come in slowly.
  for (const Case c : {Case{0, 0.05}, Case{1, 0.10}, Case{5, 0.30}, Case{6, 0.35}, Case{7, 0.35}, Case{40, 0.35}}) {
    SCOPED_TRACE(c.index);
    EXPECT_DOUBLE_EQ(cardAppearDelay(c.index), c.delay);
  }
}

ConfigFixer::Applied applied(std::string path, std::string summary) {
  return {std::move(path), std::move(summary), std::nullopt, false};
}

TEST(FindingsListPresenterTests, BannerNamesTheFileOrCountsThem) {
  struct Case {
    std::string name;
    std::vector<ConfigFixer::Applied> fixes;
    std::optional<std::string> error;
    bool undoing;
    std::optional<RecentFixBannerLook> look;
  };
  // One fix is named by its file name without the folder, and its summary loses the backticks
  // before the sentence about History is added. Several fixes are only counted. While an undo runs
  // the button changes its title and is disabled. After a failed undo the error takes the place of
  // the message, and the button stays enabled for another try.
  const Case cases[] = {
      {"none", {}, std::nullopt, false, std::nullopt},
      {"one",
       {applied("/home/u/.claude/settings.json", "Renamed `permissions.allow` to `permissions.allowList`.")},
       std::nullopt,
       false,
       RecentFixBannerLook{"Fixed settings.json",
                           "Renamed permissions.allow to permissions.allowList. The old version is in History.", "Undo",
                           true}},
      {"three, undoing",
       {applied("/a/x.json", "s"), applied("/a/y.json", "s"), applied("/a/z.json", "s")},
       std::nullopt,
       true,
       RecentFixBannerLook{"Fixed 3 files", "The old versions are in History.", "Undoing\u2026", false}},
      {"a failed undo replaces the message",
       {applied("/a/x.json", "s")},
       "Couldn't put back x.json.",
       false,
       RecentFixBannerLook{"Fixed x.json", "Couldn't put back x.json.", "Undo", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(presentRecentFixBanner(c.fixes, c.error, c.undoing), c.look);
  }
}

RulePack packWithNotes() {
  RulePack pack;
  ToolSpec tool;
  tool.id = "codex";
  tool.name = "Codex";
  // Two notes carry a link that must not be shown: one isn't a URL and one is a file URL. Their
  // changes still have to appear.
  tool.releaseNotes = std::vector<ReleaseNote>{
      {"0.30.0", {"`model` moved"}, std::nullopt},
      {"0.31.0", {"a", "b"}, "https://example.com/notes"},
      {"0.31.5", {"c"}, "not a url"},
      {"0.32.0", {"d"}, "file:///etc/passwd"},
  };
  pack.tools.push_back(tool);
  return pack;
}

TEST(FindingsListPresenterTests, ToolUpdateCardsFollowThePacksNotes) {
  // Falls back to the id for a tool it doesn't know, as with zed below.
  const auto name = [](std::string_view id) {
    return id == "codex" ? std::string("Codex") : std::string(id);
  };
  const ToolUpdate update{"codex", "0.29.1", "0.32.0", {}};
  // Counted from the update's own date, so the clock plays no part. 80 hours are 3 days and 8
  // hours, shown as "3d ago".
  const Date now = update.date + std::chrono::hours(80);

  EXPECT_TRUE(presentToolUpdateCards(std::nullopt, {update}, name, now).empty()) << "nothing without a pack";

  const auto cards =
      presentToolUpdateCards(packWithNotes(),
                             {update, ToolUpdate{"codex", "0.32.0", "0.33.0", {}},
                              ToolUpdate{"codex", "soon", "later", {}}, ToolUpdate{"zed", "1.0.0", "1.1.0", {}}},
                             name, now);
  // Stops the test here if a card is missing, because the lines below index into the list.
  ASSERT_EQ(cards.size(), 4u) << "two updates of one tool are two cards";
  EXPECT_EQ(cards[0].headline, "Codex updated to 0.32.0");
  EXPECT_EQ(cards[0].detail, "From 0.29.1, 3d ago");
  // The id holds both versions as well as the tool, which keeps two updates of one tool apart.
  EXPECT_EQ(cards[0].id, "codex@0.29.1->0.32.0");
  EXPECT_EQ(cards[0].noNotesText, std::nullopt);
  // An update from 0.29.1 to 0.32.0 takes in all four notes, the one for 0.32.0 included. A link
  // that isn't http or https leaves the URL empty but keeps the note.
  EXPECT_EQ(cards[0].notes, (std::vector<ReleaseNoteLook>{
                                {"0.30.0", std::nullopt, {"`model` moved"}, "Release notes of Codex 0.30.0"},
                                {"0.31.0", "https://example.com/notes", {"a", "b"}, "Release notes of Codex 0.31.0"},
                                {"0.31.5", std::nullopt, {"c"}, "Release notes of Codex 0.31.5"},
                                {"0.32.0", std::nullopt, {"d"}, "Release notes of Codex 0.32.0"}}));
  const std::string none = "The rule pack has no config changes noted for these versions.";
  // Card 1 starts at 0.32.0 and shows no notes although the pack has one for 0.32.0, so the
  // version updated from is left out. Card 2 has versions that aren't numbers, and card 3 a tool
  // the pack doesn't list. All three still get a card, with a sentence in place of the notes.
  for (std::size_t index : {1u, 2u, 3u}) {
    SCOPED_TRACE(cards[index].id);
    EXPECT_TRUE(cards[index].notes.empty());
    EXPECT_EQ(cards[index].noNotesText, none);
  }
}

}  // namespace
}  // namespace lanternwick
