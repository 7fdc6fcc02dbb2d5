#pragma once

// What the app puts into the user's desktop on each start, so that its
// launcher, its links and its widget work without an install step: its
// desktop entry and the widget's in "<data home>/applications", its icon
// under "<data home>/icons/hicolor", and itself as the handler of
// "lanternwick:" links (through xdg-mime and update-desktop-database, where
// present), and a link named "lanternwick" to the program in the user's
// ~/.local/bin, so the command line's `lanternwick status` works. Only the
// user's own folders are written, never a system folder. An entry or a link
// already there is left as the user may have changed it, unless it starts
// another program (the app moved, or another build ran); a file of the
// link's name that isn't a link is the user's and stays.

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct DesktopInstall {
  std::string appProgram;                    // absolute
  std::optional<std::string> widgetProgram;  // absolute; none leaves the widget's entry out
  std::string dataHome;
  // Where xdg-mime, update-desktop-database and env are looked for: only
  // the absolute folders count.
  std::vector<std::string> pathFolders;
  // Where the "lanternwick" link goes (~/.local/bin); empty makes none.
  std::string programLinkFolder;
};

struct DesktopInstallReport {
  bool appEntryWritten = false;
  bool widgetEntryWritten = false;
  bool programLinked = false;
  // What a user types to reach this program: "lanternwick" when PATH finds
  // it by that name, else its path (quoted for a shell when it needs to be).
  // A new ~/.local/bin is on PATH only from the next login.
  std::string command;
  // The programs started to register the link handler, each as its argv.
  std::vector<std::vector<std::string>> commands;
  // What couldn't be written, a sentence each (for the system log).
  std::vector<std::string> problems;
};

DesktopInstallReport installDesktopFiles(const DesktopInstall& install);

// The widget program that belongs with the app at `appProgram`: beside it
// (installed), else in the build's widget folder next to the app's.
std::optional<std::string> widgetProgramBeside(const std::string& appProgram);

// "<folder>/<name>" for the first absolute folder holding an executable file
// of that name.
std::optional<std::string> findProgram(const std::string& name, const std::vector<std::string>& folders);

// The absolute folders of $PATH.
std::vector<std::string> absolutePathFolders();

}  // namespace lanternwick
