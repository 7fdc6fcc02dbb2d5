// The History screen and its rows on the offscreen platform, over the
// model's real history in the harness's temporary folder.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "Lanternwick/Screens/Config/DiffView.hpp"
#include "Lanternwick/Screens/Config/HistoryRow.hpp"
#include "Lanternwick/Screens/Config/HistoryView.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace lanternwick {
namespace {

// Saves real versions of files in the temporary home and checks the rows, diffs and restores that
// the History screen makes of them. A test writes and saves a file, passes the version list to the
// config area with list or reloadHistory, and then reads the view's rows by version id. Diffs
// arrive later, so loadDiffs comes before any look at them. A restore goes the other way, from the
// row's button through its dialog to the file on disk, and is finished with harness.settle.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Every line ends in a newline, the last one too: numbered(2) gives "line1\nline2\n". Counting
// starts at 1, so the number in the text is the line number.
std::string numbered(int count, const std::string& stem = "line") {
  std::string text;
  for (int index = 1; index <= count; ++index) text += stem + std::to_string(index) + "\n";
  return text;
}

// Changes the first match only, and from must occur in the text, since replace throws
// std::out_of_range when find returns npos. Callers include the newline so that "line5\n" does not
// stand for the start of "line50".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class HistoryViewTests : public ::testing::Test {
 protected:
  HistoryViewTests() { Studio::registerFonts(); }

  // Only builds the path. The folder must exist before save writes there, because an ofstream
  // creates the file but no folders.
  std::string file(const std::string& name = ".claude/settings.json") { return harness.home() + "/" + name; }

  // Writes the text to the file and saves it as a version.
  ConfigHistory::Version save(const std::string& path, const std::string& text, const std::string& reason = "Changed") {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the history is asked to save the path.
    std::ofstream(path, std::ios::trunc) << text;
    auto version = harness.model().config().configHistory().save(path, reason, {});
    EXPECT_TRUE(version.has_value());
    return *version;
  }

  // Passes the saved versions on at once, with no background work to wait for, unlike
  // reloadHistory, after which the tests settle.
  void list() { harness.model().config().setHistoryVersions(harness.model().config().configHistory().versions()); }

  // What the view takes from outside the config area, the harness's.
  HistoryView::Inputs outside() { return historyInputs(harness.model()); }

  // Lets the area's diffs finish and their results arrive.
  void loadDiffs() {
    // Settling finishes the background work. The passes after it deliver events it posted, and
    // those that handling them posts in turn.
    harness.settle();
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  }

  // The two tool folders are made while the home is prepared, so tests can write settings there
  // directly.
  ModelHarness harness{ModelHarness::Options{.prepareHome = [](const std::string& home) {
    std::filesystem::create_directories(home + "/.claude");
    std::filesystem::create_directories(home + "/.codex");
  }}};
};

TEST_F(HistoryViewTests, RowsShowTheDiffAgainstTheVersionBefore) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: the first copy
    std::string after;
    bool dropSavedCopy = false;
    int rows = 0;  // drawn rows; 0: none drawn
    int gaps = 0;
    std::string footer;
    QString counts;
    QString empty;  // what an open row says without a diff
  };
  const std::string forty = numbered(40);
  const std::string sixty = numbered(60);
  // One change draws three lines before it, the removed line, the added line and three after it,
  // which is 8 rows. Two far changes draw 8 + 8 and one gap row between them, 17 in all. Lines
  // left out before the first or after the last change get no gap row. In the longest case 199
  // removed and 201 added lines and one more entry make 401: 400 are drawn and the footer counts
  // the one left.
  const std::vector<Case> cases = {
      {"first copy", std::nullopt, forty, false, 0, 0, "", "", "The first copy Lanternwick saved of this file."},
      {"identical text", forty, forty, false, 0, 0, "", "", "No changes from the version before."},
      {"one change", forty, replaced(forty, "line20\n", "changed\n"), false, 8, 0, "", QString::fromUtf8("+1 \u22121"),
       ""},
      {"two far changes", sixty, replaced(replaced(sixty, "line5\n", "a\n"), "line50\n", "b\n"), false, 17, 1, "",
       QString::fromUtf8("+2 \u22122"), ""},
      {"401 entries", numbered(199, "old"), numbered(201, "new"), false, 400, 0, "1 more line not shown.",
       QString::fromUtf8("+201 \u2212199"), ""},
      {"missing saved text", forty, replaced(forty, "line1\n", "x\n"), true, 0, 0, "", "",
       "No changes from the version before."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case has its own file, so its versions are compared with each other and not with those
    // of the case before.
    const std::string path = file(std::string(".claude/") + test.name + ".json");
    if (test.before) save(path, *test.before);
    const ConfigHistory::Version newest = save(path, test.after);
    // The version stays in the list while its text is gone. This happens before the view is built,
    // so its diff has nothing to read, and the row falls back to the text for no changes.
    if (test.dropSavedCopy)
      QFile::remove(
          QString::fromStdString(harness.model().config().configHistory().directory() + "/" + newest.id + ".txt"));
    list();
    HistoryView view(harness.model().config(), outside());
    // Keeps first saved copies in the list, so the row looked up below cannot be hidden by that
    // filter.
    view.setShowFirstSaved(true);
    loadDiffs();
    HistoryRow* row = view.row(newest.id);
    ASSERT_NE(row, nullptr);
    // Read before the row is opened: a closed row already shows its counts.
    EXPECT_EQ(row->countsText(), test.counts);
    view.setExpanded(newest.id, true);
    EXPECT_EQ(row->emptyText(), test.empty);
    DiffView* diff = row->diffView();
    // Checks both ways: a row with nothing to draw must have no diff view at all, not an empty
    // one.
    ASSERT_EQ(diff != nullptr, test.rows > 0);
    if (!diff) continue;
    EXPECT_EQ(static_cast<int>(diff->look().rows.size()), test.rows);
    EXPECT_EQ(std::ranges::count_if(diff->look().rows, [](const auto& shown) { return shown.gap; }), test.gaps);
    EXPECT_EQ(diff->look().footer.value_or(""), test.footer);
  }
}

// The "Include first saved copies" switch is drawn from the tokens: in dark,
// ticked, its box is a solid block of the dark ink (a stock check box drew a
// thin mark in the palette's colours, next to invisible on the dark ground).
TEST_F(HistoryViewTests, FirstSavedSwitchShowsItsBoxInDark) {
  HistoryView view(harness.model().config(), outside());
  QAbstractButton* box = view.firstSavedSwitch();
  ASSERT_NE(box, nullptr);
  // The box has not been laid out in a shown window, so it gets its own preferred size before it
  // is grabbed.
  box->resize(box->sizeHint());
  Appearance::shared().setMode(AppearanceMode::dark);
  box->setChecked(true);
  const QImage picture = box->grab().toImage();
  // Put back before the first check on the picture, so no failure there can leave the shared mode
  // dark for later tests.
  Appearance::shared().setMode(AppearanceMode::automatic);
  const QColor ink = Studio::resolve(Studio::ink, true);
  int inked = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      // Each matching pixel adds one. A difference of up to 2 in each colour channel still counts
      // as ink.
      inked += std::abs(pixel.red() - ink.red()) <= 2 && std::abs(pixel.green() - ink.green()) <= 2 &&
               std::abs(pixel.blue() - ink.blue()) <= 2;
    }
  }
  // The limit tells a filled box from an outline: a solid block of 13 by 13 pixels has 169, a
  // one-pixel frame of that size only 48.
  EXPECT_GE(inked, 150) << "the ticked box is a block of ink";
  // The box was ticked from code and not by a click, and the filter has to follow that too.
  EXPECT_TRUE(view.filter().showFirstSaved) << "ticking it shows the first saved copies";
}

TEST_F(HistoryViewTests, AKeyInTheFileIsShownMasked) {
  const std::string path = file();
  // Starts from an empty object so that the key's line is an added one and has to appear in the
  // diff.
  save(path, "{\n}\n");
  const auto newest = save(path, "{\n  \"apiKey\": \"sk-live-1234567890abcdef\"\n}\n");
  list();
  HistoryView view(harness.model().config(), outside());
  view.setShowFirstSaved(true);
  loadDiffs();
  view.setExpanded(newest.id, true);
  DiffView* diff = view.row(newest.id)->diffView();
  ASSERT_NE(diff, nullptr);
  bool sawKeyLine = false;
  for (const auto& shown : diff->look().rows) {
    EXPECT_EQ(shown.text.find("1234567890abcdef"), std::string::npos) << shown.text;
    sawKeyLine = sawKeyLine || shown.text.find("apiKey") != std::string::npos;
  }
  // Without this the test would also pass if the diff left the whole line out. The name of the key
  // must stay readable while its value is masked.
  EXPECT_TRUE(sawKeyLine);
}

// Runs the same steps twice, and only the button pressed in the dialog differs, so any difference
// in the file or the list comes from that choice.
TEST_F(HistoryViewTests, RestoreAsksFirstAndOnlyAConfirmationRestores) {
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    const std::string path = file(confirm ? ".claude/a.json" : ".claude/b.json");
    const auto first = save(path, "one\n");
    save(path, "two\n");
    list();
    // The history is shared by both rounds. The cancelled one starts and ends with 2 versions, the
    // confirmed one starts with 4 and ends with 6.
    const std::size_t before = harness.model().config().historyVersions().size();
    HistoryView view(harness.model().config(), outside());
    view.setShowFirstSaved(true);
    HistoryRow* row = view.row(first.id);
    ASSERT_NE(row, nullptr);
    view.setExpanded(first.id, true);
    row->restoreButton()->click();
    // The click returns while the question is still open, so the dialog can be examined and
    // answered from here.
    StudioDialog* box = row->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box->title().startsWith("Restore ~/.claude/")) << box->title().toStdString();
    EXPECT_EQ(box->message(), "The file as it is now is saved first, so you can switch back.");
    // Pressing Enter does the same as Escape and cancels, so a restore needs a deliberate choice.
    EXPECT_EQ(box->defaultButton(), box->escapeButton());
    QAbstractButton* restore = nullptr;
    for (QAbstractButton* button : box->buttons())
      if (button->text() == "Restore") restore = button;
    ASSERT_NE(restore, nullptr);
    (confirm ? restore : box->escapeButton())->click();
    harness.settle();
    EXPECT_EQ(row->confirmation(), nullptr);
    // Reads the file itself, since a correct list alone would not show that its text was restored
    // or left alone.
    EXPECT_EQ(*ConfigHistory::readText(path), confirm ? "one\n" : "two\n");
    // A restore records the file as it was and the restored text.
    EXPECT_EQ(harness.model().config().historyVersions().size(), before + (confirm ? 2 : 0));
  }
}

// The row's time and the restore question write a time of day the same
// way, in the app's locale (English in place of the C locale), whatever
// ICU's own default is.
TEST_F(HistoryViewTests, TheRowAndTheRestoreQuestionWriteTheTimeAlike) {
  using namespace std::chrono;
  const std::string path = file(".claude/a.json");
  const auto first = save(path, "one\n");
  save(path, "two\n");
  std::vector<ConfigHistory::Version> versions = harness.model().config().configHistory().versions();
  ASSERT_EQ(versions.size(), 2u);
  // The list has the newest version first, so index 1 is the version called first, and it gets
  // 8:56. The dates are changed only in this copy and handed to the model, not in the saved
  // history.
  versions[0].date = sys_days{June / 9 / 2025} + 9h + 5min;
  versions[1].date = sys_days{June / 9 / 2025} + 8h + 56min;
  harness.model().config().setHistoryVersions(versions);
  struct Case {
    const char* name;
    QLocale locale;
    const char* time;
    const char* questionEnd;
  };
  const Case cases[] = {
      {"the C locale", QLocale::c(), "8:56 AM", " to how it was Jun 9, 2025 at 8:56 AM?"},
      {"a locale of 24-hour times", QLocale(QLocale::German, QLocale::Germany), "08:56",
       " to how it was 9. Juni 2025 um 08:56?"},
  };
  const QLocale previous;
  // A shared_ptr runs its deleter even when it holds null, so the old default locale comes back
  // when the test ends, also when an ASSERT leaves it early.
  const std::shared_ptr<void> restore(nullptr, [previous](void*) { QLocale::setDefault(previous); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the view is built, so the row and the question are both made under the case's
    // locale.
    QLocale::setDefault(c.locale);
    HistoryView view(harness.model().config(), outside());
    view.setShowFirstSaved(true);
    HistoryRow* row = view.row(first.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->timeText().toStdString(), c.time);
    view.setExpanded(first.id, true);
    row->restoreButton()->click();
    StudioDialog* box = row->confirmation();
    ASSERT_NE(box, nullptr);
    // Only the end is compared, because the title starts with the file's path.
    EXPECT_TRUE(box->title().endsWith(c.questionEnd)) << box->title().toStdString();
    box->escapeButton()->click();
  }
}

// A file deleted on disk holds no version: no row of it is "Current", and
// its newest version restores the bytes.
TEST_F(HistoryViewTests, ADeletedFilesNewestVersionIsNotCurrentAndRestoresIt) {
  const std::string path = file();
  save(path, "one\n");
  const auto newest = save(path, "two\n");
  AppModel& model = harness.model();
  // Which version is current depends on the file on disk, so this test reloads the history and
  // waits for it instead of using list.
  model.config().reloadHistory();
  harness.settle();
  HistoryView view(model.config(), outside());
  view.setShowFirstSaved(true);
  HistoryRow* row = view.row(newest.id);
  ASSERT_NE(row, nullptr);
  // While the file holds this version there is nothing to restore, so the button is off.
  EXPECT_FALSE(row->restoreButton()->isEnabled());
  EXPECT_TRUE(row->header()->accessibleName().endsWith(", Current"));

  std::filesystem::remove(path);
  model.config().reloadHistory();
  harness.settle();
  // The row pointer from before the reload is used again: the version is still listed, so the same
  // row has to change its state in place.
  EXPECT_TRUE(row->restoreButton()->isEnabled());
  EXPECT_TRUE(row->restoreButton()->toolTip().isEmpty());
  EXPECT_FALSE(row->header()->accessibleName().contains("Current"));
  view.setExpanded(newest.id, true);
  row->restoreButton()->click();
  ASSERT_NE(row->confirmation(), nullptr);
  for (QAbstractButton* button : row->confirmation()->buttons())
    if (button->text() == "Restore") button->click();
  harness.settle();
  // The restore has to create the file anew, as there is no present text to replace.
  EXPECT_EQ(ConfigHistory::readText(path), "two\n");
  EXPECT_FALSE(view.row(newest.id)->restoreButton()->isEnabled()) << "the file holds it again";
}

// However narrow the row, its reason shows whole and the path gives way,
// cut in the middle so its file name stays; the header is named for a
// screen reader.
TEST_F(HistoryViewTests, TheReasonShowsOnEveryRowAndThePathIsCutInTheMiddle) {
  // These folders are not part of the prepared home and must exist before save can write the file.
  std::filesystem::create_directories(harness.home() + "/code/a-project-with-a-rather-long-name/.claude/agents");
  const std::string path = file("code/a-project-with-a-rather-long-name/.claude/agents/release-notes-writer.md");
  save(path, "one\n");
  const std::string reason = "Restored the version from Jun 9, 2025 at 09:00";
  const auto newest = save(path, "two\n", reason);
  list();
  for (const int width : {1240, 700}) {
    SCOPED_TRACE(width);
    HistoryView view(harness.model().config(), outside());
    view.resize(width, 700);
    view.show();
    QCoreApplication::processEvents();
    HistoryRow* row = view.row(newest.id);
    ASSERT_NE(row, nullptr);
    QStringList chips;
    // A chip can exist and be hidden. Visibility is asked relative to the row, so the state of the
    // windows around it does not matter.
    for (Chip* chip : row->findChildren<Chip*>())
      if (chip->isVisibleTo(row)) chips << chip->text();
    EXPECT_TRUE(chips.contains(QString::fromStdString(reason))) << chips.join(" | ").toStdString();
    EXPECT_TRUE(chips.contains("Current"));
    const QString shown = row->pathShown();
    EXPECT_TRUE(shown.startsWith("~/co")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".md")) << shown.toStdString();
    // Only the narrow width is certain to need the cut. At 1240 the test leaves open whether the
    // path fits whole.
    if (width == 700) {
      EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    }
    // The spoken name keeps the full path at both widths, even where the drawn one is cut.
    EXPECT_EQ(
        row->header()->accessibleName(),
        QString::fromStdString("~/code/a-project-with-a-rather-long-name/.claude/agents/release-notes-writer.md, " +
                               reason + ", Current"));
    // The header must stay inside the row, so the long reason may not push it past the right edge.
    EXPECT_LE(row->header()->geometry().right(), row->width());
  }
}

// Four versions of three files: two of the Claude settings and one each of the Codex settings and
// the loose note. The counts below all follow from these.
TEST_F(HistoryViewTests, FiltersLastRowAndOpenRowsAcrossNewLists) {
  save(file(".codex/config.toml"), "a\n", "First saved");
  save(file(), "a\n", "First saved");
  const auto claude = save(file(), "b\n");
  const auto loose = save(file("notes.md"), "x\n", "First saved");
  list();
  HistoryView view(harness.model().config(), outside());
  EXPECT_FALSE(view.showsEmptyState());
  // Counts files over the whole history, so it says 3 although the filter leaves a single row.
  EXPECT_EQ(view.filesWatchedText(), "3");
  // First copies hidden: the newest claude version alone.
  ASSERT_EQ(view.rows().size(), 1u);
  EXPECT_TRUE(view.rows()[0]->isLast());
  view.setShowFirstSaved(true);
  ASSERT_EQ(view.rows().size(), 4u);
  // Being last depends on the rows now shown, so the mark has to move when the filter brings more
  // rows in.
  for (std::size_t index = 0; index < 4; ++index) EXPECT_EQ(view.rows()[index]->isLast(), index == 3);
  EXPECT_EQ(view.pills().size(), 3u) << "All, Claude Code and Codex; the loose file has no pill";
  view.setTool("claude-code");
  EXPECT_EQ(view.rows().size(), 2u);
  // A version hidden by the filter has no row, so looking it up gives null.
  EXPECT_EQ(view.row(loose.id), nullptr);
  // Cleared so that the searches below are tested without the tool filter.
  view.setTool(std::nullopt);
  view.setSearch("~");
  EXPECT_TRUE(view.showsEmptyState()) << "the search reads the full path, not the abbreviated one";
  view.setSearch(harness.home() + "/.claude");
  EXPECT_EQ(view.rows().size(), 2u);
  view.setSearch("");

  view.setExpanded(claude.id, true);
  save(file(), "c\n");
  list();
  // The opened version is no longer the newest of its file, but it is open by its id, so a new
  // list must not close it.
  ASSERT_NE(view.row(claude.id), nullptr);
  EXPECT_TRUE(view.row(claude.id)->expanded());
  EXPECT_TRUE(view.expandedIDs().contains(claude.id));
}

TEST_F(HistoryViewTests, ANewListKeepsTheRowOfEveryVersionStillListed) {
  // Both saves carry the reason "Changed" and not "First saved", so both rows show with the first
  // copies still hidden: that filter goes by the reason.
  const auto first = save(file(), "a\n");
  const auto second = save(file(), "b\n");
  list();
  HistoryView view(harness.model().config(), outside());
  const std::vector<HistoryRow*> shown = view.rows();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[1]->isLast());

  list();
  // Compares the pointers, so rows rebuilt with the same content would fail.
  EXPECT_EQ(view.rows(), shown) << "an equal list";
  const auto third = save(file(".codex/config.toml"), "x\n");
  list();
  ASSERT_EQ(view.rows().size(), 3u);
  // The new version goes on top and the two old rows move from places 0 and 1 to 1 and 2 without
  // being rebuilt.
  EXPECT_EQ(view.rows()[0]->version().id, third.id);
  EXPECT_EQ(view.row(second.id), shown[0]);
  EXPECT_EQ(view.row(first.id), shown[1]);
  EXPECT_TRUE(view.row(first.id)->isLast());
}

TEST_F(HistoryViewTests, ClosingTheTabDropsTheDiffsStillWaiting) {
  auto gate = std::make_shared<Gate>();
  gate->close();
  // The gate and the counter are shared with the loader, which can still be running after the view
  // is gone.
  auto applied = std::make_shared<std::atomic<int>>(0);
  const std::string path = file();
  for (int index = 0; index < 200; ++index) save(path, std::to_string(index) + "\n");
  list();
  {
    // Replaced before the view is built, so each diff the view asks for stops at the closed gate.
    // The counter goes up only once a load has passed it.
    harness.model().config().setDiffLoader(
        [gate, applied](const ConfigHistory& history, const ConfigHistory::Version& version) {
          gate->wait();
          applied->fetch_add(1);
          return loadHistoryDiff(history, version);
        });
    HistoryView view(harness.model().config(), outside());
    view.setShowFirstSaved(true);
    ASSERT_EQ(view.rows().size(), 200u);
    // Waits until two loads are really running, so that the view is destroyed with those two in
    // progress and the rest of its 200 still queued.
    ASSERT_TRUE(gate->waitForWaiting(2));
  }
  // The view is already gone when the gate opens. The two running loads can finish, but a queue
  // that was not dropped would now go on and push the count past 2.
  gate->open();
  harness.settle();
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  EXPECT_LE(applied->load(), 2) << "the queued diffs were dropped with the tab";
}

#ifdef LW_DEMO
TEST_F(HistoryViewTests, TheConfigPageShowsTheHistoryTabAndOpensARowForTheKit) {
  save(file(), "a\n");
  const auto newest = save(file(), "b\n");
  list();
  ConfigView page(harness.model().config(), configInputs(harness.model()));
  // Even a valid id is refused while the page shows no history, and the result says so instead of
  // opening the tab.
  EXPECT_EQ(page.applyDemoKey("expand", newest.id).kind, DemoKeyOutcome::Kind::badValue) << "no history shown yet";
  // A name that is not a tab of this page gives false, so the caller can tell that nothing was
  // shown.
  EXPECT_FALSE(page.showDemoTab("settings"));
  ASSERT_TRUE(page.showDemoTab("history"));
  ASSERT_NE(page.history(), nullptr);
  // With the history open, an id that matches no version is still reported as a bad value.
  EXPECT_EQ(page.applyDemoKey("expand", "NOT-AN-ID").kind, DemoKeyOutcome::Kind::badValue);
  EXPECT_EQ(page.applyDemoKey("expand", newest.id).kind, DemoKeyOutcome::Kind::applied);
  EXPECT_TRUE(page.history()->row(newest.id)->expanded());
}
#endif

}  // namespace
}  // namespace lanternwick
