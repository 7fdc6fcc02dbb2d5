// What the session search and the Sessions screen's header show.

#include "Lanternwick/Model/Sessions/SearchPresenter.hpp"
#include "RuleEngine/Text/DateText.hpp"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace lanternwick {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// The defaults describe a session with an id and a folder, so a case passes only what it wants
// different. The matches hold one line from the user and one from the assistant, which lets every
// case check both kinds.
SessionStore::SearchResult result(std::string path, std::string tool, std::optional<std::string> sessionID = "abc",
                                  std::optional<std::string> cwd = "/home/u/shop") {
  SessionStore::SearchResult made;
  made.path = std::move(path);
  made.tool = std::move(tool);
  made.sessionID = std::move(sessionID);
  made.cwd = std::move(cwd);
  made.matches = {{"user", "deploy it", std::nullopt}, {"assistant", "Deployed.", std::nullopt}};
  return made;
}

// Every id but "codex" gets the name "Claude Code", so the tests can't tell an unknown tool by its
// name.
std::string names(std::string_view id) { return id == "codex" ? "Codex" : "Claude Code"; }

TEST(SearchPresenterTests, HighlightsEveryOccurrenceAsTyped) {
  struct Case {
    std::string name, snippet, query;
    Ranges ranges;
  };
  // A range is a start and an end offset, the end not included. "Deploy then " is 12 characters
  // long, so the second word is {12, 18}. In "deploy, deploy now" the first word is followed by a
  // comma, so "deploy " matches only from 8 to 15. In "aaaa" the search goes on where the last
  // match ended, so {1, 3} isn't reported.
  const std::vector<Case> cases = {
      {"any case", "Deploy then DEPLOY", "deploy", {{0, 6}, {12, 18}}},
      {"accents kept", "cafe", "café", {}},
      {"not inside a combined character", "e\xCC\x81t\xC3\xA9", "e", {}},
      {"a trailing space counts", "deploy, deploy now", "deploy ", {{8, 15}}},
      {"no occurrence", "ship it", "deploy", {}},
      {"non-overlapping", "aaaa", "aa", {{0, 2}, {2, 4}}},
      {"empty query", "anything", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snippetHighlights(c.snippet, c.query), c.ranges);
  }
}

TEST(SearchPresenterTests, ResultTextsAndResumeCommands) {
  struct Case {
    std::string name;
    SessionStore::SearchResult result;
    std::string project, source;
    std::optional<std::string> resume;
    std::optional<std::string> folder;
  };
  // Without a working folder the project is "Unknown folder", the source line is the tool's name
  // alone and the command has no cd. With one, the project is the folder's last component and the
  // command enters the folder first, quoting a path with a space. Without a session id there is no
  // command at all.
  const std::vector<Case> cases = {
      {"codex", result("/t/1.jsonl", "codex", "abc", std::nullopt), "Unknown folder", "Codex", "codex resume abc",
       std::nullopt},
      {"claude", result("/t/2.jsonl", "claude-code", "abc", std::nullopt), "Unknown folder", "Claude Code",
       "claude --resume abc", std::nullopt},
      {"a folder with a space", result("/t/3.jsonl", "claude-code", "abc", "/home/u/my app"), "my app",
       "Claude Code · ~/my app", "cd '/home/u/my app' && claude --resume abc", "/home/u/my app"},
      {"no session id", result("/t/4.jsonl", "claude-code", std::nullopt), "shop", "Claude Code · ~/shop", std::nullopt,
       "/home/u/shop"},
      // The store offers no command for an id no tool would write, so nothing
      // from a transcript reaches a pasted shell line unquoted.
      {"an id that would run a command", result("/t/5.jsonl", "claude-code", "x; rm -rf ~", std::nullopt),
       "Unknown folder", "Claude Code", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The home folder is passed in, so "/home/u/shop" becomes "~/shop" on any machine, whoever
    // runs the tests.
    const SearchResultLook look = presentSearchResult(c.result, names(c.result.tool), "/home/u");
    EXPECT_EQ(look.projectName, c.project);
    EXPECT_EQ(look.sourceLine, c.source);
    EXPECT_EQ(look.resumeCommand, c.resume);
    EXPECT_EQ(look.folder, c.folder);
    EXPECT_EQ(look.transcript, c.result.path);
    // The size is asserted first because the two lines below index into the list.
    ASSERT_EQ(look.matches.size(), 2u);
    EXPECT_TRUE(look.matches[0].fromUser);
    EXPECT_FALSE(look.matches[1].fromUser);
  }
}

// The card's date is written in the user's locale, through the one route
// every date of the app takes.
TEST(SearchPresenterTests, TheDateFollowsTheLocale) {
  const QLocale previous;
  // The default locale is shared by the whole process, so a change left behind would reach later
  // tests. A shared_ptr runs its deleter even for a null pointer, so the old locale is put back
  // however this scope is left.
  const std::shared_ptr<void> restore(nullptr, [previous](void*) { QLocale::setDefault(previous); });
  SessionStore::SearchResult found = result("/t.jsonl", "claude-code");
  // sys_days starts at midnight UTC, so this is 10:55 UTC. The expected text is made from the same
  // instant, which keeps the test independent of the machine's time zone.
  const Date at =
      std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(10) + std::chrono::minutes(55);
  found.lastActivity = at;
  struct Case {
    QLocale locale;
    std::string localeName;
  };
  const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "en_US"},
                        {QLocale(QLocale::German, QLocale::Germany), "de_DE"},
                        {QLocale(QLocale::French, QLocale::France), "fr_FR"}};
  std::set<std::string> shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localeName);
    QLocale::setDefault(c.locale);
    const SearchResultLook look = presentSearchResult(found, names(found.tool), "/home/u");
    // The presenter is given no locale and has to take the default one, while the expected text
    // names its locale outright. They agree only if the presenter follows the default.
    EXPECT_EQ(look.date, dateText(at, DateTextStyle::dateAndTime, c.localeName));
    shown.insert(look.date.value_or(""));
  }
  // If the date route ignored the locale, both sides above would still be equal. Three different
  // texts rule that out, and a missing date would count as one empty text.
  EXPECT_EQ(shown.size(), 3u) << "each locale writes it its own way";
}

TEST(SearchPresenterTests, ViewBodiesAndPills) {
  const std::vector<SessionStore::SearchResult> none;
  // A single letter is too short to search for, and the spaces and tab around it don't make it
  // longer.
  for (const std::string query : {"d", "  d \t"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(presentSearchView(query, std::nullopt, none, false, &names).body, SearchViewLook::Body::introduction);
  }
  // While a search runs with nothing found yet, the body is already the results list with a
  // spinner. "No matches" would be premature, so it waits until the search has ended.
  const SearchViewLook searching = presentSearchView("deploy", std::nullopt, none, true, &names);
  EXPECT_EQ(searching.body, SearchViewLook::Body::results);
  EXPECT_FALSE(searching.showsHint);
  EXPECT_TRUE(searching.showsSpinner);
  EXPECT_EQ(searching.pills, (std::vector<SearchViewLook::Pill>{{"All", 0, true, std::nullopt}}));
  EXPECT_TRUE(searching.shown.empty());

  // The message quotes the query as it was typed, with the spaces around it.
  const SearchViewLook nothing = presentSearchView(" deploy  ", std::nullopt, none, false, &names);
  EXPECT_EQ(nothing.body, SearchViewLook::Body::noMatches);
  EXPECT_EQ(nothing.noMatchesMessage, "Nothing you or your agents wrote mentions \" deploy  \".");
  EXPECT_TRUE(nothing.showsHint);

  // Three sessions from two tools. Codex comes first in the results but Claude Code first among
  // the pills, so the pills don't simply follow the order of the results.
  const std::vector<SessionStore::SearchResult> two = {result("/a", "codex"), result("/b", "claude-code"),
                                                       result("/c", "codex")};
  const SearchViewLook all = presentSearchView("deploy", std::nullopt, two, false, &names);
  EXPECT_EQ(all.pills, (std::vector<SearchViewLook::Pill>{{"All", 3, true, std::nullopt},
                                                          {"Claude Code", 1, false, "claude-code"},
                                                          {"Codex", 2, false, "codex"}}));
  EXPECT_EQ(all.shown.size(), 3u);
  // Choosing a tool keeps the order of the results: of /a, /b and /c only /a and /c remain, so the
  // second one shown is /c.
  const SearchViewLook codex = presentSearchView("deploy", "codex", two, false, &names);
  EXPECT_EQ(codex.shown.size(), 2u);
  EXPECT_EQ(codex.shown[1].path, "/c");
  // A chosen tool without results doesn't fall back to "All": nothing is shown and no pill is on,
  // as this tool has no pill of its own.
  const SearchViewLook gone = presentSearchView("deploy", "gemini", two, false, &names);
  EXPECT_TRUE(gone.shown.empty()) << "a chosen tool stays chosen";
  EXPECT_TRUE(std::ranges::none_of(gone.pills, &SearchViewLook::Pill::on));
}

TEST(SearchPresenterTests, Subtitles) {
  struct Case {
    SessionsTab tab;
    std::size_t live;
    std::string lastSearch;
    bool searching;
    std::size_t results;
    std::string subtitle;
  };
  // The live count matters on the live tab only, so the usage case passes 3 and still gets its
  // fixed text. On the search tab, results are counted only for a query that is long enough and
  // whose search has ended: "d", or a search still running, keeps the general text even with 4
  // results at hand. Noun and verb both follow the number.
  for (const Case& c : {Case{SessionsTab::live, 0, "", false, 0, "0 agents running"},
                        Case{SessionsTab::live, 1, "", false, 0, "1 agent running"},
                        Case{SessionsTab::usage, 3, "", false, 0, "Token use from transcripts on this computer"},
                        Case{SessionsTab::search, 0, "d", false, 4, "Your prompts and the agents' replies"},
                        Case{SessionsTab::search, 0, "deploy", true, 4, "Your prompts and the agents' replies"},
                        Case{SessionsTab::search, 0, "deploy", false, 1, "1 session matches"},
                        Case{SessionsTab::search, 0, "deploy", false, 0, "0 sessions match"}}) {
    SCOPED_TRACE(c.subtitle);
    EXPECT_EQ(sessionsSubtitle(c.tab, c.live, c.lastSearch, c.searching, c.results), c.subtitle);
  }
  EXPECT_EQ(sessionsTabFromText("search"), SessionsTab::search);
  // The text has to match exactly, capitals included; any other text gives no tab, not a default
  // one.
  EXPECT_EQ(sessionsTabFromText("Search"), std::nullopt);
}

}  // namespace
}  // namespace lanternwick
