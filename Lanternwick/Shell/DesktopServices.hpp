#pragma once

// The model's ways out to this desktop, and everything else the app hands
// the model when it runs for real (the editor launcher, the autostart entry
// and the terminal launcher are the shell's classes beside this one; the
// widget's snapshot file is the model's own).

#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Seams.hpp"

#include <memory>
#include <string>

namespace lanternwick {

// Hands a URL to the desktop's handler for its scheme (or a file URL to the
// file's default application) through Qt; never a shell.
class DesktopURLOpener final : public URLOpener {
 public:
  void open(const std::string& url) override;
};

// Stands where the desktop notifier goes: the model's notifications are
// dropped until it is wired in.
class NoNotifications final : public NotificationSink {
 public:
  void post(const PendingNotification&) override {}
};

// The model's dependencies on this machine: the user's home and folders, the
// system clock, the machine's services and the desktop seams above, with the
// notifier and the hot key the caller made.
AppModel::Dependencies machineDependencies(std::shared_ptr<UserDefaults> defaults,
                                           std::shared_ptr<NotificationSink> notifier,
                                           std::shared_ptr<GlobalHotKey> hotKey);

}  // namespace lanternwick
