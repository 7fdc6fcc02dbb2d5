// The settings screen on the offscreen platform with the model harness:
// every control saves the whole record through the model, the appearance and
// the shortcut go to their own keys, and nothing reaches the desktop but
// through the recording fakes.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioStepper.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioToggle.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Screens/Settings/FolderPicker.hpp"
#include "Lanternwick/Screens/Settings/SettingsCard.hpp"
#include "Lanternwick/Screens/Settings/SettingsScreen.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "Lanternwick/Testing/KeyboardWalk.hpp"
#include "LanternwickKit/System/SettingsStore.hpp"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Registering at namespace scope runs during static initialisation, so the environment is in place
// before main starts the tests. GoogleTest takes ownership of the object and deletes it itself.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Shared by the tests below. The ports stand out of order, so an expected {5432, 6379} proves that
// the screen sorts them. The rules are empty and only their number is read, as "42 rules" in the
// updates card.
RulePack pack() {
  RulePack made;
  made.version = "1.1.0";
  made.rules.resize(42);
  made.defaults.protectedPorts = {6379, 5432};
  return made;
}

// How many times the settings record was handed to the model (and written).
struct SaveCounter {
  // Counts from its construction on, so saves made earlier in a test don't show. The lambda holds
  // this; as context is the connection's receiver, the connection ends with the counter and can't
  // call into a dead one.
  explicit SaveCounter(AppModel& model) {
    QObject::connect(&model, &AppModel::changed, &context, [this](AppModel::Field field) {
      if (field == AppModel::Field::storedSettings) ++saves;
    });
  }
  QObject context;
  int saves = 0;
};

// Stands in for the folder dialog. An answer without a value plays a cancelled pick, which is also
// the state it starts in; asked counts the cancelled picks too.
class FakePicker final : public FolderPicker {
 public:
  std::optional<std::vector<std::string>> answer;
  int asked = 0;
  std::optional<std::vector<std::string>> pickFolders(QWidget*) override {
    ++asked;
    return answer;
  }
};

// Lets the widgets a refresh let go of be deleted.
void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Keeps the order of the tokens on the screen, so comparing the result checks the sorting as well
// as the ports.
std::vector<std::int64_t> shownPorts(const SettingsScreen& screen) {
  std::vector<std::int64_t> ports;
  for (PortToken* token : screen.portTokens()) ports.push_back(token->port());
  return ports;
}

// Takes the first button with exactly this text at any depth below the given widget. Rows repeat
// titles such as "Remove", so callers pass the row they mean to narrow the search.
StudioButton* button(QWidget* within, const QString& title) {
  for (auto* found : within->findChildren<StudioButton*>())
    if (found->text() == title) return found;
  return nullptr;
}

TEST(SettingsScreenTests, TheSettingsSectionIsThisScreen) {
  // Made before the screen in every test here: locals are destroyed in reverse order, so the
  // screen goes before the model it was given.
  ModelHarness harness(pack());
  std::unique_ptr<QWidget> screen(makeScreen(Section::settings, harness.model()));
  EXPECT_NE(dynamic_cast<SettingsScreen*>(screen.get()), nullptr);
}

// A switch, a stepper's field and the appearance tabs are read out by their
// row's label.
TEST(SettingsScreenTests, EveryControlIsNamedByItsRow) {
  ModelHarness harness(pack());
  SettingsScreen screen(harness.model());
  // Climbs from the control to the nearest SettingRow around it, however deeply the control is
  // nested, and gives an empty string when there is none.
  const auto rowLabel = [](QWidget* control) {
    for (QWidget* ancestor = control->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
      if (auto* row = qobject_cast<SettingRow*>(ancestor)) return row->label();
    }
    return QString();
  };
  QStringList switches;
  for (StudioToggle* toggle : screen.findChildren<StudioToggle*>()) {
    SCOPED_TRACE(toggle->objectName().toStdString());
    EXPECT_EQ(toggle->accessibleName(), rowLabel(toggle));
    switches << toggle->accessibleName();
  }
  // Pins the number of switches, so the loop above can't pass by finding none. A switch added to
  // the screen has to be counted here.
  EXPECT_EQ(switches.size(), 8);
  EXPECT_TRUE(switches.contains(QStringLiteral("A weekly disk summary")));
  for (StudioStepper* stepper : screen.findChildren<StudioStepper*>()) {
    SCOPED_TRACE(stepper->objectName().toStdString());
    EXPECT_EQ(stepper->findChild<QLineEdit*>()->accessibleName(), rowLabel(stepper));
  }
  const auto tabs = screen.findChildren<StudioTabs*>();
  // Has to stop the test on failure, since front() on an empty list is undefined.
  ASSERT_EQ(tabs.size(), 1);
  EXPECT_EQ(tabs.front()->accessibleName(), QStringLiteral("Appearance"));
}

// A button is read out by what it does ("Remove ~/code"), not by its row's
// label alone, and Tab goes through the cards as they are read: a folder's
// button right after "Add folder…", also once the rows were made again.
TEST(SettingsScreenTests, ButtonsSayWhatTheyDoAndTabFollowsTheReadingOrder) {
  AppSettings settings;
  settings.watchedFolders = {"~/code"};
  ModelHarness harness(ModelHarness::Options{.pack = pack(), .storedSettings = settings});
  SettingsScreen screen(harness.model());
  screen.resize(980, 720);
  screen.show();
  // Asks the accessibility interface rather than the accessibleName property, since that is what a
  // screen reader gets: a button with no name of its own answers with its text. Each call walks
  // the screen anew, so it can be used again after the rows change.
  const auto readByTab = [&screen] {
    QStringList names;
    for (QWidget* stop : tabStops(screen))
      names << QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
    return names;
  };
  const QString addFolder = QStringLiteral("Add folder\u2026");
  QStringList names = readByTab();
  const qsizetype checkRules = names.indexOf(QStringLiteral("Check rules now"));
  EXPECT_GE(checkRules, 0) << names.join(" | ").toStdString();
  // An assertion, because the position is used for the slice below and indexOf gives -1 for a name
  // that is missing.
  ASSERT_GE(names.indexOf(addFolder), 0) << names.join(" | ").toStdString();
  // The slice of two names holds the button and its direct neighbour, so another stop between them
  // would fail the comparison.
  EXPECT_EQ(names.mid(names.indexOf(addFolder), 2), (QStringList{addFolder, QStringLiteral("Remove ~/code")}));
  EXPECT_LT(names.indexOf(QStringLiteral("Remove ~/code")), checkRules);
  EXPECT_FALSE(names.contains(QStringLiteral("Rule pack")));

  settings.watchedFolders = {"~/code", "/srv/work"};
  harness.model().saveSettings(settings);
  // Needed before the second walk: without a running event loop processEvents leaves deferred
  // deletions waiting, and rows already replaced could still be among the children.
  flush();
  QApplication::processEvents();
  names = readByTab();
  EXPECT_EQ(names.mid(names.indexOf(addFolder), 3),
            (QStringList{addFolder, QStringLiteral("Remove ~/code"), QStringLiteral("Remove /srv/work")}))
      << names.join(" | ").toStdString();
}

TEST(SettingsScreenTests, AddedPortSitsAmongTheDefaultsAndResetClearsIt) {
  ModelHarness harness(pack());
  SettingsScreen screen(harness.model());
  screen.resize(980, 720);
  screen.show();
  // The pack lists 6379 first; the screen shows the ports in ascending order.
  EXPECT_EQ(shownPorts(screen), (std::vector<std::int64_t>{5432, 6379}));
  EXPECT_TRUE(screen.resetPortsButton()->isHidden()) << "nothing added, nothing to reset";
  EXPECT_FALSE(screen.addPortButton()->isEnabled());

  screen.portField()->setText(QStringLiteral("5432"));
  EXPECT_FALSE(screen.addPortButton()->isEnabled()) << "a default is protected already";
  // Return is tried as well as the button, since the key could add the port even while the button
  // is disabled.
  QTest::keyClick(screen.portField()->edit(), Qt::Key_Return);
  EXPECT_EQ(screen.portField()->text(), QStringLiteral("5432")) << "a refused port stays typed";

  // Made only after the refused port, so the single save expected below belongs to 6000 alone.
  SaveCounter counter(harness.model());
  // The space and the tab around the number are dropped: the port is stored as 6000.
  screen.portField()->setText(QStringLiteral(" 6000\t"));
  ASSERT_TRUE(screen.addPortButton()->isEnabled());
  screen.addPortButton()->click();
  flush();
  EXPECT_EQ(counter.saves, 1);
  EXPECT_TRUE(screen.portField()->text().isEmpty());
  EXPECT_EQ(harness.model().storedSettings().extraProtectedPorts, std::vector<std::int64_t>{6000});
  EXPECT_EQ(shownPorts(screen), (std::vector<std::int64_t>{5432, 6000, 6379}));
  // Index 1 is the added port, because 6000 sorts between the defaults 5432 and 6379. Only such an
  // added token has a remove button; for a default the pointer is null.
  PortToken* added = screen.portTokens()[1];
  EXPECT_FALSE(added->isDefault());
  ASSERT_NE(added->removeButton(), nullptr);
  EXPECT_EQ(added->removeButton()->toolTip(), QStringLiteral("Remove 6000"));
  EXPECT_EQ(added->removeButton()->accessibleName(), QStringLiteral("Remove port 6000"));
  EXPECT_EQ(screen.portTokens()[0]->removeButton(), nullptr) << "a default can't be removed";
  EXPECT_FALSE(screen.resetPortsButton()->isHidden());

  // A leading plus sign is accepted and the port stored as plain 8080. This time it goes in by
  // Return, the other way to add.
  screen.portField()->setText(QStringLiteral("+8080"));
  QTest::keyClick(screen.portField()->edit(), Qt::Key_Return);
  flush();
  EXPECT_EQ(harness.model().storedSettings().extraProtectedPorts, (std::vector<std::int64_t>{6000, 8080}));
  // The tokens now run 5432, 6000, 6379, 8080, so index 1 is still 6000 and removing it leaves
  // 8080 as the only extra port.
  screen.portTokens()[1]->removeButton()->click();
  flush();
  EXPECT_EQ(harness.model().storedSettings().extraProtectedPorts, std::vector<std::int64_t>{8080});

  screen.resetPortsButton()->click();
  flush();
  EXPECT_EQ(shownPorts(screen), (std::vector<std::int64_t>{5432, 6379}));
  EXPECT_TRUE(screen.resetPortsButton()->isHidden());
  // A second store over the same defaults reads back what was written, so this compares the stored
  // record with the one the model holds in memory.
  EXPECT_EQ(SettingsStore(harness.defaults()).load(), harness.model().storedSettings()) << "every change is stored";
}

TEST(SettingsScreenTests, PickedFolderIsAddedOnceAndRemoveTakesEveryEntry) {
  ModelHarness harness(pack());
  SettingsScreen screen(harness.model());
  // Shared with the screen, so the test can change the answer between picks and read the count
  // afterwards.
  auto picker = std::make_shared<FakePicker>();
  screen.setFolderPicker(picker);
  // An empty list still has one row, the placeholder. The count is therefore 1 both for no folder
  // and for one folder, and only the label tells them apart.
  ASSERT_EQ(screen.rows("Watched folders").size(), 1u);
  EXPECT_EQ(screen.rows("Watched folders")[0]->label(), QStringLiteral("No folders yet"));
  EXPECT_EQ(screen.rows("Watched folders")[0]->detail(), QStringLiteral("Add the folders where your projects live."));

  SaveCounter counter(harness.model());
  // The absolute path with its trailing slash comes out as "~/Projects": the home folder is
  // shortened to a tilde and the slash dropped before the folder is stored.
  picker->answer = std::vector<std::string>{harness.home() + "/Projects/"};
  button(&screen, QStringLiteral("Add folder\u2026"))->click();
  flush();
  EXPECT_EQ(harness.model().storedSettings().watchedFolders, std::vector<std::string>{"~/Projects"});
  EXPECT_EQ(counter.saves, 1);
  // Picks the same folder again. It is compared in its stored form, so "~/Projects" counts as
  // already there and nothing is saved.
  screen.pickFolders();
  picker->answer.reset();
  screen.pickFolders();
  flush();
  EXPECT_EQ(picker->asked, 3);
  EXPECT_EQ(counter.saves, 1) << "a folder watched already and a cancelled pick write nothing";
  ASSERT_EQ(screen.rows("Watched folders").size(), 1u);
  EXPECT_EQ(screen.rows("Watched folders")[0]->label(), QStringLiteral("~/Projects"));

  AppSettings settings = harness.model().storedSettings();
  // Saving through the model goes round the picker's check for duplicates, so the repeated folder
  // stays in the record and gets a row of its own: three rows for two different folders.
  settings.watchedFolders = {"~/Projects", "/srv/code", "~/Projects"};
  harness.model().saveSettings(settings);
  flush();
  EXPECT_EQ(screen.rows("Watched folders").size(), 3u);
  // Removal goes by the folder, not by the row's position: pressing the button in row 0 also drops
  // the equal entry at index 2, and only "/srv/code" is left.
  button(screen.rows("Watched folders")[0], QStringLiteral("Remove"))->click();
  flush();
  EXPECT_EQ(harness.model().storedSettings().watchedFolders, std::vector<std::string>{"/srv/code"});
}

TEST(SettingsScreenTests, FolderRowsCountTheReportsProjects) {
  AppSettings settings;
  settings.watchedFolders = {"~/Code", "/srv"};
  ModelHarness harness(ModelHarness::Options{.pack = pack(), .storedSettings = settings});
  SettingsScreen screen(harness.model());
  EXPECT_EQ(screen.rows("Watched folders")[0]->detail(), QString()) << "no detail before the first check";
  const std::string home = harness.home();
  // The lambda keeps its own copy of home. The harness holding the lambda was made earlier and so
  // outlives the local string.
  harness.services().settings.check = [home](const auto&) {
    DoctorReport report;
    // "/Codes/b" begins with the same letters as "/Code" but lies in another folder. Matching by
    // bare prefix would count 2 projects for "~/Code"; matching whole path parts gives 1, and
    // "/srv" gets 0.
    report.projects = {home + "/Code/a", home + "/Codes/b"};
    return report;
  };
  harness.model().runCheck();
  // The details come from the finished report, so there is nothing to compare until the check has
  // run through.
  ASSERT_TRUE(harness.settle());
  flush();
  EXPECT_EQ(screen.rows("Watched folders")[0]->detail(), QStringLiteral("1 project"));
  EXPECT_EQ(screen.rows("Watched folders")[1]->detail(), QStringLiteral("0 projects"));
}

TEST(SettingsScreenTests, HidingOrAddingTheLastSuggestionRemovesItsCard) {
  ModelHarness harness(pack());
  // Set before the screen is made, so the card is filled from the start rather than by a later
  // change.
  harness.model().config().setAllSuggestions({{"~/work", 4}, {"~/play", 1}});
  SettingsScreen screen(harness.model());
  // The card is hidden, not deleted, when its last row goes, so this pointer can still be asked at
  // the end of the test.
  SettingsCard* card = screen.card(QStringLiteral("Suggested folders"));
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->isHidden());
  auto rows = screen.rows("Suggested folders");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->detail(), QStringLiteral("4 projects"));
  EXPECT_EQ(rows[1]->detail(), QStringLiteral("1 project"));

  button(rows[0], QStringLiteral("Hide"))->click();
  flush();
  EXPECT_EQ(harness.model().storedSettings().dismissedSuggestions, std::vector<std::string>{"~/work"});
  // Fetched again, because the flush may have deleted the row widgets the earlier list points to.
  rows = screen.rows("Suggested folders");
  ASSERT_EQ(rows.size(), 1u);
  button(rows[0], QStringLiteral("Add"))->click();
  flush();
  EXPECT_EQ(harness.model().storedSettings().watchedFolders, std::vector<std::string>{"~/play"});
  // With "~/work" dismissed and "~/play" watched, none of the two suggestions is left to show.
  EXPECT_TRUE(card->isHidden());
  EXPECT_TRUE(screen.rows("Suggested folders").empty());
}

TEST(SettingsScreenTests, SteppersStayInTheirRangesAndEachStepIsOneWrite) {
  ModelHarness harness(pack());
  SettingsScreen screen(harness.model());
  // The name is the stepper's object name, by which findChild looks it up; the limits are both
  // values the stepper may take.
  struct Case {
    const char* name;
    std::int64_t lower;
    std::int64_t upper;
  };
  const Case cases[] = {
      {"autoStopAfterHours", 1, 72}, {"waitingAlertMinutes", 1, 30}, {"transcriptAgeDays", 7, 730},
      {"lowSpaceWarningGB", 0, 500}, {"worktreeAgeDays", 1, 365},    {"buildOutputAgeDays", 1, 365},
  };
  // Runs parallel to cases: the same index must mean the same setting in both. An entry added or
  // moved in one has to be added or moved in the other, or a stepper is checked against the wrong
  // field.
  std::int64_t AppSettings::*fields[] = {&AppSettings::autoStopAfterHours, &AppSettings::waitingAlertMinutes,
                                         &AppSettings::transcriptAgeDays,  &AppSettings::lowSpaceWarningGB,
                                         &AppSettings::worktreeAgeDays,    &AppSettings::buildOutputAgeDays};
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.name);
    auto* stepper = screen.findChild<StudioStepper*>(QString::fromUtf8(c.name));
    ASSERT_NE(stepper, nullptr);
    // A new counter for each stepper, so the three saves expected below are never a sum over
    // several.
    SaveCounter counter(harness.model());
    // One past the limit is pulled back to it, as 73 hours becomes 72. Setting the text from code
    // doesn't emit editingFinished, so the test emits it by hand.
    stepper->field()->setText(QString::number(c.upper + 1));
    emit stepper->field()->editingFinished();
    EXPECT_EQ(harness.model().storedSettings().*fields[index], c.upper);
    stepper->stepUp();
    EXPECT_EQ(harness.model().storedSettings().*fields[index], c.upper);
    // Twenty digits don't fit a 64-bit integer. The field still has to end at the lower limit
    // rather than ignore the text or wrap round.
    stepper->field()->setText(QStringLiteral("-99999999999999999999"));
    emit stepper->field()->editingFinished();
    EXPECT_EQ(harness.model().storedSettings().*fields[index], c.lower);
    stepper->stepDown();
    emit stepper->field()->editingFinished();  // editing ended without a change
    EXPECT_EQ(harness.model().storedSettings().*fields[index], c.lower);
    stepper->stepUp();
    EXPECT_EQ(harness.model().storedSettings().*fields[index], c.lower + 1);
    // The three are the change to the upper limit, the change to the lower limit and the last step
    // up. The steps against either limit and the editing that changed nothing add no write. The
    // count needs a starting value below the upper limit.
    EXPECT_EQ(counter.saves, 3) << "one write per step that changed the value";
    EXPECT_EQ(SettingsStore(harness.defaults()).load(), harness.model().storedSettings());
  }
  EXPECT_EQ(screen.findChild<StudioStepper*>("lowSpaceWarningGB")->toolTip(),
            QStringLiteral("0 turns the warning off"));
}

TEST(SettingsScreenTests, HourAndMinuteSteppersFollowTheirSwitches) {
  AppSettings settings;
  // Both switches start off, so each click below turns one on and has to enable its own stepper
  // without touching the other.
  settings.autoStopStrayServers = false;
  settings.notifyWaitingAgents = false;
  ModelHarness harness(ModelHarness::Options{.pack = pack(), .storedSettings = settings});
  SettingsScreen screen(harness.model());
  auto* hours = screen.findChild<StudioStepper*>("autoStopAfterHours");
  auto* minutes = screen.findChild<StudioStepper*>("waitingAlertMinutes");
  EXPECT_FALSE(hours->isEnabled());
  EXPECT_FALSE(minutes->isEnabled());
  SaveCounter counter(harness.model());
  screen.findChild<StudioToggle*>("autoStopStrayServers")->click();
  EXPECT_TRUE(harness.model().storedSettings().autoStopStrayServers);
  EXPECT_TRUE(hours->isEnabled());
  EXPECT_FALSE(minutes->isEnabled());
  screen.findChild<StudioToggle*>("notifyWaitingAgents")->click();
  EXPECT_TRUE(minutes->isEnabled());
  screen.findChild<StudioToggle*>("notifyWeeklyDisk")->click();
  EXPECT_TRUE(harness.model().storedSettings().notifyWeeklyDisk);
  // One write per click; enabling a stepper changes no stored value and so writes nothing.
  EXPECT_EQ(counter.saves, 3);
}

TEST(SettingsScreenTests, DarkAppliesAtOnceAndIsKept) {
  // The appearance is shared by the whole process. It is set to light first, so the colour taken
  // below is a light one, and set back at the end for the tests that follow.
  Appearance::shared().setMode(AppearanceMode::light);
  ModelHarness harness(pack());
  auto screen = std::make_unique<SettingsScreen>(harness.model());
  screen->resize(980, 720);
  screen->show();
  EXPECT_EQ(screen->appearanceTabs()->selection().toString(), QStringLiteral("auto"));
  // A point of a card's surface, above its title.
  SettingsCard* card = screen->card(QStringLiteral("General"));
  // Grabbing renders the card into an image. The same point is read again after the click, so a
  // different colour can only come from repainting this same card.
  const QRgb before = card->grab().toImage().pixel(100, 5);

  StudioTabs* tabs = screen->appearanceTabs();
  // Index 2 is the dark tab. A real click at its centre goes the whole way from the mouse event to
  // the stored choice, which setting the selection would not.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center().toPoint());
  EXPECT_TRUE(Appearance::shared().isDark());
  EXPECT_NE(card->grab().toImage().pixel(100, 5), before) << "the open screen repaints dark";
  EXPECT_EQ(harness.defaults().string(appearanceKey), "dark");

  screen.reset();
  // Opens the file again with new defaults, so the value has to be on disk and not only in the
  // memory of the harness.
  EXPECT_EQ(UserDefaults(harness.defaults().filePath()).string(appearanceKey), "dark") << "kept for the next start";
  SettingsScreen again(harness.model());
  EXPECT_EQ(again.appearanceTabs()->selection().toString(), QStringLiteral("dark"));
  Appearance::shared().setMode(AppearanceMode::light);
}

// With the four-key shortcut in the smallest window the keys go under the
// row's label rather than squeeze it into a column of words; wide, they sit
// beside it.
TEST(SettingsScreenTests, AWideShortcutGoesUnderItsLabelInANarrowWindow) {
  ModelHarness harness(pack());
  SettingsScreen screen(harness.model());
  // The menu belongs to the caller, hence the unique_ptr. It is never shown; triggering an action
  // makes the choice.
  std::unique_ptr<QMenu> menu(screen.shortcutButton()->makeMenu());
  menu->actions()[1]->trigger();
  flush();
  // The widths below only mean something with the widest choice on the button, so the test stops
  // if another one is shown.
  ASSERT_EQ(screen.shortcutButton()->faceKeys(), (QStringList{"Ctrl", "Alt", "Super", "A"}));
  struct Case {
    int width;
    bool stacked;
  };
  for (const Case c : {Case{680, true}, Case{1240, false}}) {
    SCOPED_TRACE(c.width);
    screen.resize(c.width, 720);
    screen.show();
    // A resize is laid out through posted events; measured before they are delivered, the row
    // could still have its old shape.
    QCoreApplication::processEvents();
    SettingRow& row = *screen.shortcutRow();
    EXPECT_EQ(row.stacked(), c.stacked);
    const StudioText& label = *row.labelText();
    // At the largest width a widget can have nothing wraps, so the right side is twice the height
    // of a single line.
    EXPECT_LE(label.heightForWidth(label.width()), 2 * label.heightForWidth(QWIDGETSIZE_MAX))
        << "the label keeps to two lines at most";
    EXPECT_TRUE(row.rect().contains(screen.shortcutButton()->geometry()));
  }
}

// The keys under the label follow it closely, whether the four-key shortcut
// was chosen before the screen showed or while it shows (as the settings
// window has it).
TEST(SettingsScreenTests, AShortcutUnderItsLabelFollowsItClosely) {
  for (const bool chosenWhileShown : {false, true}) {
    SCOPED_TRACE(chosenWhileShown ? "chosen while shown" : "chosen before");
    ModelHarness harness(pack());
    SettingsScreen screen(harness.model());
    std::unique_ptr<QMenu> menu(screen.shortcutButton()->makeMenu());
    // Chosen here, the four keys are there when the row is first laid out. Chosen after show(),
    // the row has to change its arrangement while visible, and its height has to follow.
    if (!chosenWhileShown) menu->actions()[1]->trigger();
    screen.resize(680, 720);
    screen.show();
    QCoreApplication::processEvents();
    if (chosenWhileShown) menu->actions()[1]->trigger();
    flush();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    SettingRow& row = *screen.shortcutRow();
    ASSERT_TRUE(row.stacked());
    // Both rectangles are mapped into the row's coordinates, so they compare correctly even when
    // the widgets have different parents.
    const QRect label(row.labelText()->mapTo(&row, QPoint(0, 0)), row.labelText()->size());
    const QRect keys(screen.shortcutButton()->mapTo(&row, QPoint(0, 0)), screen.shortcutButton()->size());
    // QRect::bottom() is the last row of pixels inside, hence the extra 1. A label covering 0 to
    // 19 with keys starting at 28 has a gap of 28 - 19 - 1 = 8, which just passes.
    EXPECT_LE(keys.top() - label.bottom() - 1, 8) << "under the label, as far as the row's spacing";
    EXPECT_LE(row.height() - keys.bottom() - 1, 12) << "the row ends under the keys";
  }
}

TEST(SettingsScreenTests, ShortcutMenuStoresRegistersAndShowsTheChoice) {
  ModelHarness harness(pack());
  RecordingHotKey& shortcut = harness.hotKey();
  SettingsScreen screen(harness.model());
  EXPECT_TRUE(screen.shortcutButton()->showsOff());
  std::unique_ptr<QMenu> menu(screen.shortcutButton()->makeMenu());
  QStringList titles;
  for (QAction* action : menu->actions()) titles << action->text();
  // The order matters beyond this test: the shortcut tests above pick the four-key entry by its
  // index 1.
  EXPECT_EQ(titles, (QStringList{"Off", "Ctrl+Alt+Super+A", "Alt+Super+A", "Ctrl+Alt+Space"}));

  menu->actions()[3]->trigger();
  flush();
  EXPECT_EQ(screen.shortcutButton()->faceKeys(), (QStringList{"Ctrl", "Alt", "Space"}));
  // Comparing the whole list also shows that building the screen registered nothing before the
  // choice.
  EXPECT_EQ(shortcut.registered, std::vector<HotKeyChoice>{HotKeyChoice::controlOptionSpace});
  EXPECT_EQ(harness.defaults().string(hotKeyDefaultsKey), "controlOptionSpace");
  EXPECT_EQ(screen.shortcutButton()->accessibleName(), QStringLiteral("Keyboard shortcut, Ctrl+Alt+Space"));

  menu->actions()[0]->trigger();
  flush();
  EXPECT_TRUE(screen.shortcutButton()->showsOff());
  // Off is handed to the hot key like any other choice, so a shortcut registered before is
  // replaced and not left active.
  EXPECT_EQ(shortcut.registered.back(), HotKeyChoice::off);
  EXPECT_TRUE(screen.shortcutButton()->isEnabled());
  EXPECT_EQ(screen.shortcutRow()->detail(), QString());

  // Now the app can't take the shortcut itself: the button is disabled and the row names the
  // command to bind instead. No flush comes between, so the screen has to follow at once.
  shortcut.setGrabs(false);
  EXPECT_FALSE(screen.shortcutButton()->isEnabled());
  EXPECT_EQ(screen.shortcutRow()->detail(),
            QStringLiteral("Use your desktop's keyboard settings to run: lanternwick open"));
}

TEST(SettingsScreenTests, UpdatesCardShowsThePackAndOnlyAWebPrivacyAddress) {
  ModelHarness harness(
      ModelHarness::Options{.pack = pack(), .buildKeys = {{"LWPrivacyURL", "https://lanternwick.example/privacy"}}});
  SettingsScreen screen(harness.model());
  auto rows = screen.rows("Updates");
  // The third row exists only because the build names an https address; without one that is
  // accepted, two rows remain, as checked at the end.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->detail(), QStringLiteral("0.1.0 (1)"));
  EXPECT_EQ(button(rows[0], QStringLiteral("Check for updates")), nullptr) << "packages update the app";
  EXPECT_EQ(rows[1]->detail(), QStringLiteral("1.1.0 \u00b7 42 rules"));
  SettingsCard* updates = screen.card(QStringLiteral("Updates"));
  EXPECT_FALSE(updates->showsFooter());
  // The status arrives after the screen was made, so the footer has to appear through the model's
  // change and not only on construction.
  harness.model().config().setRulePackStatus("Up to date (1.1.0)");
  EXPECT_TRUE(updates->showsFooter());
  EXPECT_EQ(updates->footer(), QStringLiteral("Up to date (1.1.0)"));

  button(rows[2], QStringLiteral("Privacy policy"))->click();
  EXPECT_EQ(harness.desktop().opened, std::vector<std::string>{"https://lanternwick.example/privacy"});

  // An address that is set but has another scheme than the web's is treated as none: the row is
  // left out altogether, so there is no button that could open it.
  ModelHarness script(ModelHarness::Options{.pack = pack(), .buildKeys = {{"LWPrivacyURL", "javascript:x"}}});
  SettingsScreen without(script.model());
  EXPECT_EQ(without.rows("Updates").size(), 2u);
  EXPECT_EQ(without.findChild<SettingRow*>("privacy"), nullptr);
}

// The privacy banner says what reaches the network: the app never checks
// for its own updates (packages update it).
TEST(SettingsScreenTests, ThePrivacyBannerSaysWhatTheAppReallySends) {
  ModelHarness harness(pack());
  SettingsScreen screen(harness.model());
  const auto banners = screen.findChildren<StudioBanner*>();
  ASSERT_EQ(banners.size(), 1);
  // Compared word for word, so a change to what the app sends, or to how the banner puts it, has
  // to be made here as well.
  EXPECT_EQ(banners.front()->message()->text(),
            QStringLiteral("No telemetry. Config contents and session transcripts never leave this computer. In the "
                           "background, Lanternwick sends nothing, unless this build names a rule pack update "
                           "address: then it asks that address for new rule packs. Two things reach the network only "
                           "when you click them: checking pull requests (through GitHub's gh command) and checking "
                           "remote MCP servers."));
}

}  // namespace
}  // namespace lanternwick
