// The main window on the offscreen platform with the model harness: the
// sidebar selects, by the mouse and the keyboard, each section's screen is
// made anew, every control Tab reaches is named and shows its focus, the
// splitter keeps the sidebar's bounds, the backdrop follows the appearance and
// a failure shows in an alert that clears it however it is closed.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "Lanternwick/Screens/Config/FindingCard.hpp"
#include "Lanternwick/Screens/Config/FindingsList.hpp"
#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Main/StudioSidebar.hpp"
#include "Lanternwick/Screens/Panel/MenuBarView.hpp"
#include "Lanternwick/Screens/Panel/PanelHost.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "Lanternwick/Testing/KeyboardWalk.hpp"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

#ifdef LW_DEMO
#include "Lanternwick/Screens/Tests/DemoWindow.hpp"
#endif

namespace lanternwick {
namespace {

// Puts a main window over the harness's model, drives it with synthetic mouse, key and hover
// events, and then compares the model with what the window shows. The model's selection links the
// two: a row sets it, and the window answers with the section's screen. Tests run the event loop
// between an action and its check where the result arrives through posted events. With LW_DEMO
// defined, further tests load a stored state and gather faults from each control in the Tab order,
// so that one failure lists them together.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Shows the window at a fixed size and runs the pending events, so that a test starts from a
// window already laid out. The window refers to the harness's model, so the harness has to be
// declared first and thus be destroyed last.
struct ShownWindow {
  explicit ShownWindow(ModelHarness& harness) : window(harness.model()) {
    window.resize(1240, 820);
    window.show();
    QApplication::processEvents();
  }
  MainWindow window;
};

// Looks the row up by section, so the tests do not depend on the order of the sidebar. Null when
// no row has the section.
NavRow* rowFor(MainWindow& window, Section section) {
  for (NavRow* row : window.sidebar().rows())
    if (row->text().section == section) return row;
  return nullptr;
}

// With nothing selected the window falls back to the overview and marks its row, although the
// model still holds no selection.
TEST(MainWindowTests, SidebarSelectsAndEverySectionGetsAFreshScreen) {
  ModelHarness harness(RulePack{});
  harness.model().setSelection(std::nullopt);
  ShownWindow shown(harness);
  MainWindow& window = shown.window;
  EXPECT_EQ(window.shownSection(), Section::overview) << "no selection shows the overview";
  EXPECT_TRUE(rowFor(window, Section::overview)->text().selected);

  QTest::mouseClick(rowFor(window, Section::config), Qt::LeftButton);
  EXPECT_EQ(harness.model().selection(), Section::config);
  // A QPointer turns null when its widget is destroyed, so the check below tells a discarded
  // screen from one that is merely hidden. It also means that the Config screen shown later cannot
  // be the first one.
  QPointer<QWidget> firstConfig = window.screen();
  EXPECT_TRUE(rowFor(window, Section::config)->text().selected);
  QTest::mouseClick(rowFor(window, Section::overview), Qt::LeftButton);
  // Lets the window finish replacing the screen before the pointer is checked.
  QApplication::processEvents();
  EXPECT_TRUE(firstConfig.isNull()) << "the screen left is discarded";
  QTest::mouseClick(rowFor(window, Section::config), Qt::LeftButton);
  EXPECT_EQ(window.shownSection(), Section::config);
  EXPECT_NE(window.screen(), nullptr);

  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(rowFor(window, Section::config));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Config"));
  EXPECT_TRUE(element->state().selected);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(rowFor(window, Section::ports))->state().selected);
}

// The rows are buttons: Tab shows the ring, Return and Space select, Up and
// Down move along the column, and a screen reader can press one.
TEST(MainWindowTests, SidebarRowsWorkFromTheKeyboardAndForScreenReaders) {
  ModelHarness harness(RulePack{});
  harness.model().setSelection(Section::overview);
  ShownWindow shown(harness);
  MainWindow& window = shown.window;
  // Keyboard focus belongs to the active window, so without this the checks on the focus widget
  // would have nothing to go by.
  QApplication::setActiveWindow(&window);
  const std::vector<NavRow*>& rows = window.sidebar().rows();
  // The indexes 0 to 2 are used below, so a shorter sidebar has to stop the test here.
  ASSERT_GE(rows.size(), 3u);

  // The focus reason matters: the ring is for focus that came by the keyboard.
  rows[0]->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(showsFocusRing(*rows[0]));
  QTest::keyClick(rows[0], Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), rows[0]) << "the first row stays";
  QTest::keyClick(rows[0], Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), rows[1]);
  QTest::keyClick(rows[1], Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), rows[2]);
  QTest::keyClick(rows[2], Qt::Key_Up);
  ASSERT_EQ(QApplication::focusWidget(), rows[1]);
  EXPECT_EQ(harness.model().selection(), Section::overview) << "moving selects nothing";
  // Gives focus for a reason that is not the keyboard, so that the ring on the next row can only
  // come from the arrow key itself.
  rows[1]->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(rows[1], Qt::Key_Down);
  EXPECT_TRUE(showsFocusRing(*rows[2])) << "an arrow is the keyboard too";

  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::size_t row;
  };
  // Return, Space and the keypad's Enter use rows 1, 2 and 0. Each differs from the row before it,
  // so a key that did nothing would leave the old selection and fail. Qt reports the keypad key as
  // Key_Enter with the keypad modifier.
  const Case cases[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier, 1},
      {"Space", Qt::Key_Space, Qt::NoModifier, 2},
      {"Enter", Qt::Key_Enter, Qt::KeypadModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavRow* row = rows[c.row];
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, c.key, c.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(harness.model().selection(), row->text().section);
    EXPECT_EQ(window.shownSection(), row->text().section);
  }

  NavRow* ports = rowFor(window, Section::ports);
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(ports);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name), qText(ports->text().accessibleName));
  QAccessibleActionInterface* actions = element->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // Presses the row the way a screen reader does, without mouse or key events, and has to end in
  // the same selection.
  actions->doAction(QAccessibleActionInterface::pressAction());
  QApplication::processEvents();
  EXPECT_EQ(harness.model().selection(), Section::ports);
}

// After a click on the sidebar focus is outside the page, and Ctrl+F still
// finds the shown page's search field, wherever the key lands in the window.
TEST(MainWindowTests, CtrlFFromTheSidebarFocusesTheShownPagesSearch) {
  ModelHarness harness(RulePack{});
  ShownWindow shown(harness);
  MainWindow& window = shown.window;
  QApplication::setActiveWindow(&window);
  for (const Section section : {Section::projects, Section::ports}) {
    SCOPED_TRACE(std::string(toText(section)));
    NavRow* row = rowFor(window, section);
    QTest::mouseClick(row, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(window.shownSection(), section);
    SearchField* field = nullptr;
    for (SearchField* candidate : window.screen()->findChildren<SearchField*>()) {
      // A page can hold more than one search field; the one wanted is visible and answers to the
      // shortcut.
      if (candidate->isVisible() && candidate->shortcut()) field = candidate;
    }
    ASSERT_NE(field, nullptr);
    ASSERT_FALSE(field->hasFocus());
    // Can be null when the click gave focus to nothing; the key then goes to the row, which also
    // lies outside the page.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_FALSE(focus && window.screen()->isAncestorOf(focus)) << "focus is outside the page";
    QTest::keyClick(focus ? focus : row, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field->hasFocus());
    // Back on the sidebar, by the keyboard this time.
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field->hasFocus());
  }
}

// Every control under root that Tab reaches and that a screen reader would
// meet without a name, as "Class 'object name' in Parent".
QStringList unnamedControls(QWidget& root) {
  QStringList unnamed;
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    // Skips what Tab would not stop at: widgets hidden within root, those without the Tab focus
    // policy, and those that pass focus to a proxy, since the proxy is examined as a widget of its
    // own.
    if (!widget->isVisibleTo(&root) || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) continue;
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    // A name made of blanks counts as none, and so does a widget without an accessible interface.
    if (element && !element->text(QAccessible::Name).trimmed().isEmpty()) continue;
    const QWidget* parent = widget->parentWidget();
    // The three texts are put in with a single arg call, so a percent sign and digit inside an
    // object name are not taken for a placeholder.
    unnamed << QStringLiteral("%1 '%2' in %3")
                   .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                        QString::fromLatin1(parent ? parent->metaObject()->className() : "nothing"));
  }
  return unnamed;
}

// Comparing the joined list with an empty string makes a failure print the controls at fault and
// not just their number.
TEST(MainWindowTests, EveryControlTabReachesHasAName) {
  ModelHarness harness(RulePack{});
  ShownWindow shown(harness);
  MainWindow& window = shown.window;
  EXPECT_EQ(unnamedControls(window.sidebar()).join("; ").toStdString(), "");
  for (NavRow* row : window.sidebar().rows()) {
    const Section section = row->text().section;
    SCOPED_TRACE(std::string(toText(section)));
    QTest::mouseClick(row, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(window.shownSection(), section);
    EXPECT_EQ(unnamedControls(*window.screen()).join("; ").toStdString(), "");
  }
}

#ifdef LW_DEMO

// Loads a stored state at the fixed demo time. A file that does not load is recorded as a failure
// with the loader's message and gives null, so the caller has to check before using it.
std::unique_ptr<DemoState> demoState(const char* file) {
  auto loaded = DemoState::load(std::string(LW_DEMO_DIR) + "/" + file, demoNow);
  EXPECT_TRUE(loaded.has_value()) << (loaded ? std::string() : loaded.error());
  return loaded ? std::move(*loaded) : nullptr;
}

// Every screen filled from the screen kit's demo state, walked by Tab: each
// control it reaches has a name, sits where a screen reader finds it and
// draws the focus ring, in the order the screen reads (a sheet a key opens is walked in place of the window).
TEST(MainWindowTests, EveryControlTabReachesIsNamedReachableAndShowsItsFocus) {
  // A null tab keeps the one the screen opens with. The keys are applied in order after the tab is
  // chosen, so they can refer to what that tab shows.
  struct Walk {
    const char* name;
    Section section;
    const char* tab = nullptr;
    std::vector<std::pair<std::string, std::string>> keys = {};
  };
  const Walk walks[] = {
      {"overview", Section::overview},
      {"projects", Section::projects},
      {"project detail", Section::projects, nullptr, {{"open", "/home/dana/work/shop"}}},
      {"live sessions", Section::sessions},
      {"usage", Section::sessions, "usage"},
      {"session search", Section::sessions, "search"},
      {"ports", Section::ports, nullptr, {{"listeners", "expanded"}}},
      {"disk", Section::disk},
      {"cleanup review", Section::disk, nullptr, {{"sheet", "cleanup"}}},
      {"worktrees", Section::worktrees, nullptr, {{"stale", "expanded"}}},
      {"findings", Section::config},
      {"history", Section::config, "history", {{"expand", "6A1D0C8E-0000-4000-8000-000000000005"}}},
      {"inventory", Section::config, "inventory"},
      {"inventory servers", Section::config, "inventory", {{"kind", "mcp"}}},
      {"inventory skills", Section::config, "inventory", {{"kind", "skills"}}},
      {"inventory files", Section::config, "inventory", {{"kind", "files"}}},
      {"settings", Section::settings},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    // Loaded again for each walk, so a list expanded or a sheet opened in one walk cannot change
    // the next. The window is declared after the state and so is destroyed before it.
    std::unique_ptr<DemoState> state = demoState("demo.json");
    ASSERT_NE(state, nullptr);
    state->model().setSelection(walk.section);
    MainWindow window(state->model());
    window.resize(1240, 820);
    window.show();
    settle(state->harness());
    DemoControls* controls = controlsIn(window.screen());
    ASSERT_NE(controls, nullptr);
    if (walk.tab) {
      ASSERT_TRUE(controls->showDemoTab(walk.tab));
    }
    // The keys act on what the tab has loaded, so the model has to come to rest first.
    settle(state->harness());
    QWidget* walked = &window;
    for (const auto& [key, value] : walk.keys) {
      const DemoKeyOutcome outcome = controls->applyDemoKey(key, value);
      ASSERT_EQ(outcome.kind, DemoKeyOutcome::Kind::applied) << key;
      // A key that opens a sheet moves the walk into that sheet; otherwise the window itself is
      // walked.
      if (outcome.dialog) walked = outcome.dialog;
      // The clock takes seconds and the outcome gives milliseconds, so 250 becomes 0.25.
      if (outcome.settleMs > 0) state->harness().clock().advance(outcome.settleMs / 1000.0);
    }
    settle(state->harness());
    const std::vector<QWidget*> stops = tabStops(*walked);
    // Guards against a walk that passes because it found next to nothing to examine.
    EXPECT_GT(stops.size(), 3u);
    QStringList faults;
    for (QWidget* stop : stops) faults << focusFaults(*stop);
    // These two look at the stops as a group, their order and their names against each other,
    // while focusFaults looks at one stop at a time.
    faults << readingOrderFaults(stops) << sharedNameFaults(stops);
    EXPECT_EQ(faults.join('\n').toStdString(), "");
    // The sheet is closed while the window and the state it works on still exist.
    if (walked != &window) walked->close();
  }
}

TEST(MainWindowTests, EveryControlOfTheTrayPanelIsNamedAndShowsItsFocus) {
  std::unique_ptr<DemoState> state = demoState("demo.json");
  ASSERT_NE(state, nullptr);
  // Declared before the panel, so it outlives the view that is given a reference to it.
  InertPanelHost host;
  QWidget panel;
  auto* layout = new QVBoxLayout(&panel);
  layout->setContentsMargins(0, 0, 0, 0);
  // The panel is the parent and deletes the view, although the panel itself lives on the stack.
  layout->addWidget(new MenuBarView(state->model(), host, &panel));
  panel.setWindowTitle(QStringLiteral("Lanternwick"));
  panel.adjustSize();
  panel.show();
  settle(state->harness());
  const std::vector<QWidget*> stops = tabStops(panel);
  EXPECT_GT(stops.size(), 5u);
  QStringList faults;
  for (QWidget* stop : stops) faults << focusFaults(*stop);
  faults << sharedNameFaults(stops);
  EXPECT_EQ(faults.join('\n').toStdString(), "");
}

#endif

// A card elsewhere names a finding group, then selects the config section:
// the new Config screen opens on Findings with that group's card at the top.
TEST(MainWindowTests, AFocusedFindingGroupOpensConfigScrolledToIt) {
  ModelHarness harness(RulePack{});
  AppModel& model = harness.model();
  DoctorReport report;
  // Ten rules with two places each make 20 findings in groups "w0" to "w9"; the sixth rule's
  // paths, for instance, end in "w60.json" and "w61.json". That is enough for the wanted card to
  // lie below the top, so that reaching it takes a real scroll.
  for (int rule = 0; rule < 10; ++rule)
    for (int place = 0; place < 2; ++place) {
      Finding found;
      found.ruleID = "w" + std::to_string(rule);
      found.tool = "claude-code";
      found.severity = Severity::warning;
      found.title = "Rule " + found.ruleID;
      found.path = "/tmp/x/" + found.ruleID + std::to_string(place) + ".json";
      found.line = 2;
      found.message = "Something about " + found.ruleID;
      report.findings.push_back(found);
    }
  report.files.resize(3);
  model.config().setReport(report);
  model.setSelection(Section::sessions);
  ShownWindow shown(harness);

  model.setFocusedFindingGroup("w6");
  model.setSelection(Section::config);
  QApplication::processEvents();
  auto* config = qobject_cast<ConfigView*>(shown.window.screen());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->tab(), ConfigTab::findings);
  // Moves the harness on by a tenth of a second, so that the scrolling to the card has taken place
  // before the position is read.
  harness.advance(0.1);
  FindingsList* list = config->findings();
  ASSERT_NE(list, nullptr);
  FindingCard* card = nullptr;
  for (FindingCard* shownCard : list->shownCards())
    if (shownCard->ruleID() == "w6") card = shownCard;
  ASSERT_NE(card, nullptr);
  EXPECT_GT(list->scrollArea()->verticalScrollBar()->value(), 0);
  // The position is measured in the viewport's coordinates, where 0 is the top edge of what is
  // visible, so it already takes the scrolling into account.
  EXPECT_EQ(card->mapTo(list->scrollArea()->viewport(), QPoint(0, 0)).y(), FindingsList::revealMargin)
      << "the group's card at the top, a margin below it";
  EXPECT_TRUE(card->drawsSelected());
}

TEST(MainWindowTests, HoverFillsOnlyARowThatIsNotSelected) {
  ModelHarness harness(RulePack{});
  ShownWindow shown(harness);
  // The overview is the section shown at the start and disk is not, so the loop meets one selected
  // and one unselected row.
  for (Section section : {Section::disk, Section::overview}) {
    SCOPED_TRACE(toText(section));
    NavRow* row = rowFor(shown.window, section);
    const QImage before = row->grab().toImage();
    // The enter event is sent straight to the row, so the result does not depend on where the real
    // pointer is. Hovering is noted for both rows; the difference lies in the painting.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovering());
    const QImage after = row->grab().toImage();
    if (row->text().selected) {
      EXPECT_EQ(before, after) << "hovering the selected row changes nothing";
    } else {
      EXPECT_NE(before, after);
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
  }
}

TEST(MainWindowTests, SplitterHoldsTheSidebarBetweenItsBounds) {
  ModelHarness harness(RulePack{});
  ShownWindow shown(harness);
  QSplitter& splitter = shown.window.splitter();
  EXPECT_EQ(splitter.sizes().front(), MainWindow::sidebarIdeal);
  // Asks for a width of 0 and must get the minimum. In a pane that could collapse, 0 would hide
  // it, which is why the last check belongs to the same rule.
  splitter.setSizes({0, 5000});
  QApplication::processEvents();
  EXPECT_EQ(shown.window.sidebar().width(), MainWindow::sidebarMinimum);
  // The opposite end: 900 is more than the sidebar may have, so it stops at its maximum and the
  // rest goes to the detail side.
  splitter.setSizes({900, 100});
  QApplication::processEvents();
  EXPECT_EQ(shown.window.sidebar().width(), MainWindow::sidebarMaximum);
  EXPECT_FALSE(splitter.isCollapsible(0));
}

TEST(MainWindowTests, BackdropGlowsInDarkOnly) {
  ModelHarness harness(RulePack{});
  ShownWindow shown(harness);
  QWidget& detail = shown.window.detail();
  // A point close to the corner where the glow lies, 40 pixels in from the right edge and 10 down.
  // In light this pixel must be exactly the ground colour.
  const QPoint nearTopRight(detail.width() - 40, 10);
  Appearance::shared().setMode(AppearanceMode::light);
  EXPECT_EQ(detail.grab().toImage().pixelColor(nearTopRight), Studio::color(Studio::ground));
  Appearance::shared().setMode(AppearanceMode::dark);
  const QColor dark = detail.grab().toImage().pixelColor(nearTopRight);
  const QColor ground = Studio::color(Studio::ground);
  // Compares how far red and blue have moved from the ground: a glow adding 20 to red and 8 to
  // blue passes, while a grey lift of 10 to both does not.
  EXPECT_GT(dark.red() - ground.red(), dark.blue() - ground.blue()) << "tinted toward the accent's orange";
  EXPECT_NE(dark, ground);
  // The mode is process-wide, so the test does not leave dark switched on for the tests after it.
  Appearance::shared().setMode(AppearanceMode::light);
}

TEST(MainWindowTests, FailureAlertShowsTheCurrentTextAndClearsItHoweverClosed) {
  ModelHarness harness(RulePack{});
  ShownWindow shown(harness);
  MainWindow& window = shown.window;

  // An empty text is not the same as no error: the optional holds a value, so the alert must open
  // even with nothing to say.
  harness.model().setLastError(std::string());
  ASSERT_NE(window.alert(), nullptr) << "an empty text still shows the box";
  EXPECT_EQ(window.alert()->windowTitle(), QStringLiteral("Something went wrong"));
  EXPECT_EQ(window.alert()->title(), QStringLiteral("Something went wrong")) << "in the dialog itself";
  EXPECT_EQ(window.alert()->message(), QString());
  // Set while the first alert is still open, so the box has to take over the new text. The tags
  // must come back as plain characters.
  harness.model().setLastError(std::string("The second <b>failure</b>."));
  EXPECT_EQ(window.alert()->message(), QStringLiteral("The second <b>failure</b>."));
  EXPECT_TRUE(std::ranges::none_of(window.alert()->findChildren<QLabel*>(), [](QLabel* label) {
    return label->isVisibleTo(label->window());
  })) << "no label that could read the text as markup";

  struct Way {
    const char* name;
    std::function<void(StudioDialog&)> close;
  };
  // Covers the button, both keys and the window's own close, since each can take a different path
  // through the dialog, and all four must clear the model's error.
  const Way ways[] = {
      {"OK",
       [](StudioDialog& box) {
         box.buttons().front()->click();
       }},
      {"Escape",
       [](StudioDialog& box) {
         QTest::keyClick(&box, Qt::Key_Escape);
       }},
      {"Return",
       [](StudioDialog& box) {
         QTest::keyClick(&box, Qt::Key_Return);
       }},
      {"close button",
       [](StudioDialog& box) {
         box.close();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Set anew for each way, because the one before has cleared it; the alert therefore has to
    // open again after being closed.
    harness.model().setLastError(std::string("It failed."));
    ASSERT_NE(window.alert(), nullptr);
    way.close(*window.alert());
    QApplication::processEvents();
    EXPECT_EQ(harness.model().lastError(), std::nullopt);
  }
}

TEST(MainWindowTests, FailureWhileClosedWaitsForTheWindow) {
  ModelHarness harness(RulePack{});
  // Not shown at first, unlike in the other alert tests, so the error arrives while there is no
  // window to attach an alert to. The model keeps it, and showing the window brings it up.
  MainWindow window(harness.model());
  harness.model().setLastError(std::string("Later."));
  EXPECT_EQ(window.alert(), nullptr);
  window.show();
  QApplication::processEvents();
  ASSERT_NE(window.alert(), nullptr);
  EXPECT_EQ(window.alert()->message(), QStringLiteral("Later."));
}

}  // namespace
}  // namespace lanternwick
