// The overview on the offscreen platform with the model harness: its cards,
// headline, strip and suggestions act only through the model and its fakes.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/Main/MainWindow.hpp"
#include "Lanternwick/Screens/Overview/AgentStrip.hpp"
#include "Lanternwick/Screens/Overview/OverviewCards.hpp"
#include "Lanternwick/Screens/Overview/OverviewView.hpp"
#include "Lanternwick/Screens/Overview/SuggestionBanner.hpp"
#include "Lanternwick/Screens/Overview/SummaryCard.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace lanternwick {
namespace {

// Tests the overview from its parts upwards: single cards, strips and banners, then the row of
// cards, the whole page, and the page inside the main window. The set helpers install a fake
// result and run the matching model call to its end, and they serve both before a widget exists
// and as a change it must follow. Outcomes are read from the model, from the harness log of
// service calls and from FieldRecorder, which keeps the order of the model's announcements. Tests
// that measure, click or paint resize and show the widget first. GoogleTest owns the environment
// registered here.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

// Deferred deletes are sent by name because processEvents alone does not carry out deleteLater
// calls made at this loop level. They go first, so the events handled next no longer reach widgets
// that were on their way out.
void flush() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// The port follows from the pid, so pid 1 listens on 3001 and two servers never share a port. The
// start time is fixed, so calling this again with the same pid describes the same process.
DevServer server(std::int32_t pid, DevServer::Status status, std::string project) {
  DevServer made;
  made.process.pid = pid;
  made.process.startTime = Date{std::chrono::seconds(1'700'000'000)};
  made.ports = {3000 + pid};
  made.command = "npm run dev";
  made.status = status;
  made.isDevServer = true;
  made.project = ProjectRef{"/w/" + project, project, std::nullopt};
  return made;
}

// The title is derived from the rule, so a row for "hook-missing" can be recognised by "Title of
// hook-missing".
Finding finding(std::string rule, Severity severity) {
  Finding made;
  made.ruleID = std::move(rule);
  made.severity = severity;
  made.title = "Title of " + made.ruleID;
  made.path = "/w/settings.json";
  return made;
}

// Also used while widgets are alive, to change the list under them. The fake keeps its own copy of
// the servers, so editing the caller's vector has no effect until this is called again.
void setServers(ModelHarness& harness, std::vector<DevServer> servers) {
  harness.services().settings.portScan = [servers] {
    return servers;
  };
  (void)harness.model().servers().refreshServers();
  ASSERT_TRUE(harness.settle());
}

void setReport(ModelHarness& harness, std::vector<Finding> findings) {
  DoctorReport report;
  report.findings = std::move(findings);
  // Twelve files and three projects are the figures the check line must repeat: "Checked 12 config
  // files in 3 projects with rule pack 1.1.0." All the files lie under /w/a, so the three can only
  // come from the project list, not from the paths.
  report.files.resize(12);
  for (std::size_t index = 0; index < report.files.size(); ++index) {
    report.files[index].path = "/w/a/file" + std::to_string(index) + ".json";
  }
  report.projects = {"/w/a", "/w/b", "/w/c"};
  report.packVersion = "1.1.0";
  harness.services().settings.check = [report](const auto&) {
    return report;
  };
  (void)harness.model().runCheck();
  ASSERT_TRUE(harness.settle());
}

void setDisk(ModelHarness& harness) {
  DiskReport report;
  // The id doubles as the title, so a test can tell a row by "big" or "small". Both items share
  // one category and differ in size: 9 and 1 billion bytes.
  for (const auto& [id, bytes] : {std::pair<const char*, std::int64_t>{"big", 9'000'000'000},
                                  std::pair<const char*, std::int64_t>{"small", 1'000'000'000}}) {
    DiskItem item;
    item.id = id;
    item.title = id;
    item.bytes = bytes;
    item.category = DiskCategory::buildOutput;
    report.items.push_back(item);
  }
  harness.services().settings.diskScan = [report] {
    return report;
  };
  (void)harness.model().scanDisk();
  ASSERT_TRUE(harness.settle());
}

// The order in which the root announced its fields.
struct FieldRecorder {
  using Field = AppModel::Field;
  // The recorder's own QObject is the connection's context, so the connection ends with the
  // recorder and the lambda cannot outlive the pointer it holds. That member also makes the
  // recorder impossible to copy.
  explicit FieldRecorder(AppModel& model) {
    QObject::connect(&model, &AppModel::changed, &context, [this](Field field) { fields.push_back(field); });
  }
  // Position of the field's first announcement, or -1 if there was none. Since -1 is smaller than
  // any real position, "earlier than" also holds for a field that was never announced.
  std::ptrdiff_t indexOf(Field field) const {
    const auto found = std::find(fields.begin(), fields.end(), field);
    return found == fields.end() ? -1 : found - fields.begin();
  }
  int count(Field field) const { return static_cast<int>(std::count(fields.begin(), fields.end(), field)); }
  QObject context;
  std::vector<Field> fields;
};

// Sends the enter or leave event directly, so the result does not depend on where the platform's
// pointer is. The event is handled before this returns.
void hover(QWidget* widget, bool in) {
  if (in) {
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
  }
}

// Counts almost opaque pixels whose red, green and blue each lie within 5 of the wanted colour:
// for a red of 200, 195 to 205 pass. The margin absorbs small rounding, while most blended edge
// pixels of the text fall outside it.
int pixelsNear(const QImage& image, const QColor& color) {
  int found = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() > 250 && std::abs(pixel.red() - color.red()) < 6 &&
          std::abs(pixel.green() - color.green()) < 6 && std::abs(pixel.blue() - color.blue()) < 6)
        ++found;
    }
  }
  return found;
}

TEST(OverviewCardsTests, FigureTakesTheToneOnlyForRedAndAccent) {
  for (const bool dark : {false, true}) {
    // The mode is shared by the whole process, so it is set before the card is made and before the
    // expected colours are read, which may differ between light and dark.
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    for (const StudioTone tone :
         {StudioTone::red, StudioTone::accent, StudioTone::green, StudioTone::blue, StudioTone::neutral}) {
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(static_cast<int>(tone)));
      SummaryCard card({"Title", "checklist", tone, "888", "", "Detail.", "Open"}, {});
      card.resize(320, 340);
      card.show();
      // Grabs the figure alone, so a tone used elsewhere on the card, where it is allowed, cannot
      // count.
      const QImage image = card.figure()->grab().toImage();
      const bool tinted = tone == StudioTone::red || tone == StudioTone::accent;
      // Red and accent figures must be drawn in their tone. Green, blue and neutral ones must be
      // drawn in plain ink.
      const QColor expected = tinted ? Studio::color(tone) : Studio::color(Studio::ink);
      EXPECT_GT(pixelsNear(image, expected), 20);
      if (tone == StudioTone::green || tone == StudioTone::blue) {
        EXPECT_EQ(pixelsNear(image, Studio::color(tone)), 0) << "the tone stays off the figure";
      }
    }
  }
  // Put back because later tests in the same process share this setting.
  Appearance::shared().setMode(AppearanceMode::automatic);
}

TEST(OverviewCardsTests, EmptyUnitShowsTheFigureAlone) {
  // The two cards differ in the unit alone, so the difference in width is the room the unit takes.
  // The exact accessible name also rules out a trailing space when the unit is empty.
  SummaryCard alone({"Title", "internaldrive", StudioTone::blue, "12.3", "", "Detail.", "Open"}, {});
  SummaryCard withUnit({"Title", "internaldrive", StudioTone::blue, "12.3", "GB", "Detail.", "Open"}, {});
  EXPECT_EQ(alone.figure()->accessibleName(), "12.3");
  EXPECT_EQ(withUnit.figure()->accessibleName(), "12.3 GB");
  EXPECT_LT(alone.figure()->sizeHint().width(), withUnit.figure()->sizeHint().width());
}

TEST(OverviewCardsTests, OnlyTheLinkRowOpens) {
  int opened = 0;
  SummaryCard card({"Dev servers", "checklist", StudioTone::green, "3", "", "Detail.", "Open Ports"},
                   [&] { ++opened; });
  card.resize(320, 340);
  card.show();
  QAbstractButton* link = card.linkButton();
  EXPECT_EQ(link->accessibleName(), "Open Ports");
  // The card is 320 wide, so a link row of more than 250 must be stretched, not sized to its short
  // text.
  EXPECT_GT(link->width(), 250) << "the link row spans the card";
  // Clicks three pixels from the right edge, well away from the start of the text.
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() - 3, link->height() / 2));
  EXPECT_EQ(opened, 1) << "the row's empty right end opens too";
  // These two clicks go to the figure and to a point on the card's body. The counter has to stay
  // at 1 after both.
  QTest::mouseClick(card.figure(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(card.card(), Qt::LeftButton, {}, QPoint(card.card()->width() / 2, 60));
  EXPECT_EQ(opened, 1) << "the rest of the card does nothing";
}

TEST(OverviewCardsTests, HoverLiftsThePaintedCardAndWidensTheGap) {
  ModelHarness harness(RulePack{});
  OverviewCards cards(harness.model());
  cards.resize(960, 400);
  cards.show();
  flush();
  // The places of all three cards are kept, to show later that hovering moves what is painted
  // inside a card but never the card's slot in the row.
  std::vector<QRect> places;
  for (std::size_t index = 0; index < 3; ++index) places.push_back(cards.card(index)->geometry());
  SummaryCard* card = cards.card(0);
  hover(card, false);  // the offscreen pointer may start over the first card
  // At rest the painted card sits lower than the top of its widget by the lift, which leaves it
  // room to rise without being cut off. Hovering takes the offset of 2 away again, so y goes from
  // 2 to 0.
  EXPECT_EQ(card->card()->y(), SummaryCard::lift);
  EXPECT_DOUBLE_EQ(card->chevronGap(), 4);

  hover(card, true);
  EXPECT_TRUE(card->card()->hovering());
  EXPECT_DOUBLE_EQ(card->liftOffset(), 2);
  EXPECT_EQ(card->card()->y(), 0) << "drawn 2 px higher";
  EXPECT_DOUBLE_EQ(card->chevronGap(), 8);
  // Gives a layout pass set off by the hover the chance to run. Compared straight away, the places
  // could look unchanged merely because nothing had been laid out yet.
  flush();
  for (std::size_t index = 0; index < 3; ++index) EXPECT_EQ(cards.card(index)->geometry(), places[index]);

  hover(card, false);
  EXPECT_EQ(card->card()->y(), SummaryCard::lift);
  EXPECT_DOUBLE_EQ(card->chevronGap(), 4);
}

TEST(OverviewCardsTests, LongDetailMakesTheCardTallerAndFewRowsKeepTheMinimum) {
  SummaryCard few({"Title", "checklist", StudioTone::green, "0", "", "Short.", "Open Config"}, {});
  // The height asked for is the minimum of the painted card plus the lift, because the widget also
  // has to hold the strip the card rises into.
  EXPECT_EQ(few.heightForWidth(300), SummaryCard::minimumCardHeight + SummaryCard::lift);
  QString sentence;
  for (int index = 0; index < 30; ++index) sentence += QStringLiteral("A sentence that goes on and on. ");
  SummaryCard wordy({"Title", "checklist", StudioTone::green, "0", "", sentence, "Open Config"}, {});
  EXPECT_GT(wordy.heightForWidth(300), few.heightForWidth(300));
  // The card gets exactly the height it asked for, so the check below shows that this height is
  // enough for the whole sentence at the width the label really has.
  wordy.resize(300, wordy.heightForWidth(300));
  wordy.show();
  flush();
  EXPECT_GE(wordy.detail()->height(), wordy.detail()->heightForWidth(wordy.detail()->width()))
      << "the sentence is never cut";
  EXPECT_GE(few.detail()->minimumHeight(), SummaryCard::minimumDetailHeight);
}

TEST(OverviewCardsTests, ConfigRowFocusesItsGroupBeforeSelecting) {
  ModelHarness harness(RulePack{});
  setReport(harness, {finding("hook-missing", Severity::error), finding("deny", Severity::warning)});
  OverviewCards cards(harness.model());
  cards.resize(960, 400);
  cards.show();
  auto rows = cards.card(2)->rows()->findChildren<MiniRow*>();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->title(), "Title of hook-missing");
  // Created after the set-up, so it holds just what the click announces.
  FieldRecorder recorder(harness.model());
  rows[0]->click();
  EXPECT_EQ(harness.model().focusedFindingGroup(), "hook-missing");
  EXPECT_EQ(harness.model().selection(), Section::config);
  // Has to come before the comparison: a group that was never announced has the index -1 and would
  // pass as earlier than the selection.
  ASSERT_GE(recorder.indexOf(AppModel::Field::focusedFindingGroup), 0);
  EXPECT_LT(recorder.indexOf(AppModel::Field::focusedFindingGroup), recorder.indexOf(AppModel::Field::selection));
  EXPECT_EQ(cards.card(2)->fields().link, "See all issues");
}

TEST(OverviewCardsTests, ACardWithoutRowsHasNoFrameUntilRowsCome) {
  ModelHarness harness(RulePack{});
  // Runs a scan that finds nothing, so the card stands for a finished empty result and not for one
  // still to come.
  setServers(harness, {});
  OverviewCards cards(harness.model());
  cards.resize(960, 400);
  cards.show();
  EXPECT_EQ(cards.card(0)->rows(), nullptr) << "no line standing over nothing";
  setServers(harness, {server(1, DevServer::Status::running, "shop")});
  // The frame is asked for anew after each change, since it comes and goes with the rows. A
  // pointer kept from before could be null or out of date.
  ASSERT_NE(cards.card(0)->rows(), nullptr);
  EXPECT_EQ(cards.card(0)->rows()->findChildren<MiniRow*>().size(), 1);
  setServers(harness, {});
  EXPECT_EQ(cards.card(0)->rows(), nullptr);
}

TEST(OverviewCardsTests, ServerAndDiskLinksSelectTheirSections) {
  ModelHarness harness(RulePack{});
  // The running server is passed first and the orphaned one second, so finding "old" on top shows
  // that the card sorts its rows.
  setServers(harness, {server(1, DevServer::Status::running, "shop"), server(2, DevServer::Status::orphaned, "old")});
  setDisk(harness);
  OverviewCards cards(harness.model());
  cards.resize(960, 400);
  cards.show();
  AppModel& model = harness.model();
  const auto serverRows = cards.card(0)->rows()->findChildren<MiniRow*>();
  ASSERT_EQ(serverRows.size(), 2);
  EXPECT_EQ(serverRows[0]->title(), "old") << "left behind first";
  const auto diskRows = cards.card(1)->rows()->findChildren<MiniRow*>();
  ASSERT_EQ(diskRows.size(), 2);
  EXPECT_EQ(diskRows[0]->title(), "big");
  EXPECT_NE(cards.card(1)->viz(), nullptr) << "the category meter";

  // Taken after all set-up calls. A link or row that started a scan, check or stop would add an
  // entry to the log, so an equal size at the end shows that none did.
  const std::size_t calls = harness.log().calls().size();
  struct Case {
    const char* name;
    QAbstractButton* button;
    Section expected;
  };
  const Case cases[] = {{"server row", serverRows[1], Section::ports},
                        {"Open Ports", cards.card(0)->linkButton(), Section::ports},
                        {"disk row", diskRows[0], Section::disk},
                        {"Review in Disk", cards.card(1)->linkButton(), Section::disk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes back to the overview before each click. Several cases expect the same section, and
    // without the reset a button that does nothing would pass on the previous case's result.
    model.setSelection(Section::overview);
    c.button->click();
    EXPECT_EQ(model.selection(), c.expected);
    EXPECT_FALSE(model.focusedFindingGroup());
  }
  EXPECT_EQ(harness.log().calls().size(), calls) << "no link or row starts work";
}

TEST(OverviewViewTests, CheckAgainRefreshesServersThenChecks) {
  ModelHarness harness(RulePack{});
  OverviewView view(harness.model());
  // Read after the page is built, so entries logged until then do not count towards this test.
  const int checks = harness.log().count("check");
  // Both services are held before anything starts, so the test can stand between the two steps:
  // first with the refresh running, then with the check running.
  auto refresh = harness.services().hold("portScan");
  auto check = harness.services().hold("check");
  view.checkAgain();
  ASSERT_TRUE(refresh->waitForWaiting(1));
  // Lets the harness hand over what is pending before the count, so a check asked for too early
  // would be seen.
  harness.deliver();
  EXPECT_EQ(harness.log().count("check"), checks) << "no check while the refresh runs";
  EXPECT_TRUE(view.checkAgainButton()->busy());
  refresh->open();
  ASSERT_TRUE(harness.deliverUntil([&] { return check->waiting() == 1; }));
  EXPECT_TRUE(view.checkAgainButton()->busy()) << "busy while checking";
  check->open();
  ASSERT_TRUE(harness.settle());
  // The log has one entry for the start of a check and one for its end, and both count as "check".
  // A rise of 2 is therefore a single check; two checks would give 4.
  EXPECT_EQ(harness.log().count("check"), checks + 2) << "one check, started and done";
}

TEST(OverviewViewTests, HeadlineButtonsStopAndOpenTheErrors) {
  ModelHarness harness(RulePack{});
  // One server of each status. Orphaned and detached ones count as left behind, which gives "Stop
  // 2 servers"; the protected and the running one must be left alone.
  setServers(harness, {server(1, DevServer::Status::orphaned, "a"), server(2, DevServer::Status::detached, "b"),
                       server(3, DevServer::Status::protected_, "c"), server(4, DevServer::Status::running, "d")});
  setReport(harness, {finding("deny", Severity::warning), finding("hook", Severity::error)});
  OverviewView view(harness.model());
  // Two left-behind servers, one error and one warning make "Two things", so the title is not a
  // plain sum of servers and findings.
  EXPECT_EQ(view.headlineLook().title, "Two things need a look");
  ASSERT_NE(view.stopButton(), nullptr);
  ASSERT_NE(view.errorsButton(), nullptr);
  EXPECT_EQ(view.stopButton()->accessibleName(), "Stop 2 servers");
  EXPECT_EQ(view.errorsButton()->accessibleName(), "See the error");

  FieldRecorder recorder(harness.model());
  // The warning is listed before the error in the report, so focusing "hook" shows that the button
  // looks for the error and does not just take the first finding.
  view.errorsButton()->click();
  EXPECT_EQ(harness.model().focusedFindingGroup(), "hook");
  EXPECT_EQ(harness.model().selection(), Section::config);
  EXPECT_LT(recorder.indexOf(AppModel::Field::focusedFindingGroup), recorder.indexOf(AppModel::Field::selection));

  view.stopButton()->click();
  ASSERT_TRUE(harness.settle());
  std::vector<std::string> stops;
  // Keeps the finished stops and drops other entries. They are sorted because the order in which
  // separate stops finish is not part of what is tested.
  for (const std::string& call : harness.log().calls())
    if (call.starts_with("stop ") && call.ends_with(" done")) stops.push_back(call);
  std::sort(stops.begin(), stops.end());
  EXPECT_EQ(stops, (std::vector<std::string>{"stop 1 done", "stop 2 done"}))
      << "both left behind, never the protected or the running one";
}

TEST(OverviewViewTests, ChipsOpenSessions) {
  ModelHarness harness(RulePack{});
  LiveSession session;
  session.process.pid = 77;
  // The folder ends in a slash, yet the chip has to read "app" and not come out empty.
  session.process.cwd = "/home/me/src/app/";
  session.toolID = "codex";
  session.activity = LiveSession::Activity::working;
  harness.services().settings.liveSessions = [session] {
    return std::vector<LiveSession>{session};
  };
  (void)harness.model().refreshLiveSessions();
  ASSERT_TRUE(harness.settle());
  OverviewView view(harness.model());
  ASSERT_NE(view.agentStrip(), nullptr);
  EXPECT_EQ(view.agentStrip()->countText(), "1 running");
  const auto chips = view.agentStrip()->chipButtons();
  ASSERT_EQ(chips.size(), 1u);
  EXPECT_EQ(chips[0]->text(), "app");
  chips[0]->click();
  EXPECT_EQ(harness.model().selection(), Section::sessions);
}

TEST(OverviewViewTests, ManyChipsScrollSidewaysWithoutBars) {
  ModelHarness harness(RulePack{});
  std::vector<LiveSession> sessions;
  // Twelve long folder names need far more than the 700 pixels the strip gets, so the row has to
  // scroll.
  for (std::int32_t pid = 1; pid <= 12; ++pid) {
    LiveSession session;
    session.process.pid = pid;
    session.process.cwd = "/home/me/src/a-project-folder-with-a-long-name-" + std::to_string(pid);
    session.toolID = "claude-code";
    sessions.push_back(session);
  }
  harness.services().settings.liveSessions = [sessions] {
    return sessions;
  };
  (void)harness.model().refreshLiveSessions();
  ASSERT_TRUE(harness.settle());
  AgentStrip strip(harness.model());
  strip.resize(700, 80);
  strip.show();
  flush();
  EXPECT_EQ(strip.countText(), "12 running");
  EXPECT_EQ(strip.chipButtons().size(), 12u) << "every session, no limit";
  QScrollArea* area = strip.scrollArea();
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  // Shows that there is something to scroll although no bar is visible. Without an overflow, the
  // wheel check below could not succeed.
  ASSERT_GT(area->horizontalScrollBar()->maximum(), 0);
  // The sum is 156, so the scroll area may begin at x = 156 or further right, however many chips
  // there are.
  EXPECT_GE(area->x(), 18 + 120 + 18) << "the heading keeps its width";
  const QPointF inside(area->width() / 2.0, area->height() / 2.0);
  // One ordinary notch down, given as a vertical angle of -120 with no sideways part, so the strip
  // itself has to turn it into horizontal movement. It goes to the viewport, where a scroll area
  // receives its wheel events.
  QWheelEvent wheel(inside, area->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(area->viewport(), &wheel);
  EXPECT_GT(area->horizontalScrollBar()->value(), 0) << "the wheel turns the row sideways";
}

TEST(OverviewViewTests, NotNowDismissesOneBannerWithOneSave) {
  ModelHarness harness(RulePack{});
  AppSettings settings = harness.model().storedSettings();
  // An older dismissal is stored first, to show that the new one is added after it and does not
  // replace the list.
  settings.dismissedSuggestions = {"/old"};
  harness.model().saveSettings(settings);
  ASSERT_TRUE(harness.settle());
  // Sets the suggestions directly, so no scan is needed to find these folders.
  harness.model().config().setAllSuggestions({{"/home/me/Projects", 4}, {"/home/me/play", 1}});
  OverviewView view(harness.model());
  auto banners = view.suggestionBanners();
  ASSERT_EQ(banners.size(), 2u);
  // Kept to compare identities: after the dismissal the remaining banner must be this same widget,
  // not a rebuilt one that looks alike.
  SuggestionBanner* other = banners[1];
  FieldRecorder recorder(harness.model());
  banners[0]->notNowButton()->click();
  flush();
  EXPECT_EQ(recorder.count(AppModel::Field::storedSettings), 1) << "saved once";
  EXPECT_EQ(harness.model().storedSettings().dismissedSuggestions,
            (std::vector<std::string>{"/old", "/home/me/Projects"}));
  banners = view.suggestionBanners();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0], other) << "the other banner stays as it was";
}

TEST(OverviewViewTests, WatchingAWatchedFolderChangesNothing) {
  ModelHarness harness(RulePack{});
  AppSettings settings = harness.model().storedSettings();
  settings.watchedFolders = {"/home/me/Projects"};
  harness.model().saveSettings(settings);
  ASSERT_TRUE(harness.settle());
  const int checks = harness.log().count("check");
  FieldRecorder recorder(harness.model());
  // The banner is built on its own for a folder that is already watched, so the test does not
  // depend on the page offering such a folder.
  SuggestionBanner banner(harness.model(), {"/home/me/Projects", 2});
  banner.watchButton()->click();
  // Settles before counting, so that a save or a check started by the click would have had time to
  // show.
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(recorder.count(AppModel::Field::storedSettings), 0) << "no write";
  EXPECT_EQ(harness.log().count("check"), checks) << "no check";

  // The counterpart: a new folder is appended after the existing one, which shows that the button
  // does work and that the zeros above are not due to a dead click.
  SuggestionBanner fresh(harness.model(), {"/home/me/work", 2});
  fresh.watchButton()->click();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.model().storedSettings().watchedFolders,
            (std::vector<std::string>{"/home/me/Projects", "/home/me/work"}));
}

TEST(OverviewViewTests, BlocksComeAndGoWithTheModel) {
  // This harness has no rule pack, and the error is set by hand. Its markup must come through
  // untouched, tags and all.
  ModelHarness harness(std::nullopt);
  harness.model().config().setPackError("The rule pack <b>isn't</b> signed.");
  OverviewView view(harness.model());
  EXPECT_EQ(view.packErrorText(), "The rule pack <b>isn't</b> signed.") << "verbatim";
  EXPECT_EQ(view.agentStrip(), nullptr) << "no live session, no strip";
  EXPECT_EQ(view.checkLineText(), "");
  EXPECT_EQ(view.headlineLook().title, "All clear");

  ModelHarness checked(RulePack{});
  setReport(checked, {});
  OverviewView page(checked.model());
  EXPECT_EQ(page.packErrorText(), "");
  EXPECT_EQ(page.checkLineText(), "Checked 12 config files in 3 projects with rule pack 1.1.0.");
  // With no error, no session and no suggestion, the optional blocks are absent and three are
  // left. The cards stand second, between the headline and the check line.
  const std::vector<QWidget*> blocks = page.shownBlocks();
  ASSERT_EQ(blocks.size(), 3u) << "headline, cards, check line";
  EXPECT_EQ(blocks[1], page.cards());
}

TEST(OverviewViewTests, ShowingCountsOneViewerAndRefreshesAtOnce) {
  ModelHarness harness(RulePack{});
  {
    OverviewView view(harness.model());
    view.resize(1000, 700);
    // Read before the page is shown, so a higher count afterwards comes from showing it.
    const int scans = harness.log().count("portScan");
    view.show();
    EXPECT_EQ(harness.model().servers().liveViewers(), 1);
    ASSERT_TRUE(harness.settle());
    EXPECT_GT(harness.log().count("portScan"), scans) << "the first show refreshes servers at once";
    // Showing a widget that is already visible sends no second show event, so the viewer must not
    // be counted twice.
    view.show();
    EXPECT_EQ(harness.model().servers().liveViewers(), 1) << "once per show";
    view.hide();
    EXPECT_EQ(harness.model().servers().liveViewers(), 0);
    view.show();
    view.hide();
    EXPECT_EQ(harness.model().servers().liveViewers(), 0);
    // Left shown on purpose: the page is destroyed at the end of this block without being hidden
    // first, and it must still take its viewer back.
    view.show();
  }
  EXPECT_EQ(harness.model().servers().liveViewers(), 0) << "a shown page that goes stops counting";
}

// A pass of the live loop that changes nothing the page shows (a server's
// CPU and memory, which only Ports shows) repaints nothing: no text set
// again, no card rebuilt, no meter or header redrawn.
TEST(OverviewViewTests, ALivePassThatChangesNothingShownRepaintsNothing) {
  ModelHarness harness(RulePack{});
  std::vector<DevServer> servers = {server(1, DevServer::Status::running, "shop"),
                                    server(2, DevServer::Status::orphaned, "old")};
  setServers(harness, servers);
  setReport(harness, {finding("hook", Severity::warning)});
  setDisk(harness);
  OverviewView view(harness.model());
  view.resize(1240, 820);
  view.show();
  // Waits for the window to be exposed, since the first paints would otherwise arrive later and be
  // counted as repaints.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(harness.settle());
  QTest::qWait(100);  // the first paints
  // Counting starts here, so the first paints must be over by now.
  AllPaints paints;
  // The data really changes, so the pass cannot stay quiet merely because the new scan equals the
  // old one. Pid, status, project and port, which the page may show, stay the same.
  servers[0].cpuPercent = 3;
  servers[0].process.residentBytes = 80'000'000;
  setServers(harness, servers);
  (void)harness.model().refreshLiveSessions();
  (void)harness.model().checkLowSpace();
  ASSERT_TRUE(harness.settle());
  // An update merely schedules a paint, so the event loop has to run for a while before an absence
  // of repaints means anything.
  QTest::qWait(100);
  // Reports each repainted widget by name with its count. The test passes when the map is empty.
  for (const auto& [name, count] : paints.painted) ADD_FAILURE() << name << " repainted " << count << " times";
}

TEST(OverviewViewTests, GreetingFollowsTheClockWhileShown) {
  // The clock starts at 11:59, so advancing it by 60 seconds reaches 12:00, where the greeting
  // changes. The page is shown before that, and nothing but the clock moves.
  ModelHarness harness(ModelHarness::Options{.pack = RulePack{},
                                             .start = std::chrono::sys_days{std::chrono::June / 9 / 2025} +
                                                      std::chrono::hours(11) + std::chrono::minutes(59)});
  OverviewView view(harness.model());
  view.show();
  EXPECT_EQ(view.page()->header()->title(), "Good morning");
  harness.advance(60);
  EXPECT_EQ(view.page()->header()->title(), "Good afternoon");
}

TEST(OverviewViewTests, LeavingThePageFromItsOwnButtonsIsSafe) {
  // The main window replaces the page while its button's click is still running.
  ModelHarness harness(RulePack{});
  setReport(harness, {finding("hook", Severity::error)});
  struct Case {
    const char* name;
    // A function, not a pointer, because each case opens a new window with its own page, and the
    // button exists only once that page does. For the config row, value(0) gives null on an empty
    // list, which the null check in the loop catches.
    std::function<QAbstractButton*(OverviewView&)> button;
    Section expected;
  };
  const Case cases[] = {
      {"errors button", [](OverviewView& view) { return view.errorsButton(); }, Section::config},
      {"config row",
       [](OverviewView& view) { return view.cards()->card(2)->rows()->findChildren<MiniRow*>().value(0); },
       Section::config},
      {"Open Ports link", [](OverviewView& view) { return view.cards()->card(0)->linkButton(); }, Section::ports},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the window is made, so that its first screen is the overview and the cast below
    // succeeds.
    harness.model().setSelection(Section::overview);
    MainWindow window(harness.model());
    window.resize(1240, 820);
    window.show();
    auto* view = qobject_cast<OverviewView*>(window.screen());
    ASSERT_NE(view, nullptr);
    QAbstractButton* button = c.button(*view);
    ASSERT_NE(button, nullptr);
    // Sends a real press and release through the widget, so the page is replaced while the button
    // is still handling its mouse event. From here on neither view nor button may be used.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Carries out the delayed deletion of the replaced page, so a late use of it would show up
    // within this case.
    flush();
    EXPECT_EQ(window.shownSection(), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick
