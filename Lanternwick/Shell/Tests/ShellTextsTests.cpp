// What the shell says and how it reads what it is given, without a window:
// the tray's texts and badge, links, the desktop entry's Exec quoting and
// where a popup opens.

#include "Lanternwick/Shell/AppLinks.hpp"
#include "Lanternwick/Shell/DesktopEntry.hpp"
#include "LanternwickKit/Platform/DesktopEntryText.hpp"
#include "Lanternwick/Shell/TrayLabel.hpp"
#include "Lanternwick/Testing/AppTesting.hpp"

#include <gtest/gtest.h>

#include <QImage>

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
  const std::string autostart = desktopEntryText("/usr/bin/lanternwick", {}, false).value();
  EXPECT_NE(autostart.find("\nExec=/usr/bin/lanternwick\n"), std::string::npos) << autostart;
  EXPECT_EQ(autostart.find("MimeType"), std::string::npos);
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
      {"room enough", {100, 100}, {100, 100}},
      {"at the right edge", {1900, 100}, {1600, 100}},
      {"at the bottom", {500, 1070}, {500, 680}},
      {"bottom right corner", {1919, 1079}, {1600, 680}},
      {"left of the screen", {-50, -20}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(popupPosition(c.cursor, size, screen), c.expected);
  }
  EXPECT_EQ(popupPosition({2000, 30}, size, QRect(1920, 0, 1280, 1024)), QPoint(2000, 30));
}

}  // namespace
}  // namespace lanternwick
