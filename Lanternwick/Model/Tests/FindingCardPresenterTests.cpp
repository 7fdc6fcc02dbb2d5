/*
 * Checks the values that presentFixBox, presentFindingCard, presentFindingInstance, fixableOf and
 * severityLook return for hand-built findings. Most tests walk a table of cases, and SCOPED_TRACE
 * puts the failing row into the message. Findings come from two local helpers, so a test sets just
 * the fields it is about. Nothing is shared between tests, so they can run in any order.
 */
#include "Lanternwick/Model/Config/FindingCardPresenter.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

Finding finding(std::string rule, std::string tool, std::string path, int64_t line = 1) {
  Finding made;
  made.ruleID = std::move(rule);
  made.tool = std::move(tool);
  made.severity = Severity::warning;
  made.title = "Old permission key";
  made.path = std::move(path);
  made.line = line;
  made.message = "Rename it";
  made.fix = "Use `allowList`.";
  return made;
}

// The findings differ in their path alone. They have to differ somewhere, because the fix box test
// picks single members of a group by id and expects the others not to match.
std::vector<Finding> group(std::size_t count) {
  std::vector<Finding> made;
  for (std::size_t index = 0; index < count; ++index)
    made.push_back(finding("r", "claude-code", "/home/u/" + std::to_string(index) + ".json", 3));
  return made;
}

TEST(FindingCardPresenterTests, FixButtonFollowsWhatTheModelCanFix) {
  const std::vector<Finding> three = group(3);
  struct Case {
    std::string name;
    std::set<std::string> fixable;
    bool fixing;
    std::optional<std::string> title;
    bool enabled;
  };
  // The title depends on how many ids match the group: with three findings, ids 0 and 2 give "Fix
  // all 2", a single id gives "Fix it", and no match gives no title. A running fix wins over the
  // count, so two matching ids still read "Fixing…" and the button is disabled. Without a title
  // the enabled flag stays true.
  const Case cases[] = {
      {"two of three", {three[0].id(), three[2].id()}, false, "Fix all 2", true},
      {"one", {three[1].id()}, false, "Fix it", true},
      {"none", {}, false, std::nullopt, true},
      {"an id of another group counts for nothing", {"other|/x|1|1"}, false, std::nullopt, true},
      {"while fixing", {three[0].id(), three[1].id()}, true, "Fixing\u2026", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FixBoxLook look = presentFixBox(three, c.fixable, c.fixing, false);
    EXPECT_EQ(look.fixTitle, c.title);
    EXPECT_EQ(look.fixEnabled, c.enabled);
  }
  EXPECT_EQ(fixableOf(three, {three[2].id(), three[0].id()}), (std::vector<Finding>{three[0], three[2]}))
      << "in the group's order";
  // The last argument says whether the fix text was just copied. It changes the copy button's
  // title and symbol, and it works with no fixable finding at all.
  EXPECT_EQ(presentFixBox(three, {}, false, false).copyTitle, "Copy fix");
  EXPECT_EQ(presentFixBox(three, {}, false, true).copyTitle, "Copied");
  EXPECT_EQ(presentFixBox(three, {}, false, true).copySymbol, "checkmark");
}

TEST(FindingCardPresenterTests, OnlyHttpAndHttpsSourcesAreLinks) {
  struct Case {
    std::optional<std::string> source;
    bool link;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {"not a url", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"vscode://open?x", false},
      {"https://example.com/rule", true},
      {"http://example.com/rule", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.value_or("<none>"));
    std::vector<Finding> findings = group(1);
    findings[0].source = c.source;
    const FixBoxLook look = presentFixBox(findings, {}, false, false);
    EXPECT_EQ(look.sourceURL.has_value(), c.link);
    // A source that becomes a link must come through unchanged. For the refused ones the has_value
    // check above already says everything.
    if (c.link) {
      EXPECT_EQ(look.sourceURL, c.source);
    }
  }
}

TEST(FindingCardPresenterTests, CardCollapsesPastItsCountAndBadgeCountsAll) {
  struct Case {
    std::size_t count;
    bool showAll;
    std::size_t listed;
    std::optional<std::string> toggle;
    std::string badge;
  };
  // With a limit of 3, a group of 3 needs no toggle, while a group of 6 lists 3 and offers the
  // remaining 6 - 3 = 3. Showing all lists the whole group and turns the toggle into "Show fewer".
  // The badge gives the group's full size whether or not the card is collapsed.
  const Case cases[] = {
      {1, false, 1, std::nullopt, "1 place"},   {3, false, 3, std::nullopt, "3 places"},
      {4, false, 3, "Show 1 more", "4 places"}, {4, true, 4, "Show fewer", "4 places"},
      {6, false, 3, "Show 3 more", "6 places"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.showAll ? " all" : ""));
    const FindingCardLook look = presentFindingCard(group(c.count), 3, c.showAll);
    EXPECT_EQ(look.listedCount, c.listed);
    EXPECT_EQ(look.toggleTitle, c.toggle);
    EXPECT_EQ(look.placesBadge, c.badge);
  }
}

TEST(FindingCardPresenterTests, CardTakesItsLookFromTheFirstFindingAndToolsInOrder) {
  // The tools are codex, claude-code, codex: the repeat is dropped and the order of first
  // appearance is kept, which here is not alphabetical.
  std::vector<Finding> findings = {finding("r", "codex", "/a"), finding("r", "claude-code", "/b"),
                                   finding("r", "codex", "/c")};
  // The first finding gets a severity and title of its own, and the second a different severity,
  // so a card that read its look from a later finding would fail.
  findings[0].severity = Severity::error;
  findings[0].title = "Broken hook";
  findings[1].severity = Severity::info;
  const FindingCardLook look = presentFindingCard(findings, 3, false);
  EXPECT_EQ(look.toolIDs, (std::vector<std::string>{"codex", "claude-code"}));
  EXPECT_EQ(look.title, "Broken hook");
  EXPECT_EQ(look.severity.symbol, "xmark.octagon.fill");
  EXPECT_EQ(look.severity.spokenLabel, "error");
  EXPECT_EQ(look.spokenHeader, "error, Broken hook, 3 places");

  struct Case {
    Severity severity;
    std::string symbol, label, word;
    SeverityLook::Tone tone;
  };
  // Each element spells out Case because a range-for over a braced list has to deduce the element
  // type, which bare braces don't allow.
  for (const Case& c :
       {Case{Severity::error, "xmark.octagon.fill", "error", "Error", SeverityLook::Tone::red},
        Case{Severity::warning, "exclamationmark.triangle.fill", "warning", "Warning", SeverityLook::Tone::accent},
        Case{Severity::info, "info.circle.fill", "info", "Note", SeverityLook::Tone::blue}}) {
    SCOPED_TRACE(c.label);
    const SeverityLook severity = severityLook(c.severity);
    EXPECT_EQ(severity.symbol, c.symbol);
    EXPECT_EQ(severity.spokenLabel, c.label);
    EXPECT_EQ(severity.word, c.word);
    EXPECT_EQ(severity.tone, c.tone);
  }
}

TEST(FindingCardPresenterTests, PlaceShowsHomeAsTildeAndChangedInNamesTheTool) {
  struct Case {
    std::string name;
    std::string path;
    std::string message;
    std::optional<std::string> changedIn;
    std::string place;
    std::string shownMessage;
    std::optional<std::string> changedLine;
  };
  // Home is shortened only at a folder boundary, so /home/user2 stays whole. A path that is
  // exactly the home folder becomes "~", but in a message "/home/u." has no slash after it and
  // stays as written. Invisible and direction-changing characters turn into U+FFFD in both the
  // place and the message, so a reader can see that something is there.
  const Case cases[] = {
      {"under home", "/home/u/.codex/config.toml", "See /home/u/x.json and /home/u/y.json", "0.31.0",
       "~/.codex/config.toml", "See ~/x.json and ~/y.json", "Changed in Codex 0.31.0"},
      {"outside home, whole", "/etc/codex/config.toml", "In /home/user2/x.json", std::nullopt, "/etc/codex/config.toml",
       "In /home/user2/x.json", std::nullopt},
      {"the home folder without a slash stays", "/home/u", "Home is /home/u.", std::nullopt, "~", "Home is /home/u.",
       std::nullopt},
      {"a bidi override shows", "/home/u/notes\u202Egpj.md", "Key in /home/u/notes\u202Egpj.md", std::nullopt,
       "~/notes\uFFFDgpj.md", "Key in ~/notes\uFFFDgpj.md", std::nullopt},
      {"a zero-width character shows", "/srv/a\u200Bb/.mcp.json", "Server \"gh\u200Bub\"", std::nullopt,
       "/srv/a\uFFFDb/.mcp.json", "Server \"gh\uFFFDub\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Finding made = finding("r", "codex", c.path, 12);
    made.message = c.message;
    made.changedIn = c.changedIn;
    // The home folder and the tool's display name are passed in, so the result doesn't depend on
    // the machine. "Changed in" uses that name and not the finding's tool id.
    const FindingInstanceLook look = presentFindingInstance(made, "/home/u", "Codex");
    EXPECT_EQ(look.place, c.place);
    EXPECT_EQ(look.lineText, ":12");
    EXPECT_EQ(look.message, c.shownMessage);
    EXPECT_EQ(look.changedIn, c.changedLine);
    EXPECT_EQ(look.openHelp, "Open in your editor at line 12");
    // The reveal name is built from the shortened place, with the replaced characters, and not
    // from the raw path.
    EXPECT_EQ(look.revealName, "Show " + c.place + " in Folder");
  }
}

}  // namespace
}  // namespace lanternwick
