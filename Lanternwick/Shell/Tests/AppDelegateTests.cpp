// The shell around a model of fakes: what links, a second start's arguments
// and the open-section default select and show, the windows' sizes and
// screens, the tray's menu, and that closing the last window keeps the app.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Overview/OverviewView.hpp"
#include "Lanternwick/Screens/Panel/MenuBarView.hpp"
#include "Lanternwick/Screens/Settings/SettingsScreen.hpp"
#include "Lanternwick/Screens/Worktrees/WorktreesScreen.hpp"
#include "Lanternwick/Shell/AppDelegate.hpp"
#include "Lanternwick/Shell/AppWindows.hpp"
#include "Lanternwick/Shell/HotKey.hpp"
#include "Lanternwick/Shell/TrayIcon.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace lanternwick {
namespace {

// Registering from a global's initializer puts the environment in place before main runs the
// tests. googletest takes ownership of the pointer and deletes it itself, so nothing here may free
// it; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// The base the tests copy and then change field by field. With it a launch has no tray to hide in,
// so the main window shows at start, which several tests below rely on.
const AppDelegate::Options noTray{.allowTray = false, .followPortal = false};

// The delegate is built from the harness's model and defaults, so the harness has to stay declared
// first: members are constructed in this order and destroyed in reverse.
struct Shell {
  ModelHarness harness{std::nullopt};
  AppDelegate delegate{harness.model(), harness.defaults(), noTray};
};

// Tells three outcomes apart: a known section selects it and shows the window, a recognized form
// with an unusable name only shows the window, and text that isn't recognized at all does neither.
TEST(AppDelegateTests, ArgumentsSelectSectionsAndShowTheMainWindow) {
  struct Case {
    const char* name;
    QStringList arguments;
    std::optional<Section> selection;
    bool windowShown;
  };
  const Case cases[] = {
      {"a section's link", {"lanternwick://open/ports"}, Section::ports, true},
      {"host only", {"lanternwick://open"}, Section::overview, true},
      {"scheme in other letter case", {"Lanternwick://open/ports"}, Section::disk, false},
      {"name in other letter case", {"lanternwick://open/Ports"}, Section::disk, true},
      {"unknown name", {"lanternwick://open/nowhere"}, Section::disk, true},
      {"the open action", {"open", "sessions"}, Section::sessions, true},
      {"the open action without a name", {"open"}, Section::disk, true},
      {"two links, the last wins",
       {"lanternwick://open/config", "lanternwick://open/worktrees"},
       Section::worktrees,
       true},
      {"not a link", {"ports"}, Section::disk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new shell for each case, since a window shown by one case would still be visible in the
    // next.
    Shell shell;
    // Starts on disk because a link without a section gives overview: disk afterwards proves that
    // the selection was left alone, not reset.
    shell.harness.model().setSelection(Section::disk);
    shell.delegate.handleArguments(c.arguments, QString(), false);
    EXPECT_EQ(shell.harness.model().selection(), c.selection);
    EXPECT_EQ(shell.delegate.isMainWindowVisible(), c.windowShown);
  }
}

// The last argument of handleArguments tells a second start (true) from the first (false). Empty
// arguments bring up the window only for a second start.
TEST(AppDelegateTests, ASecondStartWithoutArgumentsReopensOnlyWhenNoWindowShows) {
  Shell shell;
  shell.delegate.handleArguments({}, QString(), false);
  EXPECT_FALSE(shell.delegate.isMainWindowVisible()) << "the first start shows nothing of itself";
  shell.delegate.handleArguments({}, QString(), true);
  EXPECT_TRUE(shell.delegate.isMainWindowVisible());
  MainWindowHost* first = shell.delegate.mainWindow();
  shell.delegate.handleArguments({}, QString(), true);
  EXPECT_EQ(shell.delegate.mainWindow(), first) << "one main window, brought forward";
}

TEST(AppDelegateTests, ThePressedShortcutBringsTheMainWindowBack) {
  // Declared before the delegate so that it outlives it: the options carry a plain pointer to it.
  ModelHarness harness(std::nullopt);
  // The offscreen platform grabs nothing: only the press is ours to make.
  HotKey hotKey;
  AppDelegate::Options options = noTray;
  options.hotKey = &hotKey;
  AppDelegate delegate(harness.model(), harness.defaults(), options);
  delegate.launch();
  ASSERT_NE(delegate.mainWindow(), nullptr);
  delegate.mainWindow()->close();
  ASSERT_FALSE(delegate.isMainWindowVisible());
  // Qt signals are public, so the test can emit this one as a real key press would. The window is
  // checked right after, with no event loop run in between, so the delegate has to react during
  // the emit.
  emit hotKey.pressed();
  EXPECT_TRUE(delegate.isMainWindowVisible());
}

// A value that isn't exactly a section's name, such as "Ports", leaves the model on overview.
TEST(AppDelegateTests, TheOpenSectionDefaultOpensItsSectionAtStartAndStays) {
  struct Case {
    const char* value;
    std::optional<Section> selection;
    bool windowShown;
  };
  const Case cases[] = {
      {"ports", Section::ports, true}, {"Ports", Section::overview, false}, {"nowhere", Section::overview, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Shell shell;
    // Stored before launch, which is when the delegate applies it.
    ASSERT_TRUE(shell.harness.defaults().setString(AppDelegate::openSectionKey, c.value).has_value());
    shell.delegate.launch();
    EXPECT_EQ(shell.harness.model().selection(), c.selection);
    // Without a tray the main window shows at start anyway; the default
    // decides only the screen.
    EXPECT_TRUE(shell.delegate.isMainWindowVisible());
    // Launching doesn't use the value up: it is still stored afterwards, and an unknown one isn't
    // cleared either.
    EXPECT_EQ(shell.harness.defaults().string(AppDelegate::openSectionKey), c.value);
  }
}

TEST(AppDelegateTests, WindowsHaveTheirSizesAndShowTheSelectedScreen) {
  Shell shell;
  shell.delegate.showMainWindow();
  MainWindowHost* window = shell.delegate.mainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Lanternwick");
  EXPECT_EQ(window->size(), QSize(1240, 820));
  // The minimum is set on the central widget, not on the window, so the window can shrink from
  // 1240 by 820 until its content reaches 900 by 560.
  EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(900, 560));
  EXPECT_NE(qobject_cast<OverviewView*>(window->content().screen()), nullptr);

  // The screen is replaced during the call: the next line looks for the new one without processing
  // events.
  shell.harness.model().setSelection(Section::worktrees);
  EXPECT_NE(qobject_cast<WorktreesScreen*>(window->content().screen()), nullptr);

  shell.delegate.openSettings();
  ASSERT_NE(shell.delegate.settingsWindow(), nullptr);
  EXPECT_EQ(shell.delegate.settingsWindow()->size(), QSize(980, 720));
  EXPECT_NE(shell.delegate.settingsWindow()->findChild<SettingsScreen*>(), nullptr);
}

// By default Qt ends its event loop when the last window closes. The close therefore happens
// inside a running loop, and the later timer can set ranOn only if that loop survived.
TEST(AppDelegateTests, ClosingTheMainWindowKeepsTheApp) {
  Shell shell;
  shell.delegate.launch();
  ASSERT_TRUE(shell.delegate.isMainWindowVisible()) << "no tray: the main window shows at start";
  bool ranOn = false;
  QTimer::singleShot(0, [&] { shell.delegate.mainWindow()->close(); });
  QTimer::singleShot(300, [&] {
    ranOn = true;
    QCoreApplication::quit();
  });
  QApplication::exec();
  EXPECT_TRUE(ranOn) << "the event loop ended when the window closed";
  EXPECT_FALSE(shell.delegate.isMainWindowVisible());
  // The flag belongs to the whole application and outlives this shell, so it goes back to Qt's
  // default for the tests that follow.
  QApplication::setQuitOnLastWindowClosed(true);
}

// Without a tray, closing the window leaves nothing on screen: the first
// close says once (ever) that the app runs on and how to reach it.
TEST(AppDelegateTests, TheFirstCloseWithoutATrayPostsOneNoticeEver) {
  // One harness serves both delegates below, so the second finds the defaults the first one wrote,
  // as a later run of the app would.
  ModelHarness harness(std::nullopt);
  std::vector<std::string> posted;
  AppDelegate::Options options = noTray;
  options.postNotice = [&](const std::string& title, const std::string& body) {
    posted.push_back(title + " | " + body);
  };
  {
    // Closed three times, with the window shown again before each close; only the first may post.
    AppDelegate delegate(harness.model(), harness.defaults(), options);
    delegate.launch();
    for (int close = 0; close < 3; ++close) {
      delegate.showMainWindow();
      delegate.mainWindow()->close();
    }
  }
  // An ASSERT, because the next check reads posted[0] and must not run on an empty vector.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0],
            "Lanternwick keeps watching in the background | Open it again from your app launcher or with "
            "\"lanternwick open\"; quit it with the launcher's Quit action or \"lanternwick quit\".");
  // This stored flag is what carries "already told" from one delegate to the next.
  EXPECT_EQ(harness.defaults().boolean(AppDelegate::backgroundNoticeKey), true);
  // A later run of the app remembers it.
  AppDelegate again(harness.model(), harness.defaults(), options);
  again.launch();
  again.mainWindow()->close();
  EXPECT_EQ(posted.size(), 1u);

  // With a tray the icon stays: no notice.
  ModelHarness trayHarness(std::nullopt);
  // Copies postNotice too, so a notice would land in the same vector. The new harness matters:
  // with the old one, the stored flag alone would keep the notice away and the tray would prove
  // nothing.
  AppDelegate::Options withTray = options;
  withTray.allowTray = true;
  withTray.assumeTray = true;
  AppDelegate tray(trayHarness.model(), trayHarness.defaults(), withTray);
  tray.launch();
  tray.showMainWindow();
  tray.mainWindow()->close();
  EXPECT_EQ(posted.size(), 1u);
}

// Many desktops hide their tray: the first run ever opens the main window
// even with one; later runs start in the tray.
TEST(AppDelegateTests, TheFirstRunOpensTheMainWindowEvenWithATray) {
  const AppDelegate::Options withTray{.allowTray = true, .followPortal = false, .assumeTray = true};
  ModelHarness first(std::nullopt);
  ASSERT_TRUE(first.model().isFirstRun());
  AppDelegate firstRun(first.model(), first.defaults(), withTray);
  firstRun.launch();
  EXPECT_NE(firstRun.tray(), nullptr);
  EXPECT_TRUE(firstRun.isMainWindowVisible());

  // Having stored settings at all makes this a later run; these are plain default values.
  ModelHarness later(ModelHarness::Options{.storedSettings = AppSettings{}});
  ASSERT_FALSE(later.model().isFirstRun());
  AppDelegate laterRun(later.model(), later.defaults(), withTray);
  laterRun.launch();
  EXPECT_NE(laterRun.tray(), nullptr);
  EXPECT_FALSE(laterRun.isMainWindowVisible());
}

// A saved value that names no mode, such as "sepia", falls back to automatic.
TEST(AppDelegateTests, TheSavedAppearanceForcesTheTheme) {
  struct Case {
    const char* saved;
    AppearanceMode mode;
  };
  const Case cases[] = {{"dark", AppearanceMode::dark},
                        {"light", AppearanceMode::light},
                        {"auto", AppearanceMode::automatic},
                        {"sepia", AppearanceMode::automatic}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    ModelHarness harness(ModelHarness::Options{.prepareDefaults = [&](UserDefaults& defaults) {
      ASSERT_TRUE(defaults.setString(appearanceKey, c.saved).has_value());
    }});
    AppDelegate delegate(harness.model(), harness.defaults(), noTray);
    delegate.launch();
    EXPECT_EQ(Appearance::shared().mode(), c.mode);
  }
  // The appearance is one object shared by the whole process, so the last case's mode would carry
  // over into later tests.
  Appearance::shared().setMode(AppearanceMode::light);
  EXPECT_FALSE(Appearance::shared().isDark());
}

TEST(AppDelegateTests, TheTrayMenuHasTheAppsActions) {
  ModelHarness harness(std::nullopt);
  TrayIcon tray(harness.model());
  QStringList titles;
  for (QAction* action : tray.menu().actions())
    if (!action->isSeparator()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"Show Status Panel", "Open Lanternwick", "Settings…", "Check for Updates…", "Quit"}));
  // The index counts separators, unlike the titles above: a separator placed before this action
  // would shift it.
  EXPECT_FALSE(tray.menu().actions().at(3)->isEnabled()) << "the app never updates itself";
  EXPECT_EQ(tray.toolTip(), "Lanternwick");
  EXPECT_EQ(tray.count(), 0);

  tray.showPanel();
  ASSERT_NE(tray.panel(), nullptr);
  EXPECT_TRUE(tray.panel()->windowFlags().testFlag(Qt::FramelessWindowHint));
  // A screen reader finds it among the app's windows, with a name and a
  // description.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tray.panel());
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Window);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Lanternwick status");
  EXPECT_EQ(accessible->text(QAccessible::Description), "Lanternwick");
  // Qt's accessible object for the application has the top-level windows as its children;
  // indexOfChild gives -1 for one that isn't listed.
  QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_NE(application, nullptr);
  EXPECT_GE(application->indexOfChild(accessible), 0) << "listed with the app's windows";
  // Turning to another window closes it, as a click outside a popup would.
  QEvent deactivated(QEvent::WindowDeactivate);
  // sendEvent delivers at once and doesn't take ownership, so the event can live on the stack and
  // the result can be checked on the next line.
  QApplication::sendEvent(tray.panel(), &deactivated);
  EXPECT_FALSE(tray.panel()->isVisible());
}

TEST(AppDelegateTests, TheTrayPanelClosesAndAsksForTheMainWindow) {
  ModelHarness harness(std::nullopt);
  TrayIcon tray(harness.model());
  // One list for all three signals, so the comparisons check their order as well as which ones
  // were emitted.
  std::vector<std::string> asked;
  QObject::connect(&tray, &TrayIcon::openMainWindowRequested, [&] { asked.push_back("main window"); });
  QObject::connect(&tray, &TrayIcon::dockIconVisibilityRequested,
                   [&](bool visible) { asked.push_back(visible ? "to the front" : "back to the tray"); });
  QObject::connect(&tray, &TrayIcon::quitRequested, [&] { asked.push_back("quit"); });
  tray.showPanel();
  ASSERT_NE(tray.panel(), nullptr);
  auto* view = tray.panel()->findChild<MenuBarView*>();
  ASSERT_NE(view, nullptr);
  view->openButton()->click();
  EXPECT_FALSE(tray.panel()->isVisible());
  EXPECT_EQ(harness.model().selection(), Section::overview);
  EXPECT_EQ(asked, (std::vector<std::string>{"main window", "to the front"}));
  // Deferred deletions normally wait for an event loop, and none runs here, so they are delivered
  // by hand. Until then the closed panel still exists, which is why it could be asked for its
  // visibility above.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tray.panel(), nullptr) << "the closed panel is deleted";

  asked.clear();
  tray.showPanel();
  // The tray only emits a request to quit; ending the app is up to whoever is connected, so the
  // test goes on.
  tray.panel()->findChild<MenuBarView*>()->quitButton()->click();
  EXPECT_EQ(asked, std::vector<std::string>{"quit"});
  tray.panel()->close();
}

// The main window answers Ctrl+Q with an action of its own (the smallest
// window's tests); every other window of the app quits with it too.
TEST(AppDelegateTests, CtrlQQuitsFromEveryWindow) {
  struct Case {
    const char* name;
    // Opens the window under test and returns it, so the loop below can send the keys to it.
    std::function<QWidget*(AppDelegate&)> show;
  };
  const Case cases[] = {
      {"the settings window",
       [](AppDelegate& delegate) -> QWidget* {
         delegate.openSettings();
         return delegate.settingsWindow();
       }},
      {"a dialog over the main window",
       [](AppDelegate& delegate) -> QWidget* {
         auto* box = new StudioDialog(delegate.mainWindow());
         box->setTitle(QStringLiteral("Stop the server?"));
         box->addButton(QStringLiteral("Stop"), StudioDialog::Role::confirm);
         box->addButton(QStringLiteral("Cancel"), StudioDialog::Role::cancel);
         box->open();
         return box;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shell shell;
    shell.delegate.launch();
    QWidget* window = c.show(shell.delegate);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    // Queued, so that the key arrives while exec runs: a quit before the loop starts would not end
    // it.
    QTimer::singleShot(0, [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
    QTimer giveUp;  // stopped with the case, so it can't end a later loop
    giveUp.setSingleShot(true);
    // Exit code 1 marks the timeout, since a real quit ends exec with 0.
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(5'000);
    EXPECT_EQ(QApplication::exec(), 0) << "Ctrl+Q didn't quit";
  }
}

// The cleanup is held at its first item while the app is asked to quit. The quit has to wait for
// that item, skip the one after it and let the records be written before the loop ends.
TEST(AppDelegateTests, QuittingDuringACleanupLetsItStoreItsRecordsFirst) {
  ModelHarness harness(RulePack{});
  AppDelegate delegate(harness.model(), harness.defaults(), noTray);
  AppModel& model = harness.model();
  const auto item = [](std::string id) {
    return DiskItem::make(id, DiskCategory::packageCaches, id, "~/" + id, 10, std::nullopt, DiskItem::Safety::safe,
                          true, {}, Removal::trash({"/nowhere/" + id}), std::nullopt, std::nullopt);
  };
  harness.services().settings.diskScan = [item] {
    return DiskReport{{item("a"), item("b")}};
  };
  model.scanDisk();
  // The scan must have finished, or there would be no items to clean.
  ASSERT_TRUE(harness.settle());
  // Taken before the cleanup starts, so that its first clean call stops at the gate.
  auto gate = harness.services().hold("clean");
  model.cleanSelected({});
  // Returns once one call waits at the gate, so the quit surely comes in the middle of item "a".
  ASSERT_TRUE(gate->waitForWaiting(1));

  const QString folder = QString::fromStdString(model.context().stateFolder);
  bool stillCleaningAfterQuit = false;
  QTimer::singleShot(0, [&] {
    delegate.quit();
    // Runs only if the loop is still alive 100 ms after the quit. Had the quit ended it at once,
    // the flag would stay false. The state is read before the gate opens, since opening it lets
    // the cleanup finish.
    QTimer::singleShot(100, [&] {
      stillCleaningAfterQuit = model.disk().isCleaning();
      gate->open();
    });
  });
  QTimer::singleShot(10'000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QApplication::exec(), 0) << "the app quit once the cleanup ended";
  EXPECT_TRUE(stillCleaningAfterQuit) << "the quit waited for the item being cleaned";
  EXPECT_TRUE(QFileInfo::exists(folder + "/freed-space.json"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/recently-cleaned.json"));
  EXPECT_EQ(harness.log().count("clean b"), 0) << "the next item never started";
}

}  // namespace
}  // namespace lanternwick
