// The screens at the smallest size the main window allows, filled from the
// screen kit's demo states: every action stays inside the window and every
// text that must show whole does.

#include "Lanternwick/Demo/DemoState.hpp"
#include "Lanternwick/DesignSystem/FigureText.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/Config/FindingCard.hpp"
#include "Lanternwick/Screens/Config/FindingsList.hpp"
#include "Lanternwick/Screens/Config/HistoryView.hpp"
#include "Lanternwick/Screens/Disk/FreedPanel.hpp"
#include "Lanternwick/Screens/Disk/WorthPanel.hpp"
#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Overview/OverviewCards.hpp"
#include "Lanternwick/Screens/Overview/SummaryCard.hpp"
#include "Lanternwick/Screens/Panel/MenuBarView.hpp"
#include "Lanternwick/Screens/Panel/PanelHost.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "Lanternwick/Testing/CutParts.hpp"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#ifdef LW_DEMO
#include "Lanternwick/Screens/Tests/DemoWindow.hpp"
#endif

namespace lanternwick {
namespace {

// The variable exists only so that its initialiser registers the environment; nothing reads it,
// hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

#ifdef LW_DEMO

// One case to open: a state file in the demo folder, the section, and optionally a tab and keys. A
// null tab leaves the section on the one it opens with. The defaults let a case stop after the
// section.
struct Screen {
  const char* name;
  const char* state;
  Section section;
  const char* tab = nullptr;
  std::vector<std::pair<std::string, std::string>> keys = {};
  TextsWhole texts = TextsWhole::every;
};

class SmallestWindowTests : public ::testing::Test {
 protected:
  // Runs before each test body, so every width is measured in the app's own fonts and not in a
  // substitute.
  SmallestWindowTests() { Studio::registerFonts(); }

  // The main window at its smallest, on the screen; the state's keys applied.
  std::unique_ptr<MainWindow> open(const Screen& screen) {
    auto loaded = DemoState::load(std::string(LW_DEMO_DIR) + "/" + screen.state, demoNow);
    EXPECT_TRUE(loaded.has_value()) << (loaded ? std::string() : loaded.error());
    // The ASSERT macros return nothing and can't be used in a function with a result, so a failed
    // load is recorded above and handed on as null, which the callers assert on.
    if (!loaded) return nullptr;
    state_ = std::move(*loaded);
    // Selected before the window is made, so the window comes up on this section.
    state_->model().setSelection(screen.section);
    auto window = std::make_unique<MainWindow>(state_->model());
    window->resize(MainWindow::smallestSize);
    window->show();
    settle(state_->harness());
    DemoControls* controls = controlsIn(window->screen());
    EXPECT_NE(controls, nullptr);
    if (screen.tab) {
      EXPECT_TRUE(controls->showDemoTab(screen.tab));
    }
    settle(state_->harness());
    int settleMs = 0;
    // Applied in order and after the tab is chosen, since keys such as "kind" are used with a
    // particular tab.
    for (const auto& [key, value] : screen.keys) {
      const DemoKeyOutcome outcome = controls->applyDemoKey(key, value);
      EXPECT_EQ(outcome.kind, DemoKeyOutcome::Kind::applied) << key;
      // The longest wait is kept, not the sum, as all of them pass in one advance of the clock:
      // waits of 200 and 300 ms need 300.
      settleMs = std::max(settleMs, outcome.settleMs);
    }
    // The harness clock counts in seconds, so 250 ms advances it by 0.25; no real time is spent
    // waiting.
    if (settleMs > 0) state_->harness().clock().advance(settleMs / 1000.0);
    settle(state_->harness());
    return window;
  }

  // Belongs to the fixture, so it outlives the windows a test body holds. Opening another screen
  // replaces it, so the earlier window must be gone by then.
  std::unique_ptr<DemoState> state_;
};

// What lies outside the window or is cut, as lines a failure prints.
QStringList faults(QWidget* window, TextsWhole texts) {
  QStringList found;
  // Qt enlarges a window whose layout needs more room. Without this check such a window would
  // pass, because nothing is cut at the larger size.
  if (window->size() != MainWindow::smallestSize)
    found << QString("the window is %1 by %2").arg(window->width()).arg(window->height());
  return found + cutParts(*window, texts);
}

TEST_F(SmallestWindowTests, EveryScreenFitsTheSmallestWindow) {
  const Screen screens[] = {
      {"overview", "demo.json", Section::overview},
      {"projects", "demo.json", Section::projects},
      {"project detail", "demo.json", Section::projects, nullptr, {{"open", "/home/dana/work/shop"}}},
      {"disk", "demo.json", Section::disk},
      {"findings", "demo.json", Section::config},
      {"finding cards", "config-cards.json", Section::config},
      {"history", "demo.json", Section::config, "history", {{"expand", "6A1D0C8E-0000-4000-8000-000000000005"}}},
      {"history days", "demo.json", Section::config, "history"},
      {"history of many tools", "history-many-tools.json", Section::config, "history", {}, TextsWhole::captions},
      {"inventory", "demo.json", Section::config, "inventory"},
      {"inventory servers", "demo.json", Section::config, "inventory", {{"kind", "mcp"}}},
      {"inventory skills", "demo.json", Section::config, "inventory", {{"kind", "skills"}}},
      {"inventory files", "demo.json", Section::config, "inventory", {{"kind", "files"}}},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    // Local to the loop, so each window is destroyed before open() replaces the state it was built
    // on.
    std::unique_ptr<MainWindow> window = open(screen);
    ASSERT_NE(window, nullptr);
    // Comparing the joined lines with an empty string prints every fault of the screen at once.
    EXPECT_EQ(faults(window.get(), screen.texts).join('\n').toStdString(), "");
  }
}

TEST_F(SmallestWindowTests, TheHistoryFilterKeepsItsRoomBesideEveryToolsPill) {
  std::unique_ptr<MainWindow> window = open({"history", "demo.json", Section::config, "history"});
  ASSERT_NE(window, nullptr);
  auto* history = window->findChild<HistoryView*>();
  ASSERT_NE(history, nullptr);
  history->firstSavedSwitch()->setChecked(true);
  settle(state_->harness());
  // The filter is only pressed for room when several pills stand beside it.
  ASSERT_GT(history->pills().size(), 2u) << history->pills().size();
  QLineEdit* edit = history->searchField()->edit();
  EXPECT_GE(edit->width(), 100);
  for (FilterPill* pill : history->pills()) {
    SCOPED_TRACE(pill->accessibleName().toStdString());
    // The part of the pill left after clipping must be as wide as the pill itself.
    EXPECT_EQ(shownPart(*pill).width(), pill->width());
  }
  edit->setFocus();
  QTest::keyClicks(edit, "codex");
  EXPECT_EQ(history->searchField()->text(), "codex");
}

// A command or a path too long for its overview row keeps its end; a
// finding's title keeps its start.
TEST_F(SmallestWindowTests, OverviewRowsCutCommandsInTheMiddle) {
  std::unique_ptr<MainWindow> window = open({"overview", "demo.json", Section::overview});
  ASSERT_NE(window, nullptr);
  auto* cards = window->findChild<OverviewCards*>();
  ASSERT_NE(cards, nullptr);
  struct Case {
    std::size_t card;
    const char* title;
    bool keepsEnd;
  };
  // Card 0 is searched for one particular command; card 2 has no title given and takes any row
  // that is cut.
  for (const Case& c : {Case{0, "python3 -m http.server 8000", true}, Case{2, nullptr, false}}) {
    SCOPED_TRACE(c.card);
    MiniRow* cut = nullptr;
    for (MiniRow* row : cards->card(c.card)->findChildren<MiniRow*>())
      if (row->titleCut() && (!c.title || row->title() == QString::fromUtf8(c.title))) cut = row;
    ASSERT_NE(cut, nullptr) << "a row whose title the smallest window cuts";
    const QString shown = cut->shownTitle();
    // The last three characters decide: cut in the middle, the command still ends in "000", while
    // a title cut at its end finishes with the ellipsis.
    EXPECT_EQ(shown.endsWith(cut->title().right(3)), c.keepsEnd) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(cut->title().left(3))) << shown.toStdString();
  }
}

TEST_F(SmallestWindowTests, DiskFiguresStandOnOneBaseline) {
  std::unique_ptr<MainWindow> window = open({"disk", "demo.json", Section::disk});
  ASSERT_NE(window, nullptr);
  auto* worth = window->findChild<WorthPanel*>();
  auto* freed = window->findChild<FreedPanel*>();
  ASSERT_NE(worth, nullptr);
  ASSERT_NE(freed, nullptr);
  struct Case {
    const char* name;
    FigureText* figure;
  };
  for (const Case& c : {Case{"worth", worth->figureText()}, Case{"freed", freed->figureText()}}) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.figure->unit().isEmpty());
    EXPECT_FALSE(c.figure->unitRect().isEmpty()) << "the unit shows";
    // The gap between number and unit differs: with the value ending at 120, the unit starts at
    // 128 in the worth panel and at 124 in the freed one.
    EXPECT_EQ(c.figure->unitRect().left(), c.figure->valueRect().right() + (c.figure == worth->figureText() ? 8 : 4));
  }
  // The label over the freed total stands on the total's baseline.
  const double figureBaseline = freed->figureText()->mapTo(freed, QPoint(0, 0)).y() + freed->figureText()->baseline();
  // A baseline is measured from its own widget's top, so each is moved into the panel's
  // coordinates first: a top of 10 plus 30 meets a top of 28 plus 12, both at 40.
  const double labelBaseline = freed->label()->mapTo(freed, QPoint(0, 0)).y() + freed->label()->baseline();
  EXPECT_NEAR(labelBaseline, figureBaseline, 1.0);
}

TEST_F(SmallestWindowTests, AFocusedCardShowsWholeWithAMargin) {
  std::unique_ptr<MainWindow> window =
      open({"focus", "demo.json", Section::config, nullptr, {{"focus", "claude-deny-rule-search-tools"}}});
  ASSERT_NE(window, nullptr);
  auto* list = window->findChild<FindingsList*>();
  ASSERT_NE(list, nullptr);
  FindingCard* focused = nullptr;
  for (FindingCard* card : list->shownCards())
    if (card->drawsSelected()) focused = card;
  ASSERT_NE(focused, nullptr);
  QWidget* viewport = list->scrollArea()->viewport();
  // Relative to the visible area, so the top would be negative for a card scrolled past the upper
  // edge.
  const QRect shown(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
  EXPECT_GE(shown.top(), 8) << "the outline clear of the view's top";
  // A strip one pixel high along the card's top, which checks the full width from left to right
  // inside the view.
  EXPECT_TRUE(viewport->rect().contains(QRect(shown.topLeft(), QSize(shown.width(), 1))));
}

TEST_F(SmallestWindowTests, ThePanelsDiskTileWrapsItsDetail) {
  auto loaded = DemoState::load(std::string(LW_DEMO_DIR) + "/demo.json", demoNow);
  ASSERT_TRUE(loaded.has_value());
  state_ = std::move(*loaded);
  state_->harness().services().settings.freeBytes = 19'920'000'000;
  // The free space is only picked up by this check, so it has to follow the new figure.
  state_->model().checkLowSpace();
  settle(state_->harness());
  // Declared before the panel, which is given a reference to it, and so destroyed after it.
  InertPanelHost host;
  MenuBarView panel(state_->model(), host);
  panel.adjustSize();
  panel.show();
  settle(state_->harness());
  // Joined with spaces the lines must give the full sentence, so wrapping may lose no word. The
  // figure is decimal: 19,920,000,000 bytes are 19.92 GB.
  const QStringList lines = panel.tileDetailLines(Section::disk);
  EXPECT_EQ(lines.join(' '), "Only 19.92 GB free");
  EXPECT_GT(lines.size(), 1);
  QAbstractButton* tile = panel.tileButton(Section::disk);
  const QFontMetrics metrics(Studio::font(11, StudioWeight::regular));
  // Each line has to fit the tile less 24 pixels; a tile 160 wide leaves 136 for the text.
  for (const QString& line : lines)
    EXPECT_LE(metrics.horizontalAdvance(line), tile->width() - 24) << line.toStdString();
}

#else

// Keeps the suite in a build without the demo states, where it reports a skip instead of
// vanishing. A plain TEST, because the fixture is compiled out there.
TEST(SmallestWindowTests, NeedsTheScreenKit) { GTEST_SKIP() << "built without the screen kit (LW_DEMO)"; }

#endif

}  // namespace
}  // namespace lanternwick
