/*
 * Gives GUI tests a process environment apart from the user's, and a bus daemon for a test that
 * wants one. The variables are set before the QApplication is made, because Qt reads the platform
 * and its folders from them. The folder outlives the application that uses its paths.
 */
#include "Lanternwick/Testing/AppTesting.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace lanternwick {

void OffscreenAppEnvironment::SetUp() {
  // Another file of the program registered one too, and it was set up first.
  if (QCoreApplication::instance() != nullptr) return;
  folder_ = std::make_unique<QTemporaryDir>();
  const std::string root = folder_->path().toStdString();
  ::mkdir((root + "/run").c_str(), 0700);
  const std::pair<const char*, std::string> variables[] = {
      {"HOME", root},
      {"XDG_CONFIG_HOME", root + "/.config"},
      {"XDG_DATA_HOME", root + "/.local/share"},
      {"XDG_CACHE_HOME", root + "/.cache"},
      {"XDG_STATE_HOME", root + "/.local/state"},
      {"XDG_RUNTIME_DIR", root + "/run"},
      {"QT_QPA_PLATFORM", "offscreen"},
      {"TZ", "UTC"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"LW_REDUCE_MOTION", "1"},
  };
  for (const auto& [name, value] : variables) ::setenv(name, value.c_str(), 1);
  // The tests never reach the desktop's session bus, its portal or its tray.
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  // QApplication keeps references to argc and argv for as long as it lives, so they are static
  // rather than locals of SetUp.
  static int argc = 1;
  static char name[] = "app-tests";
  static char* argv[] = {name, nullptr};
  application_ = std::make_unique<QApplication>(argc, argv);
  ASSERT_TRUE(Studio::registerFonts());
  Appearance::shared().setMode(AppearanceMode::light);
}

// An environment whose SetUp returned early holds two null pointers, so both resets do nothing
// there.
void OffscreenAppEnvironment::TearDown() {
  application_.reset();
  folder_.reset();
}

SessionBusDaemon::SessionBusDaemon() {
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  // The daemon prints its address as one line on standard output. If it doesn't start within 5
  // seconds or prints nothing within 10 more, address_ stays empty.
  if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(10000)) {
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
}

SessionBusDaemon::~SessionBusDaemon() {
  daemon_.terminate();
  // A daemon that ignores the polite request for 5 seconds is killed.
  if (!daemon_.waitForFinished(5000)) daemon_.kill();
}

}  // namespace lanternwick
