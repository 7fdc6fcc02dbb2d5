// The finding card and its fix box on the offscreen platform with the model
// harness: fixes, copies, links and file actions reach the model and the
// recording desktop, never the machine outside the temporary home.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "Lanternwick/Screens/Config/FindingCard.hpp"
#include "Lanternwick/Screens/Config/FixBox.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Tests/Support/TestPacks.hpp"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>

namespace lanternwick {
namespace {

// Builds findings by hand, stores them in the harness's model as a report and drives the fix box,
// the card, its rows and the whole config page on top of it. Presses go through the model's
// actions, and the tests read what came out: files in the temporary home, the desktop's and
// editor's records, or the text on the widgets. Fixes run in the background, so the tests hold
// them at a gate to see the state in between and settle the harness to see the end. Findings with
// the same rule id form one group, shown as one card.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// The id "renamed" is what ties the findings in these tests to this rule. Its autofix turns the
// key permissions.allow into permissions.allowList, the very change between the two settings texts
// below.
RulePack fixPack() {
  return packWithToolsAndRules("[]", R"([
      {"id":"renamed","tool":"claude","files":["*"],"check":"key-renamed","severity":"warning",
       "title":"Old permission key","message":"{key}","fix":"rename it","added":"2026-01-01",
       "params":{"from":"permissions.allow","to":"permissions.allowList"},"autofix":"rename-key"}])");
}

const std::string oldSettings = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]}\n}\n";
// The key's name is the sole difference. The test compares whole files, so a fix that also changed
// spacing or line ends would fail.
const std::string newSettings = "{\n  \"permissions\": {\"allowList\": [\"Bash(ls)\"]}\n}\n";

// Binary mode keeps the line ends as written on every platform. The stream is a temporary, so the
// file is closed by the end of the statement and can be read straight after.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The rule id and the path tell these findings apart; the title, message and fix text are the same
// for all. A test that needs another severity or title sets it afterwards.
Finding finding(std::string rule, std::string path, int64_t line = 1, std::string tool = "claude") {
  Finding made;
  made.ruleID = std::move(rule);
  made.tool = std::move(tool);
  made.severity = Severity::warning;
  made.title = "Old permission key";
  made.path = std::move(path);
  made.line = line;
  made.message = "`permissions.allow` was renamed";
  made.fix = "Rename it to `permissions.allowList`.";
  return made;
}

// A report holding the findings, their files, and the given ones fixable.
void storeReport(AppModel& model, const std::vector<Finding>& findings, const std::vector<Finding>& fixable) {
  DoctorReport report;
  for (const auto& found : findings) {
    DiscoveredFile file;
    file.path = found.path;
    file.tools = {"claude"};
    file.format = FileFormat::json;
    report.files.push_back(file);
    report.findings.push_back(found);
  }
  // Fixable findings are passed to the model by id, apart from the report. A finding left out of
  // the second list still shows but gets no fix.
  std::set<std::string> ids;
  for (const auto& found : fixable) ids.insert(found.id());
  model.config().setReport(report);
  model.config().setFixableFindings(ids);
}

QString textOf(StudioButton* button) { return button ? button->text() : QString("<none>"); }

TEST(FindingCardTests, FixRunsOnceAtATimeAndShowsItsFailureUntilTheNextTry) {
  ModelHarness harness(fixPack());
  AppModel& model = harness.model();
  const std::string a = harness.home() + "/a.json", b = harness.home() + "/b.json", c = harness.home() + "/c.json";
  for (const auto& path : {a, b, c}) writeText(path, oldSettings);
  const std::vector<Finding> group = {finding("renamed", a), finding("renamed", b), finding("renamed", c)};
  // Three files hold the old key but two findings are fixable, hence "Fix all 2". The third file
  // shows later that a fix leaves the others alone.
  storeReport(model, group, {group[0], group[1]});

  FixBox box(model.config(), model.configActions(), model.desktop(), group);
  ASSERT_NE(box.fixButton(), nullptr);
  EXPECT_EQ(textOf(box.fixButton()), "Fix all 2");
  {
    FixBox none(model.config(), model.configActions(), model.desktop(), {group[2]});
    EXPECT_EQ(none.fixButton(), nullptr) << "nothing fixable, no button";
  }

  // A fix ends with a new check. Holding that check keeps the fix running for as long as the test
  // needs to look at the button.
  auto gate = harness.services().hold("check");
  box.fixButton()->click();
  EXPECT_EQ(textOf(box.fixButton()), QString::fromUtf8("Fixing\u2026"));
  EXPECT_FALSE(box.fixButton()->isEnabled());
  ASSERT_TRUE(harness.deliverUntil([&] { return gate->waiting() == 1; }));
  box.fixButton()->click();
  // The button is disabled by now, so fix() is also called directly: the box itself has to turn
  // down a second run.
  box.fix();  // a second press while it runs asks for nothing
  EXPECT_EQ(textOf(box.fixButton()), QString::fromUtf8("Fixing\u2026"));
  gate->open();
  ASSERT_TRUE(harness.settle());
  // One check for both files and for all three presses. A second run that slipped through would
  // count as another.
  EXPECT_EQ(harness.log().count("check done"), 1);
  EXPECT_EQ(model.config().recentFixes().size(), 2u);
  EXPECT_EQ(readFile(a).value_or(""), newSettings);
  EXPECT_EQ(readFile(c).value_or(""), oldSettings);
  EXPECT_EQ(box.fixError(), std::nullopt);

  // The first file changed since the check: the fix is refused and says why.
  storeReport(model, group, {group[0]});
  // The first run already renamed the key in this file, so the stored finding no longer fits the
  // text on disk. With one fixable finding in the group the button says "Fix it" and no number.
  FixBox again(model.config(), model.configActions(), model.desktop(), group);
  ASSERT_EQ(textOf(again.fixButton()), "Fix it");
  again.fixButton()->click();
  ASSERT_TRUE(harness.settle());
  const std::string refused =
      "The file has changed since the last check, so Lanternwick left it alone. Check again and retry.";
  EXPECT_EQ(again.fixError(), refused);
  auto* error = again.findChild<MarkdownLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(error, nullptr);
  bool shown = false;
  for (MarkdownLabel* label : again.findChildren<MarkdownLabel*>())
    if (!label->isHidden() && label->shownText().toStdString() == refused) shown = true;
  EXPECT_TRUE(shown) << "the failure shows under the fix text";
  // After a failure the button may be gone or ready for another press, but it must not stay stuck
  // as disabled.
  EXPECT_TRUE(again.fixButton() == nullptr || again.fixButton()->isEnabled());

  // Marks the finding as fixable once more, so the same box has something to retry. The file is
  // still the changed one, so this try is refused as well.
  storeReport(model, group, {group[0]});
  // With the check held, the test can look between the start of the new try and its failure, when
  // the old error must already be gone.
  auto held = harness.services().hold("check");
  again.fixButton()->click();
  ASSERT_TRUE(harness.deliverUntil([&] { return held->waiting() == 1; }));
  EXPECT_EQ(again.fixError(), std::nullopt) << "cleared before the new try";
  for (MarkdownLabel* label : again.findChildren<MarkdownLabel*>())
    EXPECT_FALSE(!label->isHidden() && label->shownText().toStdString() == refused);
  held->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(again.fixError(), refused);
}

TEST(FindingCardTests, CopyPutsTheMaskedWriteUpOfTheWholeGroupOnTheClipboardForOneAndAHalfSeconds) {
  ModelHarness harness(fixPack());
  AppModel& model = harness.model();
  const std::string settings = harness.home() + "/settings.json";
  // The file holds an ordinary key name and a secret value. The first has to turn up in the copied
  // text and the second must not.
  writeText(settings,
            "{\n  \"env\": {\"API_KEY\": \"sk-live-1234567890abcdef\"},\n"
            "  \"permissions\": {\"allow\": []}\n}\n");
  // Two places in one file and one in another, which isn't written here. The write-up is made for
  // the group as a whole.
  const std::vector<Finding> group = {finding("renamed", settings, 2), finding("renamed", settings, 3),
                                      finding("renamed", harness.home() + "/other.json", 1)};
  storeReport(model, group, {});
  FixBox box(model.config(), model.configActions(), model.desktop(), group);

  box.copyButton()->click();
  ASSERT_EQ(harness.desktop().copied.size(), 1u);
  EXPECT_EQ(harness.desktop().copied[0], model.configActions().fixReport(group));
  EXPECT_NE(harness.desktop().copied[0].find("API_KEY"), std::string::npos) << "the file's text is in it";
  EXPECT_EQ(harness.desktop().copied[0].find("sk-live-1234567890abcdef"), std::string::npos) << "the key is masked";
  EXPECT_EQ(box.copyButton()->text(), "Copied");

  // The first copy is at 0 s and the second at 1.0 s. At 1.4 s the button still says "Copied" and
  // at 1.5 s it is back; had the second copy started the wait anew, it would last until 2.5 s.
  harness.advance(1.0);
  box.copy();  // a second copy doesn't extend the first one's wait
  harness.advance(0.4);
  EXPECT_EQ(box.copyButton()->text(), "Copied");
  harness.advance(0.1);
  EXPECT_EQ(box.copyButton()->text(), "Copy fix");
  EXPECT_EQ(harness.desktop().copied.size(), 2u);
}

TEST(FindingCardTests, SourceAndOpenInEditorGoThroughTheModel) {
  struct Case {
    std::optional<std::string> source;
    std::vector<std::string> opened;
  };
  // Of these sources just the https address gets a button. A file or script address is treated
  // like no source at all, so a rule can't make the app open one.
  for (const Case& c : {Case{std::nullopt, {}}, Case{"file:///etc/passwd", {}}, Case{"javascript:alert(1)", {}},
                        Case{"https://example.com/rule", {"https://example.com/rule"}}}) {
    SCOPED_TRACE(c.source.value_or("<none>"));
    ModelHarness harness(RulePack{});
    Finding made = finding("r", "/tmp/x/settings.json", 7);
    made.source = c.source;
    FixBox box(harness.model().config(), harness.model().configActions(), harness.model().desktop(),
               {made, finding("r", "/tmp/x/other.json", 9)});
    EXPECT_EQ(box.sourceButton() != nullptr, !c.opened.empty());
    if (box.sourceButton()) {
      box.sourceButton()->click();
    } else {
      // Without a button the action is called directly, to show that the refusal doesn't hang on
      // the button being absent.
      box.openSource();  // nothing to open
    }
    EXPECT_EQ(harness.desktop().opened, c.opened);
    box.openInEditor();
    // The group has two places; the editor gets the first one with its line, whatever the source
    // was.
    EXPECT_EQ(harness.editor().opened, (std::vector<std::pair<std::string, int>>{{"/tmp/x/settings.json", 7}}));
  }
}

TEST(FindingCardTests, CardListsThreePlacesUntilAskedAndCountsThemAll) {
  ModelHarness harness(RulePack{});
  std::vector<Finding> four;
  // The third finding belongs to another tool, so the four places give two tool marks and their
  // order can be checked.
  for (int index = 0; index < 4; ++index)
    four.push_back(finding("r", "/tmp/x/" + std::to_string(index) + ".json", 1, index == 2 ? "codex" : "claude"));

  FindingCard three(harness.model().config(), harness.model().configActions(), harness.model().desktop(),
                    {four[0], four[1], four[2]}, false, 3);
  EXPECT_EQ(three.instances().size(), 3u);
  // The card is never shown here, so isVisible() would be false in any case. isVisibleTo() asks
  // whether the button would show if the card did.
  EXPECT_FALSE(three.toggleButton()->isVisibleTo(&three)) << "no button when every place shows";
  EXPECT_EQ(three.look().placesBadge, "3 places");

  FindingCard card(harness.model().config(), harness.model().configActions(), harness.model().desktop(), four, false,
                   3);
  card.resize(800, 600);
  card.show();
  EXPECT_EQ(card.instances().size(), 3u);
  // Four places with three listed leave one. The toggle changes the list alone; the badge counts
  // all four, open or closed.
  EXPECT_EQ(card.toggleButton()->text(), "Show 1 more");
  card.toggleButton()->click();
  EXPECT_EQ(card.instances().size(), 4u);
  EXPECT_EQ(card.toggleButton()->text(), "Show fewer");
  EXPECT_EQ(card.look().placesBadge, "4 places");
  card.toggleButton()->click();
  EXPECT_EQ(card.instances().size(), 3u);
  EXPECT_EQ(card.look().placesBadge, "4 places");

  QStringList marks;
  for (ToolMark* mark : card.findChildren<ToolMark*>("toolMark")) marks << mark->toolTip();
  // Three findings are for claude and one for codex, yet each tool has a single mark.
  EXPECT_EQ(marks, (QStringList{plainToolTip("claude"), plainToolTip("codex")})) << "in order of first appearance";

  QAccessibleInterface* header = QAccessible::queryAccessibleInterface(card.header());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->role(), QAccessible::Heading);
  EXPECT_EQ(header->text(QAccessible::Name), "warning, Old permission key, 4 places");
  // The name above already joins severity, title and number of places, so the header has no
  // children that would be read out a second time.
  EXPECT_EQ(header->childCount(), 0);
  auto* tile = card.findChild<IconTile*>();
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->accessibleName(), "warning");
}

TEST(FindingCardTests, PlacesShowPathsMessagesAndVersionsAsPlainText) {
  // The pack gives the id "codex" its display name, which the version line uses: "Changed in Codex
  // 0.31.0".
  ModelHarness harness(
      packWithTools(R"([{"id":"codex","name":"Codex","hookEvents":[],"leftovers":[],"configFiles":[]}])"));
  const std::string home = harness.home();
  struct Case {
    std::string name;
    std::string path;
    std::string message;
    std::optional<std::string> changedIn;
    std::string place;
    std::string shown;
    bool link;
    std::optional<std::string> changedLine;
  };
  // The home folder is shortened to "~" in the path and inside the message alike, while a path
  // outside it stays whole. Markup is shown letter by letter. A link keeps its label in both
  // cases, but just the web address stays a link.
  const Case cases[] = {
      {"outside home", "/etc/codex/config.toml", "plain", std::nullopt, "/etc/codex/config.toml", "plain", false,
       std::nullopt},
      {"home in the message", home + "/.codex/config.toml", "Points at " + home + "/x.json", "0.31.0",
       "~/.codex/config.toml", "Points at ~/x.json", false, "Changed in Codex 0.31.0"},
      {"markup stays text", "/tmp/a", "Has <img src=x> in it", std::nullopt, "/tmp/a", "Has <img src=x> in it", false,
       std::nullopt},
      {"a file link is no link", "/tmp/a", "[x](file:///etc)", std::nullopt, "/tmp/a", "x", false, std::nullopt},
      {"a web link is one", "/tmp/a", "[docs](https://example.com)", std::nullopt, "/tmp/a", "docs", true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Finding made = finding("r", c.path, 4, "codex");
    made.message = c.message;
    made.changedIn = c.changedIn;
    FindingInstance row(harness.model().config(), harness.model().configActions(), harness.model().desktop(), made);
    EXPECT_EQ(row.look().place, c.place);
    EXPECT_EQ(row.message()->shownText().toStdString(), c.shown);
    // shownText() is what a reader sees, text() the markup behind it, so a real link is recognised
    // there by its anchor tag.
    EXPECT_EQ(row.message()->text().contains("<a "), c.link);
    bool changedShown = false;
    for (StudioText* text : row.findChildren<StudioText*>())
      if (c.changedLine && text->text().toStdString() == *c.changedLine) changedShown = true;
    EXPECT_EQ(changedShown, c.changedLine.has_value());
  }
}

TEST(FindingCardTests, RowActionsAndTheFocusedCard) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  Finding first = finding("first", "/tmp/x/settings.json", 12);
  // The other finding stays a warning, so the order of the two cards is settled by severity.
  first.severity = Severity::error;
  const Finding second = finding("second", "/tmp/x/config.toml", 3);
  storeReport(model, {first, second}, {});

  std::unique_ptr<QWidget> screen(makeScreen(Section::config, model));
  auto* page = qobject_cast<ConfigView*>(screen.get());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->cards().size(), 2u);
  FindingCard* card = page->cards()[0];
  EXPECT_EQ(card->ruleID(), "first") << "errors first";
  FindingInstance* row = card->instances().at(0);
  row->revealButton()->click();
  row->openButton()->click();
  EXPECT_EQ(harness.desktop().revealed, std::vector<std::string>{"/tmp/x/settings.json"});
  // The editor is given the finding's line as well, while the file manager is given the path
  // alone.
  EXPECT_EQ(harness.editor().opened, (std::vector<std::pair<std::string, int>>{{"/tmp/x/settings.json", 12}}));

  EXPECT_FALSE(page->cards()[1]->drawsSelected());
  // The focus is set on the model after the page was built, by rule id. The card must follow it
  // both when it comes and when it goes.
  model.setFocusedFindingGroup("second");
  EXPECT_TRUE(page->cards()[1]->drawsSelected());
  EXPECT_FALSE(page->cards()[0]->drawsSelected());
  model.setFocusedFindingGroup(std::nullopt);
  EXPECT_FALSE(page->cards()[1]->drawsSelected());
}

// Paints the page with an error card and a collapsed warning group in both
// appearances. With LW_GRAB_FOLDER set the pictures are kept there for a look.
TEST(FindingCardTests, CardsPaintInBothAppearances) {
  Studio::registerFonts();
  QImage pictures[2];
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    ModelHarness harness(fixPack());
    const std::string home = harness.home();
    Finding error = finding("broken-hook", home + "/.claude/settings.json", 14, "claude-code");
    error.severity = Severity::error;
    error.title = "Hook command not found";
    error.message = "The hook runs `~/bin/lint.sh`, which doesn't exist.";
    error.fix = "Point the hook at a script that exists, or remove it.";
    error.source = "https://example.com/hooks";
    std::vector<Finding> findings = {error};
    // The four warnings share one rule, so they fall into one group, which is more than the three
    // places a card lists at first. The last one is for another tool and the first one alone has a
    // version line.
    for (int index = 0; index < 4; ++index) {
      Finding warning = finding("renamed", home + "/project" + std::to_string(index) + "/.claude/settings.json",
                                3 + index, index == 3 ? "codex" : "claude-code");
      warning.changedIn = index == 0 ? std::optional<std::string>("2.0.1") : std::nullopt;
      findings.push_back(warning);
    }
    storeReport(harness.model(), findings, {error});
    ConfigView page(harness.model().config(), configInputs(harness.model()));
    page.resize(1000, 900);
    page.show();
    // Lets pending layout and paint events run, so the grab shows the finished page.
    QCoreApplication::processEvents();
    QImage& picture = pictures[dark ? 1 : 0];
    picture = page.grab().toImage();
    // An unset variable reads as empty, and then no picture is written.
    if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty()) {
      picture.save(QString::fromUtf8(folder) + (dark ? "/config-cards-dark.png" : "/config-cards-light.png"));
    }
  }
  // The appearance belongs to the whole process, so the loop's last choice, dark, must not carry
  // over into other tests.
  Appearance::shared().setMode(AppearanceMode::automatic);
  EXPECT_NE(pictures[0], pictures[1]) << "the appearances differ";
}

}  // namespace
}  // namespace lanternwick
