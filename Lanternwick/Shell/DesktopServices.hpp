#pragma once

// The model's ways out to this desktop: the widget's snapshot file, the
// user's editor, the autostart entry, and everything else the app hands the
// model when it runs for real.

#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Seams.hpp"

#include <memory>
#include <string>

namespace lanternwick {

// "<data home>/<app group>/widget.json", which the widget reads.
class WidgetSnapshotFile final : public WidgetWriter {
 public:
  explicit WidgetSnapshotFile(std::string path);
  static std::string standardPath();
  std::optional<std::string> write(const std::string& json) override;

 private:
  std::string path_;
};

// Opens a file with the desktop's handler for it (the line is not passed:
// the desktop's opener has no way to say it).
class DesktopEditor final : public EditorLauncher {
 public:
  void open(const std::string& path, int line) override;
};

// "<config home>/autostart/lanternwick.desktop", starting this program.
class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::string entryPath, std::string program);
  static std::string standardPath();
  bool isEnabled() const override;
  std::optional<std::string> setEnabled(bool enabled) override;

 private:
  std::string entryPath_;
  std::string program_;
};

// Stands where the desktop notifier goes: the model's notifications are
// dropped until it is wired in.
class NoNotifications final : public NotificationSink {
 public:
  void post(const PendingNotification&) override {}
};

// The model's dependencies on this machine: the user's home and folders, the
// system clock, the machine's services and the desktop seams above.
AppModel::Dependencies machineDependencies(std::shared_ptr<UserDefaults> defaults,
                                           std::shared_ptr<NotificationSink> notifier);

}  // namespace lanternwick
