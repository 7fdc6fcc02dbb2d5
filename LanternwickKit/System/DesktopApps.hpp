#pragma once

// The icons of the installed applications, for the programs that listen on a
// port: read once from the desktop entries ("*.desktop" in the applications
// folders of the XDG data folders), off the GUI thread. A Flatpak or snap
// path names its app; any other path is matched, by its real path, against
// the program an entry starts (TryExec, else Exec's program, past an "env"
// and its assignments). An entry's Icon is what it gives: a theme icon's
// name or an absolute file.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lanternwick {

class DesktopApps {
 public:
  // A bare program's path, or nothing (`SystemFacts::commandPath`).
  using CommandLookup = std::function<std::optional<std::string>(std::string_view command)>;

  // Reads every entry in `folders`; an earlier folder wins (the user's
  // first). A bare program is found with `commandPath`. Unreadable folders
  // and entries, and entries without an Icon, are passed over.
  static DesktopApps read(const std::vector<std::string>& folders, const CommandLookup& commandPath);

  // The Icon of the app the executable belongs to, or nothing.
  std::optional<std::string> iconFor(std::string_view executablePath) const;

 private:
  std::unordered_map<std::string, std::string> byProgram_;  // real program path → Icon
  std::unordered_map<std::string, std::string> byID_;       // desktop id → Icon
};

// "<data home>/applications", then "<folder>/applications" for each folder of
// $XDG_DATA_DIRS (by default /usr/local/share and /usr/share), each once.
std::vector<std::string> applicationFolders();

// The app id a sandboxed path names: ".../flatpak/app/<id>/..." or
// "/snap/<name>/...". Nothing for any other path.
std::optional<std::string> sandboxedAppID(std::string_view executablePath);

}  // namespace lanternwick
