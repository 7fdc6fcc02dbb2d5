// The session tile, the helpers card and the live sessions list on the
// offscreen platform, over the model harness on its pinned clock (Monday
// 2025-06-09, 15:41 UTC); actions reach only the recording desktop.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Screens/Sessions/BackgroundHelpersCard.hpp"
#include "Lanternwick/Screens/Sessions/LiveSessionsList.hpp"
#include "Lanternwick/Screens/Sessions/SessionTile.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "Lanternwick/Testing/KeyboardWalk.hpp"

#include <QAccessible>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocale>
#include <QMenu>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace lanternwick {
namespace {

// Builds made-up live sessions, hands them to the widgets and checks the texts, opacities, widget
// identities and paint events that come out. Single tiles and helpers cards are given their
// sessions directly; the list gets its own through scan, which swaps the harness's source,
// refreshes the model and waits. Painting is measured in two ways: an event filter counts paint
// events, and a fake paint device counts the drawing calls of one render. Reduce motion, colour
// mode and default locale are process-wide, so the fixture sets a known start for the tests that
// change or rely on them.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

using Activity = LiveSession::Activity;
using namespace std::chrono_literals;

// Ages in the expected texts are counted from this instant, so it has to agree with the harness's
// clock: a start at now - 2h reads "2h" only while both say 15:41.
const Date now = std::chrono::sys_days{std::chrono::June / 9 / 2025} + 15h + 41min;

// Starts two hours before now, which is where the "2h" and "up 2h" texts come from. CPU, memory
// and last activity keep their defaults, so a test sets just the ones it is about.
LiveSession session(std::int32_t pid, Activity activity, std::string cwd = "/home/u/shop",
                    std::string tool = "claude-code", std::string toolName = "Claude Code") {
  LiveSession made;
  made.process.pid = pid;
  made.process.startTime = now - 2h;
  made.process.cwd = std::move(cwd);
  made.toolID = std::move(tool);
  made.toolName = std::move(toolName);
  made.activity = activity;
  return made;
}

// The flag, not the "/" folder or the idle state, is what this adds to a plain session. In a scan
// of two sessions and one helper the list makes two tiles, and the helper becomes a row of the
// helpers card.
LiveSession helper(std::int32_t pid, std::string tool = "claude-code", std::string toolName = "Claude Code") {
  LiveSession made = session(pid, Activity::idle, "/", std::move(tool), std::move(toolName));
  made.isBackgroundHelper = true;
  return made;
}

// Replaces the source the model reads and runs one refresh to its end. The lambda holds its own
// copy of the vector, so changing a session afterwards has no effect until it is scanned again. A
// failed ASSERT here leaves this function alone: the failure is recorded and the calling test goes
// on.
void scan(ModelHarness& harness, std::vector<LiveSession> scanned) {
  harness.services().settings.liveSessions = [scanned] {
    return scanned;
  };
  harness.model().refreshLiveSessions();
  ASSERT_TRUE(harness.settle());
}

// Records what a widget paints onto it: how many paths were filled or
// stroked and how many images were drawn.
class PaintRecorder final : public QPaintDevice {
 public:
  explicit PaintRecorder(QSize size) : size_(size) {}
  int paths() const { return engine_.paths; }
  int images() const { return engine_.images; }
  // QPaintDevice declares this const yet hands out a pointer the painter writes through, hence the
  // mutable engine. The counts add up over the recorder's life, so a new measurement needs a new
  // recorder.
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  // Describes a plain 32-bit surface of the given size at 96 dpi and ratio 1, so one logical pixel
  // is one device pixel and a widget rendered here is not scaled.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      // Qt asks for this ratio as a fixed-point integer, so ratio 1 is the scale factor itself and
      // not the number 1.
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return QPaintDevice::metric(metric);
    }
  }

 private:
  // Draws nothing and counts the calls. Claiming all features keeps QPainter from emulating some
  // of them in ways that would change which calls arrive, and begin has to return true or the
  // painter would not become active.
  struct Engine final : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPath(const QPainterPath&) override { ++paths; }
    // Counted together with paths, because the base engine passes rectangles and ellipses on as
    // either a path or a polygon.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++paths; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++images; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { ++images; }
    int paths = 0;
    int images = 0;
  };
  QSize size_;
  mutable Engine engine_;
};

// Counts the paint events the widgets it watches get, whoever sends them
// (the window's repaint or a widget drawn into a picture).
class PaintCounter final : public QObject {
 public:
  // Qt drops an event filter when the filter object is destroyed, so counting lasts exactly as
  // long as this object does. The watched widgets are not owned.
  explicit PaintCounter(const std::vector<QWidget*>& watched) {
    for (QWidget* each : watched) each->installEventFilter(this);
  }
  // Keyed by the widget's address. Reading a widget that has not been painted adds an entry of 0,
  // so a missing key and no paints mean the same to the tests.
  std::map<const QObject*, int> paints;

 protected:
  // Returns false so that the event still reaches the widget: counting must not stop the painting
  // it measures.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return false;
  }
};

class LiveSessionsListTests : public ::testing::Test {
 protected:
  // Pins the number format to US English so that the expected texts do not depend on the machine's
  // locale, and starts with motion off, so a test that needs animation has to turn it on before it
  // makes its tile.
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Appearance::shared().setReduceMotion(true);
  }
  // Runs even when an ASSERT ends a test early, so motion switched on in one test does not reach
  // the next.
  void TearDown() override { Appearance::shared().setReduceMotion(true); }
};

// Covers a tile with a last activity and a folder, then one with neither. The waiting text and the
// last-activity text both come from now - 3min, as "3m"; the started text comes from the builder's
// two hours.
TEST_F(LiveSessionsListTests, TileShowsWhatItKnows) {
  ModelHarness harness(RulePack{});
  LiveSession waiting = session(4242, Activity::waiting);
  waiting.lastActivity = now - 3min;
  SessionTile tile(sessionsInputs(harness.model()), waiting);
  tile.resize(460, tile.sizeHint().height());
  tile.show();
  EXPECT_EQ(tile.waitingText()->text(), "Waiting on you for 3m");
  EXPECT_EQ(tile.look().lastActivity, "3m ago");
  EXPECT_EQ(tile.look().started, "2h");
  EXPECT_EQ(tile.pathText()->text(), QString::fromStdString("/home/u/shop"))
      << "outside the harness's home the path stays whole";
  EXPECT_TRUE(tile.showFolderButton()->isVisible());

  LiveSession noFolder = session(7, Activity::idle);
  noFolder.process.cwd.reset();
  SessionTile bare(sessionsInputs(harness.model()), noFolder);
  bare.show();
  EXPECT_EQ(bare.look().folderName, "Unknown folder");
  EXPECT_FALSE(bare.pathText()->isVisible());
  EXPECT_FALSE(bare.showFolderButton()->isVisible());
  EXPECT_FALSE(bare.waitingText()->isVisible());
  // The menu is handed over without another owner here, so the test deletes it.
  std::unique_ptr<QMenu> menu(bare.makeMenu());
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Copy Process ID");

  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&tile);
  ASSERT_NE(element, nullptr);
  // Below the tile a screen reader meets just the button. The labels' texts are gathered into the
  // tile's own accessible name, which is why the waiting text is looked for there.
  EXPECT_EQ(accessibleNamesBelow(tile), QStringList{"Show the folder of shop"})
      << "one element, with its button for Tab";
  EXPECT_TRUE(element->text(QAccessible::Name).contains("Waiting on you for 3m"));
}

TEST_F(LiveSessionsListTests, TileActionsReachTheDesktop) {
  ModelHarness harness(RulePack{});
  // Built under the harness's home so that the label shortens it to "~/work/shop" while the copy
  // and reveal actions must still pass on the full path.
  const std::string deep = harness.home() + "/work/shop";
  SessionTile tile(sessionsInputs(harness.model()), session(4242, Activity::working, deep));
  tile.show();
  EXPECT_EQ(tile.pathText()->text(), "~/work/shop");
  std::unique_ptr<QMenu> menu(tile.makeMenu());
  ASSERT_EQ(menu->actions().size(), 2);
  // The order of the two triggers matters to the check below: the desktop records copies in
  // sequence, first the process ID 4242 as text, then the folder.
  menu->actions()[0]->trigger();
  menu->actions()[1]->trigger();
  EXPECT_EQ(harness.desktop().copied, (std::vector<std::string>{"4242", deep})) << "the full path, not the ~ form";
  QTest::mouseClick(tile.showFolderButton(), Qt::LeftButton);
  EXPECT_EQ(harness.desktop().revealed, std::vector<std::string>{deep});
}

TEST_F(LiveSessionsListTests, WaitingBorder) {
  ModelHarness harness(RulePack{});
  {
    SessionTile reduced(sessionsInputs(harness.model()), session(1, Activity::waiting));
    reduced.show();
    EXPECT_EQ(reduced.borderOpacity(), 0.4);
    EXPECT_EQ(reduced.glowOpacity(), 0.5);
    EXPECT_FALSE(reduced.breathing()) << "nothing moves with reduce motion";
  }
  Appearance::shared().setReduceMotion(false);
  SessionTile breathing(sessionsInputs(harness.model()), session(2, Activity::waiting));
  breathing.show();
  EXPECT_TRUE(breathing.breathing());
  breathing.hide();
  EXPECT_FALSE(breathing.breathing()) << "breathes only while shown";

  // Motion is already on here, so the missing breath further down is due to the change of state
  // while shown and not to reduce motion.
  SessionTile turning(sessionsInputs(harness.model()), session(3, Activity::working));
  turning.show();
  EXPECT_EQ(turning.borderOpacity(), 0);
  turning.setSession(session(3, Activity::waiting));
  EXPECT_FALSE(turning.breathing()) << "became waiting while shown: rests";
  EXPECT_DOUBLE_EQ(turning.borderOpacity(), 0.28);
  EXPECT_DOUBLE_EQ(turning.glowOpacity(), 0.5);
  EXPECT_TRUE(turning.waitingText()->isVisible());

  // Shown again before the change, because a child of a hidden tile is not visible in any case and
  // the check on the waiting text would then prove nothing.
  breathing.show();
  breathing.setSession(session(2, Activity::working));
  EXPECT_EQ(breathing.borderOpacity(), 0) << "stops waiting: the border goes at once";
  EXPECT_FALSE(breathing.waitingText()->isVisible());
  EXPECT_FALSE(breathing.breathing());
}

// Hairlines lie between rows, so one row has none and two rows have one.
TEST_F(LiveSessionsListTests, HelpersCardRows) {
  ModelHarness harness(RulePack{});
  BackgroundHelpersCard one(harness.model().context().clock, {helper(7)});
  EXPECT_EQ(one.rowCount(), 1);
  EXPECT_EQ(one.hairlineCount(), 0);
  EXPECT_EQ(one.detailTexts(), QStringList{"PID 7 · up 2h"});
  LiveSession withMemory = helper(8);
  // 412 * 1024 * 1024 is 432,013,312 bytes and must read "412 MB", which fixes the unit at 1024 *
  // 1024. The first helper has no memory figure, and its text simply ends after the uptime.
  withMemory.process.residentBytes = 412ull * 1024 * 1024;
  BackgroundHelpersCard two(harness.model().context().clock, {helper(7), withMemory});
  EXPECT_EQ(two.rowCount(), 2);
  EXPECT_EQ(two.hairlineCount(), 1);
  EXPECT_EQ(two.detailTexts(), (QStringList{"PID 7 · up 2h", "PID 8 · up 2h · 412 MB"}));
}

// The usage load hangs on the layout: a list still in its loading state asks for nothing, the
// change to the list layout starts one load, and a second list over the same model finds the
// summaries there.
TEST_F(LiveSessionsListTests, ListLoadsUsageOnlyWithoutSummaries) {
  ModelHarness harness(RulePack{});
  LiveSessionsList list(harness.model().sessions(), sessionsInputs(harness.model()));
  list.resize(1000, 800);
  list.show();
  EXPECT_EQ(list.layout(), LiveListLook::Layout::loading);
  EXPECT_EQ(harness.log().count("usage"), 0) << "not before the list layout";
  scan(harness, {session(1, Activity::working)});
  EXPECT_EQ(list.layout(), LiveListLook::Layout::list);
  // Waits once more after the scan, so that the load the list starts on changing layout has
  // finished before "usage done" is counted.
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("usage done"), 1);
  EXPECT_EQ(list.readouts()[2]->value(), "0");

  LiveSessionsList again(harness.model().sessions(), sessionsInputs(harness.model()));
  again.show();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.log().count("usage done"), 1) << "summaries loaded: no new load";
}

// Tiles are ordered by CPU here: 50 against 5 puts pid 1 first, then 1 against 80 puts pid 2
// first. Comparing the pointers shows that the widgets were moved and not made again with the same
// content.
TEST_F(LiveSessionsListTests, TilesSurviveARefreshInTheirNewOrder) {
  ModelHarness harness(RulePack{});
  LiveSession a = session(1, Activity::working, "/w/a");
  LiveSession b = session(2, Activity::working, "/w/b");
  a.cpuPercent = 50;
  b.cpuPercent = 5;
  scan(harness, {a, b, helper(9)});
  LiveSessionsList list(harness.model().sessions(), sessionsInputs(harness.model()));
  list.resize(1000, 800);
  list.show();
  const std::vector<SessionTile*> before = list.tiles();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0]->session().process.pid, 1);
  a.cpuPercent = 1;
  b.cpuPercent = 80;
  scan(harness, {a, b, helper(9)});
  const std::vector<SessionTile*> after = list.tiles();
  EXPECT_EQ(after, (std::vector<SessionTile*>{before[1], before[0]})) << "the same widgets, moved";
  EXPECT_EQ(after[0]->session().process.pid, 2);
  ASSERT_NE(list.helpersCard(), nullptr);
  EXPECT_EQ(list.helpersCard()->rowCount(), 1);
  EXPECT_TRUE(list.helpersCard()->isVisible());
  // Being visible is not enough, since a card that was not laid out could be visible with next to
  // no height.
  EXPECT_GT(list.helpersCard()->height(), 40);

  // Both sessions come from one tool, which gives two pills: the first clears the filter and the
  // second picks claude-code.
  ASSERT_EQ(list.pills().size(), 2u);
  list.pills()[1]->click();
  EXPECT_EQ(list.tool(), "claude-code");
  EXPECT_TRUE(list.pills()[1]->isOn());
  list.pills()[0]->click();
  EXPECT_EQ(list.tool(), std::nullopt);
}

// A count of 1234 tokens is split into the value "1.2" and the unit "K", and the third readout
// shows the value part. The row is dated on the pinned clock's day.
TEST_F(LiveSessionsListTests, TokensReadoutSplitsTheCompactCount) {
  ModelHarness harness(RulePack{});
  TranscriptSummary summary;
  summary.tool = "claude-code";
  UsageRow row;
  row.day = "2025-06-09";
  row.model = "claude-x";
  row.input = 1234;
  summary.rows.push_back(row);
  harness.services().settings.usage = [summary] {
    return std::vector<TranscriptSummary>{summary};
  };
  // Loaded before the list is made, so the list has the tokens from the start and its look can be
  // read without showing it.
  harness.model().sessions().loadUsage();
  ASSERT_TRUE(harness.settle());
  scan(harness, {session(1, Activity::working)});
  LiveSessionsList list(harness.model().sessions(), sessionsInputs(harness.model()));
  EXPECT_EQ(list.look().tokens.value, "1.2");
  EXPECT_EQ(list.look().tokens.unit, "K");
  EXPECT_EQ(list.readouts()[2]->value(), "1.2");
}

// Paints the list in both appearances; with LW_GRAB_FOLDER set the pictures
// are kept there for a look.
// A pass of the live loop that finds the sessions and helpers as they were
// repaints nothing: no tile, helper row or readout drawn again, none rebuilt.
TEST_F(LiveSessionsListTests, ALivePassThatChangesNothingRepaintsNothing) {
  ModelHarness harness(RulePack{});
  LiveSession a = session(1, Activity::working, "/w/a");
  a.cpuPercent = 12;
  const std::vector<LiveSession> scanned = {a, session(2, Activity::idle, "/w/b"), helper(9)};
  // The histories full, so a pass adds nothing new to them either.
  for (std::size_t index = 0; index <= ServersArea::historyLength; ++index) scan(harness, scanned);
  LiveSessionsList list(harness.model().sessions(), sessionsInputs(harness.model()));
  list.resize(1000, 800);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(harness.settle());
  QTest::qWait(100);  // the first paints
  ASSERT_EQ(list.tiles().size(), 2u);
  ASSERT_NE(list.helpersCard(), nullptr);
  // Kept to compare addresses after the pass: equal vectors mean that no tile was replaced or
  // moved.
  const std::vector<SessionTile*> tiles = list.tiles();
  // Made after the first paints have gone by, because whatever it records from here on counts as a
  // failure.
  AllPaints paints;
  scan(harness, scanned);
  QTest::qWait(100);
  EXPECT_EQ(list.tiles(), tiles);
  // One failure for each recorded name, so a broken run tells which widgets were repainted and how
  // often; an empty record passes.
  for (const auto& [name, count] : paints.painted) ADD_FAILURE() << name << " repainted " << count << " times";
}

// The harness and the list are made anew for each appearance, and the pictures lie outside the
// loop so that they outlive both. The last check only asks that the two differ, which shows that
// the mode reaches the painting.
TEST_F(LiveSessionsListTests, PaintsInBothAppearances) {
  Studio::registerFonts();
  QImage pictures[2];
  for (const bool dark : {false, true}) {
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    ModelHarness harness(RulePack{});
    LiveSession waiting = session(11, Activity::waiting, harness.home() + "/code/shop");
    waiting.lastActivity = now - 3min;
    waiting.cpuPercent = 2;
    waiting.process.residentBytes = 300ull * 1024 * 1024;
    LiveSession working = session(12, Activity::working, harness.home() + "/code/api", "codex", "Codex");
    working.cpuPercent = 38;
    LiveSession idle = session(13, Activity::idle, harness.home() + "/code/docs");
    scan(harness, {idle, working, waiting, helper(20)});
    scan(harness, {idle, working, waiting, helper(20)});
    LiveSessionsList list(harness.model().sessions(), sessionsInputs(harness.model()));
    list.resize(1000, 1000);
    list.show();
    ASSERT_NE(list.helpersCard(), nullptr);
    EXPECT_TRUE(list.helpersCard()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_GT(list.helpersCard()->height(), 40);
    QImage& picture = pictures[dark ? 1 : 0];
    picture = list.grab().toImage();
    // Unset and empty are treated alike: nothing is written. The result of the save has no
    // influence on the test.
    if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty()) {
      picture.save(QString::fromUtf8(folder) + (dark ? "/live-dark.png" : "/live-light.png"));
    }
  }
  // The mode is shared by the whole process and the fixture does not reset it, so the test puts it
  // back itself.
  Appearance::shared().setMode(AppearanceMode::automatic);
  EXPECT_NE(pictures[0], pictures[1]);
}

// With motion on, a page holding a breathing tile (its pill pings inside it,
// a working tile beside it keeps its level bars going) repaints the moving
// parts alone: no ancestor of the tile is painted again, neither by the
// window nor by a backdrop drawn again under one of the motions.
TEST_F(LiveSessionsListTests, AtRestABreathingTilesAncestorsAreNotPainted) {
  Studio::registerFonts();
  Appearance::shared().setReduceMotion(false);
  ModelHarness harness(RulePack{});
  LiveSession waiting = session(11, Activity::waiting, harness.home() + "/code/shop");
  waiting.lastActivity = now - 3min;
  LiveSession working = session(12, Activity::working, harness.home() + "/code/api", "codex", "Codex");
  scan(harness, {waiting, working});
  LiveSessionsList list(harness.model().sessions(), sessionsInputs(harness.model()));
  list.resize(1000, 800);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_EQ(list.tiles().size(), 2u);
  // The list puts the waiting tile first; the check on the next line makes sure that the breathing
  // tile was really taken.
  SessionTile* tile = list.tiles()[0];
  ASSERT_TRUE(tile->breathing());
  std::vector<QWidget*> ancestors;
  // Follows the parents up to and including the window, so a repaint at any level above the tile
  // is noticed.
  for (QWidget* each = tile->parentWidget(); each; each = each->parentWidget()) ancestors.push_back(each);
  // Frames are counted as they are delivered, however slowly a busy machine
  // delivers them: the list's own appearing settles, and the frames that
  // come after it, before the counting starts; then a run of frames (half a
  // second at least) goes by at rest.
  auto framesOfTheTile = [&](int count, int leastMilliseconds) {
    // Needs both conditions: with (3, 500), three frames that arrive within 50 ms still wait for
    // the half second, and on a slow machine half a second still waits for the third frame. Gives
    // up with false after a minute. The waiting runs the event loop, which is what lets the
    // animation advance.
    PaintCounter frames({tile});
    QElapsedTimer clock;
    clock.start();
    return QTest::qWaitFor([&] { return frames.paints[tile] >= count && clock.elapsed() >= leastMilliseconds; },
                           60'000);
  };
  // The page settles (the appearing, the headline's figures) in however
  // many frames that takes: once three of the tile's frames in a row go by
  // with no ancestor painted, the counting starts.
  const auto settled = [&] {
    // One deadline of two minutes covers all the rounds together, as each wait gets just the time
    // that is left.
    const QDeadlineTimer deadline(120'000);
    PaintCounter beneath(ancestors);
    PaintCounter frames({tile});
    while (!deadline.hasExpired()) {
      if (!QTest::qWaitFor([&] { return frames.paints[tile] >= 3; }, static_cast<int>(deadline.remainingTime())))
        return false;
      if (std::ranges::none_of(ancestors, [&](QWidget* each) { return beneath.paints[each] > 0; })) return true;
      // Both counts start again from zero, so a round is judged by its own three frames. Without
      // this, one early paint of an ancestor would keep the page from ever counting as settled.
      beneath.paints.clear();
      frames.paints.clear();
    }
    return false;
  };
  ASSERT_TRUE(settled()) << "the page settled";
  ASSERT_TRUE(framesOfTheTile(3, 0)) << "the border breathed";
  // Made only after the page has settled, so the paints of its appearing are not held against the
  // motions.
  PaintCounter counter(ancestors);
  ASSERT_TRUE(framesOfTheTile(3, 500)) << "the border breathed on";
  for (QWidget* each : ancestors)
    EXPECT_EQ(counter.paints[each], 0) << each->metaObject()->className() << " painted beneath the motions";
}

// A frame of the breath copies pictures of the tile; the card's glow, fill
// and border (paths) are drawn only when the pictures are made, and still.
TEST_F(LiveSessionsListTests, ABreathingFrameCopiesPicturesAndFillsNoPath) {
  Studio::registerFonts();
  ModelHarness harness(RulePack{});
  struct Case {
    const char* name;
    bool motion;
  };
  // The still case is the cross-check: it shows that the recorder does see paths when the tile
  // draws its card directly, so the 0 of the breathing case means something.
  for (const Case& c : {Case{"breathing", true}, Case{"still", false}}) {
    SCOPED_TRACE(c.name);
    Appearance::shared().setReduceMotion(!c.motion);
    SessionTile tile(sessionsInputs(harness.model()), session(11, Activity::waiting));
    tile.resize(460, tile.sizeHint().height());
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    ASSERT_EQ(tile.breathing(), c.motion);
    // Paints at once instead of waiting for the event loop, so the cost of making the pictures
    // falls before the recorder exists.
    tile.repaint();  // the pictures are made
    PaintRecorder recorder(tile.size());
    // Empty flags leave out the window background and the children, which the default flags would
    // draw, so the counts belong to the tile's own painting alone.
    tile.render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
    if (c.motion) {
      EXPECT_EQ(recorder.paths(), 0);
      EXPECT_GE(recorder.images(), 2);
    } else {
      EXPECT_GT(recorder.paths(), 8) << "the glow's layers, the card and its borders";
    }
  }
}

}  // namespace
}  // namespace lanternwick
