// The windows at the smallest size they allow, filled from the demo state the
// screen pictures are drawn from: every button stays inside the window and
// every figure, label and heading a screen must show is shown whole.

#include "Lanternwick/Shell/AppWindows.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "Lanternwick/Testing/CutParts.hpp"

#include <gtest/gtest.h>

#ifdef LW_DEMO
#include "Lanternwick/Demo/DemoState.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/DemoControls.hpp"
#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Sessions/BackgroundHelpersCard.hpp"
#include "Lanternwick/Screens/Sessions/LiveSessionsList.hpp"
#include "Lanternwick/Screens/Tests/DemoWindow.hpp"

#include <QAbstractButton>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <string>
#endif

namespace lanternwick {
namespace {

// Each window test builds its window over a state loaded from a JSON file, asks for a size of one
// pixel by one, lets the layout settle and then measures or drives what stands there.
// smallestMainWindow does this for the main window and hands back a Shown that holds both state
// and window; the settings test goes through the same steps itself. Without LW_DEMO a single
// skipped test takes their place. The environment registered here is set up before the first test
// runs and belongs to googletest, which deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

#ifdef LW_DEMO

const std::string demoState = LW_SOURCE_DIR "/Lanternwick/Demo/demo.json";
// Fields are destroyed in reverse order, so the window goes before the state whose model it was
// built on. Keep `host` last.
struct Shown {
  std::unique_ptr<DemoState> state;
  std::unique_ptr<MainWindowHost> host;
};

Shown smallestMainWindow(Section section, const std::string& state = demoState) {
  auto loaded = DemoState::load(state, demoNow);
  if (!loaded) ADD_FAILURE() << loaded.error();
  Shown shown{std::move(*loaded), nullptr};
  // Chosen before the window is made, so the window is built with this section already selected.
  shown.state->model().setSelection(section);
  shown.host = std::make_unique<MainWindowHost>(shown.state->model());
  shown.host->show();
  // Qt holds a resize to the widget's minimum size, so asking for 1 by 1 gives the smallest window
  // allowed.
  shown.host->resize(1, 1);
  settle(shown.state->harness());
  return shown;
}

TEST(SmallestWindowTests, TheMainWindowIsItsContentsMinimumWithoutAMenuStrip) {
  Shown shown = smallestMainWindow(Section::ports);
  EXPECT_EQ(shown.host->size(), MainWindowHost::minimumContentSize);
  // findChild searches the whole tree below the window, so a menu bar nested in some inner widget
  // would be found too.
  EXPECT_EQ(shown.host->findChild<QMenuBar*>(), nullptr);
}

TEST(SmallestWindowTests, SettingsAndQuitAnswerTheirKeysAnywhereInTheWindow) {
  Shown shown = smallestMainWindow(Section::ports);
  QSignalSpy settings(shown.host.get(), &MainWindowHost::settingsRequested);
  QSignalSpy quit(shown.host.get(), &MainWindowHost::quitRequested);
  // Qt delivers window shortcuts only in the active window, so the keys wait until activation has
  // really happened.
  shown.host->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shown.host.get()));
  // The keys go to the screen widget, not to the window, to show that the shortcuts work from
  // inside the content.
  QWidget* inside = shown.host->content().screen();
  ASSERT_NE(inside, nullptr);
  QTest::keyClick(inside, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(settings.count(), 1);
  QTest::keyClick(inside, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quit.count(), 1);
}

TEST(SmallestWindowTests, NothingThatMustShowIsCutOnTheScreens) {
  // A null `tab` leaves the screen as it opens; a name switches to that tab first, which is how
  // the sessions section is measured twice.
  struct Case {
    const char* name;
    Section section;
    const char* tab;
  };
  const Case cases[] = {
      {"overview", Section::overview, nullptr},       {"ports", Section::ports, nullptr},
      {"sessions, live", Section::sessions, nullptr}, {"sessions, usage", Section::sessions, "usage"},
      {"worktrees", Section::worktrees, nullptr},     {"settings", Section::settings, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown = smallestMainWindow(c.section);
    if (c.tab) {
      auto* controls = controlsIn(shown.host->content().screen());
      ASSERT_NE(controls, nullptr);
      ASSERT_TRUE(controls->showDemoTab(c.tab));
      settle(shown.state->harness());
    }
    // Checked again after the tab switch: content that pushed the window larger would otherwise
    // make its own room and hide a cut.
    EXPECT_EQ(shown.host->size(), MainWindowHost::minimumContentSize);
    const QStringList cut = cutParts(*shown.host->content().screen(), TextsWhole::captions);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
  }
}

// With no session the helpers card stands right under the message, which
// keeps its sentence on one line where it fits, at the smallest and the
// usual size.
TEST(SmallestWindowTests, TheEmptySessionsListKeepsTheHelpersUnderItsMessage) {
  for (const bool smallest : {true, false}) {
    SCOPED_TRACE(smallest ? "smallest" : "usual size");
    Shown shown = smallestMainWindow(Section::sessions, LW_SOURCE_DIR "/Lanternwick/Demo/sessions-empty.json");
    if (!smallest) {
      shown.host->resize(MainWindowHost::defaultSize);
      settle(shown.state->harness());
    }
    auto* list = shown.host->content().screen()->findChild<LiveSessionsList*>();
    ASSERT_NE(list, nullptr);
    BackgroundHelpersCard* card = list->helpersCard();
    ASSERT_NE(card, nullptr);
    auto* empty = list->findChild<StudioEmptyState*>();
    ASSERT_NE(empty, nullptr);
    const StudioText& message = *empty->message();
    // The message's height taken as a y coordinate is the first row below it, so a card that
    // touches the message has a gap of 0 and passes. With the message ending at 300, a card at 340
    // passes and one at 400, a gap of 100, fails.
    const int messageBottom = message.mapTo(shown.host.get(), QPoint(0, message.height())).y();
    const int cardTop = card->mapTo(shown.host.get(), QPoint(0, 0)).y();
    EXPECT_GE(cardTop, messageBottom);
    EXPECT_LE(cardTop - messageBottom, 80) << "the card follows the message, not the window's foot";
    // The height at the real width must equal the height at 2000 pixels. If one line took 18
    // pixels, a sentence wrapped onto two would give 36 against 18 and fail.
    EXPECT_EQ(message.heightForWidth(message.width()), message.heightForWidth(2000)) << "the sentence on one line";
  }
}

TEST(SmallestWindowTests, ReadAgainIsLaidOutInTheHeader) {
  Shown shown = smallestMainWindow(Section::sessions);
  auto* controls = controlsIn(shown.host->content().screen());
  ASSERT_NE(controls, nullptr);
  ASSERT_TRUE(controls->showDemoTab("usage"));
  settle(shown.state->harness());
  QAbstractButton* readAgain = nullptr;
  // findChildren returns hidden widgets as well, hence the visibility test.
  for (QAbstractButton* button : shown.host->findChildren<QAbstractButton*>())
    if (button->isVisible() && button->accessibleName() == QStringLiteral("Read again")) readAgain = button;
  ASSERT_NE(readAgain, nullptr);
  // Checked apart from the position, since a button of no size could match an equally empty
  // visible part.
  EXPECT_FALSE(readAgain->size().isEmpty());
  // Both sides are in the window's coordinates; they are equal only when nothing around the button
  // clips it.
  EXPECT_EQ(shownPart(*readAgain), QRect(readAgain->mapTo(shown.host.get(), QPoint(0, 0)), readAgain->size()));
}

TEST(SmallestWindowTests, NothingThatMustShowIsCutInTheSettingsWindow) {
  auto loaded = DemoState::load(demoState, demoNow);
  ASSERT_TRUE(loaded) << loaded.error();
  std::unique_ptr<DemoState> state = std::move(*loaded);
  // Declared after the state, so the window is destroyed first.
  SettingsWindow window(state->model(), nullptr);
  window.show();
  window.resize(1, 1);
  settle(state->harness());
  EXPECT_EQ(window.size(), SettingsWindow::minimumSize);
  const QStringList cut = cutParts(window, TextsWhole::captions);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

#else

TEST(SmallestWindowTests, NeedsTheScreenKit) { GTEST_SKIP() << "built without the screen kit (LW_DEMO)"; }

#endif

}  // namespace
}  // namespace lanternwick
