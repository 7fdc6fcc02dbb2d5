// The search result card, the session search and the Sessions screen on the
// offscreen platform, over the model harness on virtual time.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Screens/Sessions/LiveSessionsList.hpp"
#include "Lanternwick/Screens/Sessions/SearchResultCard.hpp"
#include "Lanternwick/Screens/Sessions/SessionSearchView.hpp"
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"
#include "Lanternwick/Screens/Sessions/UsageView.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QLocale>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Follows a session search from the typed query to the cards, then the screen whose tabs hold it.
// `finding` sets what later searches answer, setQuery asks for one, and it runs only after
// SessionsArea::searchDelay has passed on the harness's clock. Held gates keep a search or a usage
// load under way so that the states in between can be read. The appearance is shared by the whole
// process, so the tests that switch its mode set it again before they end.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Two matches give a card two snippets, and the first holds markup that must come out escaped.
// `cwd` and `sessionID` feed the resume command, as in `cd /w/shop && codex resume abc`; pass
// std::nullopt for a session without a folder.
SessionStore::SearchResult result(std::string path, std::string tool, std::optional<std::string> cwd = "/w/shop") {
  SessionStore::SearchResult made;
  made.path = std::move(path);
  made.tool = std::move(tool);
  made.sessionID = "abc";
  made.cwd = std::move(cwd);
  made.lastActivity =
      std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15) + std::chrono::minutes(41);
  made.matches = {{"user", "please deploy <b>x</b>", std::nullopt}, {"assistant", "Deployed it.", std::nullopt}};
  return made;
}

void finding(ModelHarness& harness, std::vector<SessionStore::SearchResult> found) {
  // The query is ignored, so each search gets these results until `finding` is called again. They
  // are captured by value because the search runs after this function has returned.
  harness.services().settings.search = [found](const std::string&) {
    return found;
  };
}

class SessionsScreenTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both settings are global and made anew before each test. A fixed locale keeps texts that
    // depend on it the same on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Appearance::shared().setReduceMotion(true);
  }
};

TEST_F(SessionsScreenTests, SnippetsAreEscapedAndMarked) {
  const QString html = highlightedSnippet("Deploy <b>x</b> & DEPLOY", "deploy");
  // `Deploy` and `DEPLOY` both match `deploy`, so case does not count: 1 wrapper + 2 marks = 3
  // spans.
  EXPECT_EQ(html.count("<span"), 3) << "the wrapper and two marks";
  EXPECT_TRUE(html.contains("&lt;b&gt;x&lt;/b&gt; &amp; ")) << html.toStdString();
  EXPECT_FALSE(html.contains("<b>"));
  EXPECT_EQ(highlightedSnippet("deploy", "").count("<span"), 1) << "an empty query marks nothing";
}

// Rich text keeps the colours written into it: the marks are written again
// when the appearance switches.
TEST_F(SessionsScreenTests, SnippetMarksAreWrittenAgainInTheAppearanceSwitchedTo) {
  ModelHarness harness(RulePack{});
  Appearance::shared().setMode(AppearanceMode::light);
  SearchResultCard card(sessionsInputs(harness.model()), result("/t/a.jsonl", "codex"), "deploy");
  // Builds the start of a colour rule as the snippet writes it. The leading space keeps
  // `background-color:` from matching, and the string stops before the alpha, so any alpha fits.
  const auto ink = [](bool dark) {
    const QColor color = Studio::resolve(Studio::ink, dark);
    return QStringLiteral(" color:rgba(%1,%2,%3,").arg(color.red()).arg(color.green()).arg(color.blue());
  };
  ASSERT_TRUE(card.snippetTexts()[0].contains(ink(false)));
  Appearance::shared().setMode(AppearanceMode::dark);
  const QString switched = card.snippetTexts()[0];
  Appearance::shared().setMode(AppearanceMode::light);
  EXPECT_TRUE(switched.contains(ink(true))) << switched.toStdString();
}

// A path cut to fit keeps its start and its end, where the file's name is.
TEST_F(SessionsScreenTests, TheSourceLineIsCutInItsMiddle) {
  ModelHarness harness(RulePack{});
  SearchResultCard card(sessionsInputs(harness.model()),
                        result("/t/a.jsonl", "codex", "/w/a-rather-long-folder-name/of-many-words/shop"), "deploy");
  // Narrow enough that the long folder name has to be cut. `cut()` is asserted below, so the
  // checks of the two ends cannot pass on an uncut line.
  card.resize(240, 400);
  card.show();
  QCoreApplication::processEvents();
  const QString whole = qText(card.look().sourceLine);
  StudioText* source = nullptr;
  for (StudioText* text : card.findChildren<StudioText*>())
    if (text->text() == whole) source = text;
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->cut());
  EXPECT_TRUE(source->elidedText().endsWith("/shop")) << source->elidedText().toStdString();
  EXPECT_TRUE(source->elidedText().startsWith(whole.left(2))) << source->elidedText().toStdString();
}

// At 1.0 s the command is copied again. At 1.49 s Copied still shows and at 1.51 s it is gone; had
// the second copy started the wait anew, it would have lasted until 2.5 s.
TEST_F(SessionsScreenTests, CopiedLastsOneAndAHalfSecondsFromTheFirstCopy) {
  ModelHarness harness(RulePack{});
  SearchResultCard card(sessionsInputs(harness.model()), result("/t/a.jsonl", "codex"), "deploy");
  ASSERT_NE(card.copyButton(), nullptr);
  EXPECT_EQ(card.copyButton()->text(), "Copy resume command");
  EXPECT_EQ(card.copyButton()->toolTip(), plainToolTip("cd /w/shop && codex resume abc"));
  card.copyResumeCommand();
  EXPECT_EQ(harness.desktop().copied, std::vector<std::string>{"cd /w/shop && codex resume abc"});
  EXPECT_EQ(card.copyButton()->text(), "Copied");
  harness.advance(1.0);
  card.copyResumeCommand();
  EXPECT_TRUE(card.copied());
  harness.advance(0.49);
  EXPECT_TRUE(card.copied());
  harness.advance(0.02);
  EXPECT_FALSE(card.copied()) << "the first wait ends it";
  EXPECT_EQ(card.copyButton()->text(), "Copy resume command");

  card.transcriptButton()->click();
  card.folderButton()->click();
  EXPECT_EQ(harness.desktop().revealed, (std::vector<std::string>{"/t/a.jsonl", "/w/shop"}));
  EXPECT_EQ(card.snippetTexts().size(), 2);

  SessionStore::SearchResult anonymous = result("/t/b.jsonl", "claude-code", std::nullopt);
  // With neither session nor folder there is nothing to resume or reveal, so both buttons are
  // absent, not disabled, and their getters answer null.
  anonymous.sessionID.reset();
  SearchResultCard bare(sessionsInputs(harness.model()), anonymous, "deploy");
  EXPECT_EQ(bare.copyButton(), nullptr);
  EXPECT_EQ(bare.folderButton(), nullptr);
  EXPECT_EQ(bare.look().projectName, "Unknown folder");
}

TEST_F(SessionsScreenTests, SearchViewStates) {
  ModelHarness harness(RulePack{});
  SessionSearchView view(harness.model().sessions(), sessionsInputs(harness.model()));
  view.resize(900, 700);
  view.show();
  EXPECT_TRUE(view.field()->showsHint());

  // Without its spaces the query is a single letter, which is not enough to leave the
  // introduction.
  view.setQuery(" d ");
  EXPECT_EQ(view.look().body, SearchViewLook::Body::introduction);
  EXPECT_TRUE(harness.model().sessions().searchResults().empty());

  finding(harness, {result("/a", "codex"), result("/b", "claude-code"), result("/c", "codex")});
  auto gate = harness.services().hold("search");
  view.setQuery("deploy");
  harness.clock().advance(SessionsArea::searchDelay);
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_TRUE(view.spinner()->isVisible());
  EXPECT_FALSE(view.field()->showsHint());
  // While the search runs there is one pill. With results there is one for all of them and one per
  // tool, 1 + 2 = 3.
  ASSERT_EQ(view.pills().size(), 1u);
  EXPECT_TRUE(view.cards().empty());
  gate->open();
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(view.spinner()->isVisible());
  const auto pills = view.pills();
  ASSERT_EQ(pills.size(), 3u);
  // codex came first and has two results, yet claude-code stands before it, so the click on
  // pills[2] below chooses codex.
  EXPECT_EQ(view.look().pills[1].tool, "claude-code");
  EXPECT_EQ(view.look().pills[0].count, 3);
  EXPECT_EQ(view.cards().size(), 3u);
  SearchResultCard* first = view.cards()[0];
  first->copyResumeCommand();

  // Filtering to codex drops /b and leaves /a and /c. The card of /a must be the same object, or
  // its running Copied would be lost.
  pills[2]->click();
  EXPECT_EQ(view.tool(), "codex");
  EXPECT_EQ(view.cards().size(), 2u);
  EXPECT_EQ(view.cards()[0], first) << "kept by path, with its Copied";
  EXPECT_TRUE(first->copied());

  // The new results have no codex session, so with that tool still chosen no card shows and no
  // pill is on.
  finding(harness, {result("/d", "claude-code")});
  view.setQuery("ship it");
  harness.advance(SessionsArea::searchDelay);
  EXPECT_EQ(view.tool(), "codex") << "a new search keeps the chosen tool";
  EXPECT_TRUE(view.cards().empty());
  EXPECT_TRUE(std::ranges::none_of(view.look().pills, &SearchViewLook::Pill::on));

  finding(harness, {});
  view.setQuery("zz zz ");
  harness.advance(SessionsArea::searchDelay);
  EXPECT_EQ(view.look().body, SearchViewLook::Body::noMatches);
  // The message quotes the query as typed, with its trailing space.
  EXPECT_EQ(view.noMatches()->message()->text(), "Nothing you or your agents wrote mentions \"zz zz \".");
}

TEST_F(SessionsScreenTests, ReopeningTheSearchRunsTheLastQueryOnce) {
  ModelHarness harness(RulePack{});
  finding(harness, {result("/a", "codex")});
  harness.model().sessions().search("  deploy ");
  harness.advance(SessionsArea::searchDelay);
  // The first search is wiped from the log, so the count below is of the one the new view starts.
  // The view takes its query, already trimmed, from the model.
  harness.log().clear();
  SessionSearchView view(harness.model().sessions(), sessionsInputs(harness.model()));
  EXPECT_EQ(view.query(), "deploy");
  harness.advance(SessionsArea::searchDelay);
  EXPECT_EQ(harness.log().count("search deploy 60 done"), 1);
  EXPECT_EQ(view.cards().size(), 1u);
}

#ifdef LW_DEMO
// Uses the screen's demo hooks, showDemoTab and applyDemoKey, to change tabs and fill the search.
// The screen counts as one live viewer while it is shown, whichever tab is open: the count stays 1
// across Usage and Search and falls to 0 on hide().
TEST_F(SessionsScreenTests, ScreenTabsHeaderAndViewers) {
  ModelHarness harness(RulePack{});
  {
    std::unique_ptr<QWidget> made(makeScreen(Section::sessions, harness.model()));
    auto* screen = qobject_cast<SessionsScreen*>(made.get());
    ASSERT_NE(screen, nullptr);
    screen->resize(1100, 800);
    screen->show();
    EXPECT_EQ(screen->tab(), SessionsTab::live);
    EXPECT_NE(qobject_cast<LiveSessionsList*>(screen->body()), nullptr);
    EXPECT_EQ(screen->subtitle(), "0 agents running");
    EXPECT_EQ(harness.model().servers().liveViewers(), 1);
    EXPECT_EQ(screen->readAgain(), nullptr);

    QPointer<QWidget> live = screen->body();
    auto gate = harness.services().hold("usage");
    ASSERT_TRUE(screen->showDemoTab("usage"));
    EXPECT_TRUE(live.isNull()) << "the tab left is destroyed";
    auto* usage = qobject_cast<UsageView*>(screen->body());
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->range(), UsageRange::month) << "a first run shows 30 days";
    // Set here for the last check: the range outlives this view and this screen and is found again
    // by the next one.
    usage->setRange(UsageRange::all);
    ASSERT_NE(screen->readAgain(), nullptr);
    ASSERT_TRUE(gate->waitForWaiting(1));
    EXPECT_TRUE(screen->readAgain()->busy()) << "busy while the model loads";
    EXPECT_EQ(harness.model().servers().liveViewers(), 1);

    ASSERT_TRUE(screen->showDemoTab("search"));
    EXPECT_EQ(screen->readAgain(), nullptr) << "gone when leaving Usage, also during a load";
    EXPECT_EQ(screen->subtitle(), "Your prompts and the agents' replies");
    EXPECT_EQ(screen->applyDemoKey("search", "deploy").kind, DemoKeyOutcome::Kind::applied);
    EXPECT_EQ(harness.model().servers().liveViewers(), 1);
    // The usage load ends only now, after its view is gone, and the search tab has to go on
    // working through it.
    gate->open();
    ASSERT_TRUE(harness.settle());
    harness.advance(SessionsArea::searchDelay);
    EXPECT_EQ(screen->subtitle(), "0 sessions match");
    EXPECT_FALSE(screen->showDemoTab("history"));

    screen->hide();
    EXPECT_EQ(harness.model().servers().liveViewers(), 0);
  }
  std::unique_ptr<QWidget> again(makeScreen(Section::sessions, harness.model()));
  auto* next = qobject_cast<SessionsScreen*>(again.get());
  EXPECT_EQ(next->tab(), SessionsTab::live) << "a new screen starts on Live";
  next->showTab(SessionsTab::usage);
  EXPECT_EQ(qobject_cast<UsageView*>(next->body())->range(), UsageRange::all) << "the chosen range comes back";
}

// With LW_GRAB_FOLDER set the search tab's pictures are kept there for a look.
TEST_F(SessionsScreenTests, SearchPaintsInBothAppearances) {
  Studio::registerFonts();
  QImage pictures[2];
  for (const bool dark : {false, true}) {
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    ModelHarness harness(RulePack{});
    // One card with a folder and one without, so both forms are painted.
    finding(harness, {result("/t/a.jsonl", "claude-code"), result("/t/b.jsonl", "codex", std::nullopt)});
    SessionsScreen screen(harness.model().sessions(), sessionsInputs(harness.model()));
    screen.resize(1100, 820);
    screen.show();
    screen.showTab(SessionsTab::search);
    screen.applyDemoKey("search", "deploy");
    harness.advance(SessionsArea::searchDelay);
    // The harness moves virtual time only; this wait runs the real event loop so that the screen
    // can lay itself out and paint.
    QTest::qWait(50);
    QImage& picture = pictures[dark ? 1 : 0];
    picture = screen.grab().toImage();
    if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty()) {
      picture.save(QString::fromUtf8(folder) + (dark ? "/search-dark.png" : "/search-light.png"));
    }
  }
  Appearance::shared().setMode(AppearanceMode::automatic);
  EXPECT_NE(pictures[0], pictures[1]);
}
#endif

}  // namespace
}  // namespace lanternwick
