// What the shell says and how it reads what it is given, without a window:
// the tray's texts and badge, links, the desktop entry's Exec quoting and
// where a popup opens.

#include "Lanternwick/Shell/AppLinks.hpp"
#include "Lanternwick/Shell/DesktopEntry.hpp"
#include "Lanternwick/Shell/DesktopInstall.hpp"
#include "Lanternwick/Shell/TrayLabel.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"
#include "LanternwickKit/Platform/DesktopEntryText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment);

TEST(ShellTextsTests, TrayTextsFollowTheCount) {
  struct Case {
    int count;
    const char* accessible;
    const char* badge;
  };
  const Case cases[] = {
      {-1, "Lanternwick", ""},
      {0, "Lanternwick", ""},
      {1, "Lanternwick, 1 thing needs you", "1"},
      {12, "Lanternwick, 12 things need you", "12"},
      {99, "Lanternwick, 99 things need you", "99"},
      {100, "Lanternwick, 100 things need you", "99+"},
      {2500, "Lanternwick, 2500 things need you", "99+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(trayAccessibleText(c.count).toStdString(), c.accessible);
    EXPECT_EQ(trayBadgeText(c.count).toStdString(), c.badge);
  }
}

TEST(ShellTextsTests, TheIconCarriesTheBadgeOnlyWithACount) {
  const QImage plain = trayIconImage(0, 32);
  const QImage twelve = trayIconImage(12, 32);
  const QImage many = trayIconImage(150, 32);
  ASSERT_EQ(plain.size(), QSize(32, 32));
  EXPECT_EQ(plain, trayIconImage(-3, 32));
  EXPECT_NE(plain, twelve);
  EXPECT_NE(twelve, many);
  // The badge sits in the top right corner; the plain icon leaves it empty.
  EXPECT_EQ(plain.pixelColor(30, 4).alpha(), 0);
  EXPECT_EQ(twelve.pixelColor(30, 8).alpha(), 255);
}

TEST(ShellTextsTests, ALinkNamesTheSectionOfItsFirstPathSegment) {
  struct Case {
    const char* name;
    const char* link;
    std::optional<std::string> section;
  };
  const Case cases[] = {
      {"host and section", "lanternwick://open/ports", "ports"},
      {"host only", "lanternwick://open", "overview"},
      {"host and a slash", "lanternwick://open/", "overview"},
      {"no host", "lanternwick:///disk", "disk"},
      {"other host", "lanternwick://anything/sessions", "sessions"},
      {"several segments", "lanternwick://open/config/extra", "config"},
      {"letter case of the name kept", "lanternwick://open/Ports", "Ports"},
      {"escaped name", "lanternwick://open/po%72ts", "ports"},
      {"query and fragment ignored", "lanternwick://open/disk?x=1#top", "disk"},
      {"no slashes", "lanternwick:ports", "overview"},
      {"scheme in other case", "Lanternwick://open/ports", std::nullopt},
      {"scheme in capitals", "LANTERNWICK://open/ports", std::nullopt},
      {"other scheme", "https://open/ports", std::nullopt},
      {"longer scheme", "lanternwicks://open/ports", std::nullopt},
      {"not a link", "ports", std::nullopt},
      {"the scheme's name alone", "lanternwick", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linkSectionName(c.link), c.section);
  }
}

TEST(ShellTextsTests, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    const char* name;
    std::string argument;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "/usr/bin/lanternwick", "/usr/bin/lanternwick"},
      {"space", "/opt/My Apps/lanternwick", "\"/opt/My Apps/lanternwick\""},
      {"double quote", "/opt/a\"b/lanternwick", "\"/opt/a\\\\\"b/lanternwick\""},
      {"dollar", "/opt/$HOME/lanternwick", "\"/opt/\\\\$HOME/lanternwick\""},
      {"percent", "/opt/100%/lanternwick", "/opt/100%%/lanternwick"},
      {"percent and space", "/opt/50 %u/lw", "\"/opt/50 %%u/lw\""},
      {"backtick", "/opt/`x`/lw", "\"/opt/\\\\`x\\\\`/lw\""},
      {"backslash", "/opt/a\\b/lw", "\"/opt/a\\\\\\\\b/lw\""},
      {"single quote", "/opt/it's/lw", "\"/opt/it's/lw\""},
      {"newline", "/opt/a\nb/lw", "\"/opt/a\\nb/lw\""},
      {"empty", "", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desktopExecQuote(c.argument).value_or(DesktopEntryError{"refused"}.message), c.written);
  }
}

TEST(ShellTextsTests, TheDesktopEntryHandlesTheAppsLinks) {
  const std::string entry = desktopEntryText("/opt/My Apps/lanternwick").value();
  EXPECT_NE(entry.find("\nExec=\"/opt/My Apps/lanternwick\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/lanternwick;\n"), std::string::npos) << entry;
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n"));
  EXPECT_NE(entry.find("\nIcon=lanternwick\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nActions=quit;\n\n[Desktop Action quit]\nName=Quit\nExec=\"/opt/My Apps/lanternwick\" quit\n"),
            std::string::npos)
      << entry;
  const std::string autostart = desktopEntryText("/usr/bin/lanternwick", {}, false).value();
  EXPECT_NE(autostart.find("\nExec=/usr/bin/lanternwick\n"), std::string::npos) << autostart;
  EXPECT_EQ(autostart.find("MimeType"), std::string::npos);
  EXPECT_EQ(autostart.find("Actions"), std::string::npos);
  // GLib looks a program up before it undoes %%: one with a % starts through env.
  const std::string percent = desktopEntryText("/opt/50% off/lanternwick", {}, true, "/bin/env").value();
  EXPECT_NE(percent.find("\nExec=/bin/env \"/opt/50%% off/lanternwick\" %u\n"), std::string::npos) << percent;
  EXPECT_NE(percent.find("\nExec=/bin/env \"/opt/50%% off/lanternwick\" quit\n"), std::string::npos) << percent;
}

TEST(ShellTextsTests, TheWidgetsLauncherOffersBothSizes) {
  EXPECT_EQ(widgetEntryText("/opt/lw/lanternwick-widget").value(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Lanternwick Widget\n"
            "Comment=Lanternwick's status on the desktop\n"
            "Exec=/opt/lw/lanternwick-widget --size small\n"
            "Icon=lanternwick\n"
            "Terminal=false\n"
            "Categories=Development;Utility;\n"
            "Actions=small;medium;\n"
            "\n"
            "[Desktop Action small]\n"
            "Name=Small\n"
            "Exec=/opt/lw/lanternwick-widget --size small\n"
            "\n"
            "[Desktop Action medium]\n"
            "Name=Medium\n"
            "Exec=/opt/lw/lanternwick-widget --size medium\n");
  EXPECT_FALSE(widgetEntryText("/opt/a=1%/lanternwick-widget").has_value());
}

TEST(ShellTextsTests, APopupOpensAtTheCursorAndStaysOnScreen) {
  struct Case {
    const char* name;
    QPoint cursor;
    QPoint expected;
  };
  const QRect screen(0, 0, 1920, 1080);
  const QSize size(320, 400);
  const Case cases[] = {
      {"room enough", {100, 100}, {100, 100}},    {"at the right edge", {1900, 100}, {1600, 100}},
      {"at the bottom", {500, 1070}, {500, 680}}, {"bottom right corner", {1919, 1079}, {1600, 680}},
      {"left of the screen", {-50, -20}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(popupPosition(c.cursor, size, screen), c.expected);
  }
  EXPECT_EQ(popupPosition({2000, 30}, size, QRect(1920, 0, 1280, 1024)), QPoint(2000, 30));
}

// One start puts the entries and the icon into the user's data home and
// registers the link handler through the desktop's own tools (run as argv
// from absolute folders only); an entry already naming this program is left
// as the user may have changed it, one naming another program is replaced.
TEST(ShellTextsTests, TheAppInstallsItsEntriesAndIconIntoTheDataHomeOnly) {
  TemporaryFolder root;
  const std::string data = root / "data";
  const std::string tools = root / "tools";
  ::mkdir(tools.c_str(), 0700);
  for (const char* name : {"xdg-mime", "update-desktop-database"}) {
    const std::string script = tools + "/" + name;
    ASSERT_TRUE(writeFileAtomically(
        script, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.ran\"\n", 0700));
  }
  const DesktopInstall install{.appProgram = "/opt/lw/lanternwick",
                               .widgetProgram = "/opt/lw/lanternwick-widget",
                               .dataHome = data,
                               .pathFolders = {"tools", tools, "/usr/bin", "/bin"}};
  // Run where the relative folder holds the tools too: it is still never
  // searched.
  const std::string before = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(root.path().c_str()), 0);
  const DesktopInstallReport first = installDesktopFiles(install);
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_TRUE(first.problems.empty());
  EXPECT_TRUE(first.appEntryWritten);
  EXPECT_TRUE(first.widgetEntryWritten);
  EXPECT_EQ(readFile(data + "/applications/lanternwick.desktop", 1 << 16).value(),
            desktopEntryText("/opt/lw/lanternwick", {}, true, "/usr/bin/env").value());
  EXPECT_EQ(readFile(data + "/applications/lanternwick-widget.desktop", 1 << 16).value(),
            widgetEntryText("/opt/lw/lanternwick-widget", "/usr/bin/env").value());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data + "/icons/hicolor/scalable/apps/lanternwick.svg")));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QImage icon(QString::fromStdString(data + "/icons/hicolor/" + std::to_string(size) + "x" +
                                             std::to_string(size) + "/apps/lanternwick.png"));
    EXPECT_EQ(icon.size(), QSize(size, size));
  }
  EXPECT_EQ(first.commands,
            (std::vector<std::vector<std::string>>{
                {tools + "/update-desktop-database", "--quiet", data + "/applications"},
                {tools + "/xdg-mime", "default", "lanternwick.desktop", "x-scheme-handler/lanternwick"}}));
  QDeadlineTimer deadline(10000);
  while (!(QFileInfo::exists(QString::fromStdString(tools + "/xdg-mime.ran")) &&
           QFileInfo::exists(QString::fromStdString(tools + "/update-desktop-database.ran"))) &&
         !deadline.hasExpired())
    QThread::msleep(20);
  EXPECT_EQ(readFile(tools + "/xdg-mime.ran", 1024).value_or(""),
            tools + "/xdg-mime\ndefault\nlanternwick.desktop\nx-scheme-handler/lanternwick\n");

  // A name the user gave the entry stays; nothing is registered again.
  const std::string entry = data + "/applications/lanternwick.desktop";
  std::string edited = readFile(entry, 1 << 16).value();
  edited.replace(edited.find("Name=Lanternwick\n"), 17, "Name=My Lantern\n");
  ASSERT_TRUE(writeFileAtomically(entry, edited));
  const DesktopInstallReport again = installDesktopFiles(install);
  EXPECT_FALSE(again.appEntryWritten);
  EXPECT_FALSE(again.widgetEntryWritten);
  EXPECT_TRUE(again.commands.empty());
  EXPECT_EQ(readFile(entry, 1 << 16).value(), edited);

  // The app moved: the entry is written again for the program now running.
  DesktopInstall moved = install;
  moved.appProgram = "/home/u/src/lanternwick/build/lanternwick";
  EXPECT_TRUE(installDesktopFiles(moved).appEntryWritten);
  EXPECT_NE(readFile(entry, 1 << 16).value().find("\nExec=/home/u/src/lanternwick/build/lanternwick %u\n"),
            std::string::npos);
}

// The command line's `lanternwick` is a link in ~/.local/bin to the program
// that ran last, replaced when it names another; a file of that name that
// isn't a link stays the user's. What the app tells the user to type is the
// name only when PATH finds this program by it.
TEST(ShellTextsTests, EachStartLinksTheCommandIntoTheUsersBinFolder) {
  TemporaryFolder root;
  const std::string bin = root / "home/.local/bin";
  const std::string link = bin + "/lanternwick";
  const auto program = [&](const std::string& folder) {
    ::mkdir((root / folder).c_str(), 0700);
    const std::string path = root / (folder + "/lanternwick");
    EXPECT_TRUE(writeFileAtomically(path, "#!/bin/sh\n", 0700));
    return path;
  };
  const std::string built = program("build");
  const std::string moved = program("moved build");
  const auto installFrom = [&](const std::string& app, std::vector<std::string> pathFolders) {
    return installDesktopFiles({.appProgram = app,
                                .widgetProgram = std::nullopt,
                                .dataHome = root / "data",
                                .pathFolders = std::move(pathFolders),
                                .programLinkFolder = bin});
  };
  const auto target = [&] {
    return readLinkAt(AT_FDCWD, link).value_or("none");
  };

  // The first start: the folder is made; not on this session's PATH yet.
  DesktopInstallReport report = installFrom(built, {"/usr/bin", "/bin"});
  EXPECT_TRUE(report.problems.empty());
  EXPECT_TRUE(report.programLinked);
  EXPECT_EQ(target(), built);
  EXPECT_EQ(report.command, built);
  // On PATH from the next login; nothing to do again.
  report = installFrom(built, {bin, "/usr/bin"});
  EXPECT_FALSE(report.programLinked);
  EXPECT_EQ(report.command, "lanternwick");
  // The program moved: the link follows it.
  report = installFrom(moved, {bin, "/usr/bin"});
  EXPECT_TRUE(report.programLinked);
  EXPECT_EQ(target(), moved);
  EXPECT_EQ(report.command, "lanternwick");
  // A program PATH finds by its name (a package's) needs no link.
  ASSERT_EQ(::unlink(link.c_str()), 0);
  report = installFrom(built, {root / "build", bin});
  EXPECT_FALSE(report.programLinked);
  EXPECT_EQ(target(), "none");
  EXPECT_EQ(report.command, "lanternwick");
  // The user's own file of that name stays; the notice names the path.
  ASSERT_TRUE(writeFileAtomically(link, "#!/bin/sh\nexec my-lanternwick \"$@\"\n", 0700));
  report = installFrom(moved, {bin, "/usr/bin"});
  EXPECT_FALSE(report.programLinked);
  EXPECT_EQ(readFile(link, 1024).value_or(""), "#!/bin/sh\nexec my-lanternwick \"$@\"\n");
  EXPECT_EQ(report.command, "'" + moved + "'");
}

}  // namespace
}  // namespace lanternwick
