/*
 * Puts together what the model needs to run on the real machine. `machineDependencies` builds the
 * set in one go, taking over the caller's defaults, notifier and hot key, and fills in the bundled
 * rule pack last, as loading it can fail. The application object must exist by then, because the
 * autostart entry is given the running program's path.
 */
#include "Lanternwick/Shell/DesktopServices.hpp"

#include "Lanternwick/Model/Status/AppGroupWidgetWriter.hpp"
#include "Lanternwick/Shell/AutostartFile.hpp"
#include "Lanternwick/Shell/DesktopActions.hpp"
#include "Lanternwick/Shell/DesktopEntry.hpp"
#include "Lanternwick/Shell/SchemeEditorLauncher.hpp"
#include "LanternwickKit/Platform/BuildSettings.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/RulePackStore.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <fcntl.h>

namespace lanternwick {

void DesktopURLOpener::open(const std::string& url) {
  // Strict mode makes a malformed URL invalid instead of letting Qt repair it into something the
  // caller didn't ask for. The result is dropped, so the caller isn't told of a failure.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

AppModel::Dependencies machineDependencies(std::shared_ptr<UserDefaults> defaults,
                                           std::shared_ptr<NotificationSink> notifier,
                                           std::shared_ptr<GlobalHotKey> hotKey) {
  auto clock = std::make_shared<SystemClock>();
  AppModel::Dependencies dependencies{
      .home = homeFolder(),
      .stateFolder = stateFolder(),
      .clock = clock,
      .scheduler = std::make_shared<EventLoopScheduler>(),
      .tasks = std::make_shared<Tasks>(),
      .services = std::make_shared<SystemServiceFactory>(),
      .defaults = std::move(defaults),
      .build = std::make_shared<BuiltInfo>(),
      .notifier = std::move(notifier),
      .widget = std::make_shared<AppGroupWidgetWriter>(BuiltInfo{}),
      .editor = std::make_shared<SchemeEditorLauncher>(std::make_shared<DesktopURLOpener>()),
      .autostart = std::make_shared<AutostartFile>(QCoreApplication::applicationFilePath().toStdString(), configHome()),
      .desktop = std::make_shared<FreedesktopDesktop>(),
      .hotKey = std::move(hotKey),
  };
  // A failed load doesn't stop the start: its message is kept in place of the pack, for the model
  // to deal with.
  if (auto pack = RulePackStore::loadBundled(resourceFolder())) {
    dependencies.bundledPack = std::move(*pack);
  } else {
    dependencies.bundledPack = std::unexpected(errorMessage(pack.error()));
  }
  return dependencies;
}

}  // namespace lanternwick
