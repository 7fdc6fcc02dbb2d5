// The server row on the offscreen platform with the model harness: its
// actions reach the model and the fake desktop, never a real process.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"
#include "Lanternwick/Screens/Servers/PortsView.hpp"
#include "Lanternwick/Screens/Servers/ServerGroupCard.hpp"
#include "Lanternwick/Screens/Servers/ServerRow.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "Lanternwick/Testing/KeyboardWalk.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Builds server rows, and the page that holds them, from made-up servers and checks what they
// show, speak and ask for. Copied text, opened addresses and revealed folders end in lists of the
// fake desktop that can be read at once. A stop ends as a line in the harness's log, and it is
// complete, like a port scan, only after settle(). Every test makes its own harness, so lists and
// log start empty, while the appearance and the icon theme are shared by the whole process and are
// reset by the tests that change them.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

DevServer server(std::int32_t pid, DevServer::Status status) {
  DevServer made;
  made.process.pid = pid;
  made.process.startTime = Date{std::chrono::seconds(1'700'000'000)};
  // The working folder lies inside the project's root /tmp/x, so a test can tell which of the two
  // a row reveals.
  made.process.cwd = "/tmp/x/web";
  // Two ports, so that a row has to choose: the first, 3000, is the one opened in the browser and
  // named by the buttons.
  made.ports = {3000, 3001};
  made.command = "npm run dev";
  made.status = status;
  made.project = ProjectRef{"/tmp/x", "shop", std::nullopt};
  made.isDevServer = true;
  return made;
}

TEST(ServerRowTests, ActionsReachTheModelAndTheDesktop) {
  ModelHarness harness(RulePack{});
  ServerRow row(harness.model().servers(), harness.model().desktop(), server(4242, DevServer::Status::running));
  row.resize(900, 62);
  row.show();

  row.copyProcessID();
  row.openInBrowser();
  row.revealFolder();
  EXPECT_EQ(harness.desktop().copied, std::vector<std::string>{"4242"});
  EXPECT_EQ(harness.desktop().opened, std::vector<std::string>{"http://localhost:3000"});
  EXPECT_EQ(harness.desktop().revealed, std::vector<std::string>{"/tmp/x"});

  // Holding the stop keeps it under way for as long as the checks need. Without the gate it could
  // be finished before the spinner is looked at.
  auto gate = harness.services().hold("stop");
  EXPECT_FALSE(row.showsProgress());
  row.stop();
  ASSERT_TRUE(gate->waitForWaiting(1));
  EXPECT_TRUE(row.showsProgress()) << "a spinner while the model stops it";
  auto* spinner = row.findChild<StudioSpinner*>();
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_LE(spinner->width(), 24) << "a small spinner where Stop was, not a bar across the slot";
  row.stop();  // a second press while it stops asks for nothing more
  gate->open();
  ASSERT_TRUE(harness.settle());
  // Two calls of stop() but one line in the log: the second came while the first waited at the
  // gate.
  EXPECT_EQ(harness.log().count("stop 4242 done"), 1);
  EXPECT_FALSE(row.showsProgress());
}

// U+202E turns the text after it right to left, which would make `gpj.exe` read as `exe.jpg`. Both
// the command and the project's name carry it, and it has to be gone from each text, tooltip and
// accessible name gathered from the row.
TEST(ServerRowTests, NoLabelShowsTheOverrideInACommand) {
  ModelHarness harness(RulePack{});
  DevServer made = server(4242, DevServer::Status::running);
  made.command = "npm run dev \u202Egpj.exe";
  made.project->name = "sh\u202Eop";
  ServerRow row(harness.model().servers(), harness.model().desktop(), made);
  row.resize(900, 62);
  row.show();
  QStringList shown;
  for (const StudioText* text : row.findChildren<StudioText*>()) shown << text->text() << text->elidedText();
  for (const QWidget* widget : row.findChildren<QWidget*>()) shown << widget->toolTip() << widget->accessibleName();
  if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row)) {
    shown << element->text(QAccessible::Name);
  }
  // Guards the loop below, which would also pass on an empty list or one without the command.
  EXPECT_TRUE(shown.filter(QStringLiteral("npm run dev")).size() >= 2) << "the command is shown and spoken";
  for (const QString& text : shown) EXPECT_FALSE(text.contains(QChar(0x202E))) << text.toStdString();
}

// The buttons are found by their tooltip, since they have no text to go by. The theme's name is
// global to Qt, so it is kept first and put back at the end for the tests that follow.
TEST(ServerRowTests, RowActionsShowSymbolsWithoutAnIconTheme) {
  const QString theme = QIcon::themeName();
  QIcon::setThemeName(QString());
  ModelHarness harness(RulePack{});
  ServerRow row(harness.model().servers(), harness.model().desktop(), server(4242, DevServer::Status::running));
  for (const QString& name : {QStringLiteral("Open in browser"), QStringLiteral("Show in Folder")}) {
    SCOPED_TRACE(name.toStdString());
    QAbstractButton* found = nullptr;
    for (QAbstractButton* button : row.findChildren<QAbstractButton*>())
      if (button->toolTip() == name) found = button;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text(), QString()) << "a symbol, never a word in its place";
    EXPECT_FALSE(found->icon().isNull());
    // An icon can exist and yet have nothing to draw at a given size, so a 16 by 16 picture is
    // asked for too.
    EXPECT_FALSE(found->icon().pixmap(16, 16).isNull());
  }
  QIcon::setThemeName(theme);
}

// The status mark says what the server is: the lock shield for a protected
// one, whose stop slot reads "Protected" beside a lock, and a terminal for
// any other without an agent.
TEST(ServerRowTests, AProtectedServerShowsTheLockShieldAndALockedLabel) {
  struct Case {
    const char* name;
    DevServer::Status status;
    QStringList symbols;  // the row's symbols that show, in order
  };
  const Case cases[] = {
      {"protected", DevServer::Status::protected_, {"lock.shield", "lock.fill"}},
      {"running", DevServer::Status::running, {"terminal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness harness(RulePack{});
    ServerRow row(harness.model().servers(), harness.model().desktop(), server(4242, c.status));
    row.resize(1000, row.sizeHint().height());
    row.show();
    QStringList shown;
    for (SymbolView* symbol : row.findChildren<SymbolView*>()) {
      // Symbols that do not apply may still be children of the row, so only visible ones count.
      // isVisible is true only once the row itself is shown, hence show() before the loop.
      if (symbol->isVisible()) shown << symbol->symbol();
    }
    EXPECT_EQ(shown, c.symbols);
  }
}

TEST(ServerRowTests, MenuFollowsThePresenter) {
  ModelHarness harness(RulePack{});
  DevServer guarded = server(7, DevServer::Status::protected_);
  ServerRow row(harness.model().servers(), harness.model().desktop(), guarded);
  std::unique_ptr<QMenu> menu(row.makeMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(texts, (QStringList{"Open in Browser", "Show in Folder", "Copy Process ID", "-", "Stop"}));
  EXPECT_FALSE(menu->actions().back()->isEnabled()) << "a protected server's Stop is disabled";
  menu->actions()[2]->trigger();
  EXPECT_EQ(harness.desktop().copied, std::vector<std::string>{"7"});

  // A folder could come from the project or from the process, so both are cleared. Of the five
  // entries, the separator counted, four are left.
  guarded.project.reset();
  guarded.process.cwd.reset();
  ServerRow noFolder(harness.model().servers(), harness.model().desktop(), guarded);
  std::unique_ptr<QMenu> shorter(noFolder.makeMenu());
  EXPECT_EQ(shorter->actions().size(), 4) << "no Show in Folder without a folder";
}

// The row is a single element with its own actions, and its buttons remain below it. Stop is
// offered for the protected server too, unlike in the menu, where it is disabled.
TEST(ServerRowTests, ScreenReadersGetOneElementWithStopAndOpen) {
  struct Case {
    DevServer::Status status;
    std::int32_t pid;
  };
  for (const Case c : {Case{DevServer::Status::detached, 11}, Case{DevServer::Status::protected_, 12}}) {
    SCOPED_TRACE(c.pid);
    ModelHarness harness(RulePack{});
    ServerRow row(harness.model().servers(), harness.model().desktop(), server(c.pid, c.status));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(), row.look().spokenDescription);
    EXPECT_EQ(accessibleNamesBelow(row),
              (QStringList{"Open :3000 in the browser", "Show the folder of :3000", "Stop :3000"}))
        << "its texts are not read one by one; its buttons are there for Tab, each saying which server";
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), (QStringList{"Stop", "Open in Browser"}));
    actions->doAction("Open in Browser");
    EXPECT_EQ(harness.desktop().opened, std::vector<std::string>{"http://localhost:3000"});
    actions->doAction("Stop");  // asked for a protected server too: the model refuses it
    ASSERT_TRUE(harness.settle());
    // One finished stop is expected for pid 11 and for pid 12 alike: the action passes the request
    // on for both statuses, and the row does not decide.
    EXPECT_EQ(harness.log().count("stop " + std::to_string(c.pid) + " done"), 1);
  }
}

// Adds up the rows of all cards, since servers may share a card and the number of cards would say
// nothing about the number of servers.
int rowCount(const PortsView& view) {
  int count = 0;
  for (const ServerGroupCard* card : view.groupCards()) count += static_cast<int>(card->rows().size());
  return count;
}

TEST(ServerRowTests, TheServersSectionShowsARowPerServer) {
  ModelHarness harness(RulePack{});
  std::unique_ptr<QWidget> screen(makeScreen(Section::ports, harness.model()));
  auto* page = qobject_cast<PortsView*>(screen.get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rowCount(*page), 0);
  harness.services().settings.portScan = [] {
    return std::vector<DevServer>{server(1, DevServer::Status::running), server(2, DevServer::Status::orphaned)};
  };
  harness.model().servers().refreshServers();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(rowCount(*page), 2);
}

// Paints the page with a left-behind, a protected and a two-port row in both
// appearances. With LW_GRAB_FOLDER set the pictures are kept there for a look.
TEST(ServerRowTests, RowsPaintInBothAppearances) {
  Studio::registerFonts();
  DevServer leftBehind = server(101, DevServer::Status::orphaned);
  leftBehind.agent = AgentLink{"claude", "Claude Code", std::nullopt, false};
  leftBehind.cpuPercent = 3.2;
  leftBehind.process.residentBytes = 412ull * 1024 * 1024;
  DevServer guarded = server(102, DevServer::Status::protected_);
  guarded.ports = {5432};
  guarded.command = "postgres -D /usr/local/var/postgres";
  guarded.project.reset();
  DevServer vite = server(103, DevServer::Status::running);
  vite.ports = {5173, 24678};
  vite.command = "vite --host";
  vite.cpuPercent = 12.6;
  vite.process.residentBytes = 1536ull * 1024 * 1024;

  QImage pictures[2];
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
    ModelHarness harness(RulePack{});
    // Capturing by reference works because the three servers are declared outside the loop and
    // outlive each harness.
    harness.services().settings.portScan = [&] {
      return std::vector<DevServer>{leftBehind, guarded, vite};
    };
    harness.model().servers().refreshServers();
    ASSERT_TRUE(harness.settle());
    PortsView page(harness.model().servers(),
                   PortsView::Inputs{harness.model().desktop(), harness.model().preferences()});
    page.resize(1000, 420);
    page.show();
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    ASSERT_EQ(rowCount(page), 3);
    QImage& picture = pictures[dark ? 1 : 0];
    picture = page.grab().toImage();
    // The picture is measured in device pixels: at a ratio of 2 the 1000 by 420 page gives 2000 by
    // 840.
    EXPECT_EQ(picture.size(), page.size() * picture.devicePixelRatio());
    bool varied = false;
    // Walks one line a quarter of the way down, y = 105 of 420 at a ratio of 1, until a pixel
    // differs from the top left corner. A blank page would never differ.
    for (int x = 0; x < picture.width() && !varied; ++x)
      varied = picture.pixel(x, picture.height() / 4) != picture.pixel(0, 0);
    EXPECT_TRUE(varied) << "not one colour";
    if (const QByteArray folder = qgetenv("LW_GRAB_FOLDER"); !folder.isEmpty()) {
      picture.save(QString::fromUtf8(folder) + (dark ? "/ports-rows-dark.png" : "/ports-rows-light.png"));
    }
  }
  Appearance::shared().setMode(AppearanceMode::automatic);
  EXPECT_NE(pictures[0], pictures[1]) << "the appearances differ";
}

}  // namespace
}  // namespace lanternwick
