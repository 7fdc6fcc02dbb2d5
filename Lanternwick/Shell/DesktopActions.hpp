#pragma once

// The file manager, the browser and the clipboard of this desktop.

#include "Lanternwick/Model/Seams.hpp"

#include <QDBusConnection>
#include <QString>

#include <string>

namespace lanternwick {

class FreedesktopDesktop final : public Desktop {
 public:
  // `bus` is where the file manager is looked for: the session's, unless a
  // test hands in a private one.
  explicit FreedesktopDesktop(QDBusConnection bus = QDBusConnection::sessionBus()) : bus_(std::move(bus)) {}

  // Asks the session's file manager (org.freedesktop.FileManager1) to show
  // the item selected; when none answers, runs xdg-open on the item's folder.
  void reveal(const std::string& path) override;
  // Runs xdg-open on http and https addresses only.
  void openURL(const std::string& url) override;
  void copyText(const std::string& text) override;
  // The terminal `$TERMINAL` or x-terminal-emulator names, in the folder.
  std::optional<std::string> openTerminal(const std::string& folder) override;

  // The folder that holds `path` (made absolute, trailing slashes dropped):
  // what the fallback opens.
  static QString enclosingFolder(const std::string& path);

 private:
  QDBusConnection bus_;
};

}  // namespace lanternwick
