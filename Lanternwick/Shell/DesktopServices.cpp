#include "Lanternwick/Shell/DesktopServices.hpp"

#include "Lanternwick/Shell/DesktopActions.hpp"
#include "Lanternwick/Shell/DesktopEntry.hpp"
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

WidgetSnapshotFile::WidgetSnapshotFile(std::string path) : path_(std::move(path)) {}

std::string WidgetSnapshotFile::standardPath() {
  const std::string group(buildSetting(buildSettingKey::appGroup).value_or(appFolderName));
  return dataHome() + "/" + (group.empty() ? std::string(appFolderName) : group) + "/widget.json";
}

std::optional<std::string> WidgetSnapshotFile::write(const std::string& json) {
  const auto slash = path_.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto made = createFolders(path_.substr(0, slash)); !made) return made.error().message;
  }
  if (auto written = writeStateFileAtomically(path_, json); !written) return written.error().message;
  return std::nullopt;
}

void DesktopEditor::open(const std::string& path, int) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

XdgAutostart::XdgAutostart(std::string entryPath, std::string program)
    : entryPath_(std::move(entryPath)), program_(std::move(program)) {}

std::string XdgAutostart::standardPath() { return configHome() + "/autostart/lanternwick.desktop"; }

bool XdgAutostart::isEnabled() const { return statAt(AT_FDCWD, entryPath_).has_value(); }

std::optional<std::string> XdgAutostart::setEnabled(bool enabled) {
  if (!enabled) {
    auto removed = removeAt(AT_FDCWD, entryPath_);
    if (!removed && removed.error().errorNumber != ENOENT) return removed.error().message;
    return std::nullopt;
  }
  const auto slash = entryPath_.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto made = createFolders(entryPath_.substr(0, slash)); !made) return made.error().message;
  }
  const std::string text = desktopEntryText(program_, {}, false) + "X-GNOME-Autostart-enabled=true\n";
  if (auto written = writeStateFileAtomically(entryPath_, text); !written) return written.error().message;
  return std::nullopt;
}

AppModel::Dependencies machineDependencies(std::shared_ptr<UserDefaults> defaults,
                                           std::shared_ptr<NotificationSink> notifier) {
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
      .widget = std::make_shared<WidgetSnapshotFile>(WidgetSnapshotFile::standardPath()),
      .editor = std::make_shared<DesktopEditor>(),
      .autostart = std::make_shared<XdgAutostart>(XdgAutostart::standardPath(),
                                                  QCoreApplication::applicationFilePath().toStdString()),
      .desktop = std::make_shared<FreedesktopDesktop>(),
  };
  if (auto pack = RulePackStore::loadBundled(resourceFolder())) {
    dependencies.bundledPack = std::move(*pack);
  } else {
    dependencies.bundledPack = std::unexpected(errorMessage(pack.error()));
  }
  return dependencies;
}

}  // namespace lanternwick
