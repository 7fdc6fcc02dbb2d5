#pragma once

// Where the system keeps things on this machine: the user's home folder, the
// XDG base folders and the app's own state and cache folders under them.
// Paths as plain text are in RuleEngine/Text/PathText.hpp.

#include <string>
#include <string_view>

namespace lanternwick {

// The name of the app's folder under the XDG data, cache and config homes.
inline constexpr std::string_view appFolderName = "Lanternwick";

// $HOME when it is an absolute path, else the home folder of the current user
// in the password database, else "/". Never ends with "/" (except "/" itself).
std::string homeFolder();

// The current user's entry in the password database: home folder and login
// shell, each empty when the entry or the field is missing.
struct PasswordEntry {
  std::string home;
  std::string shell;
};
PasswordEntry currentPasswordEntry();

// $XDG_DATA_HOME, $XDG_CACHE_HOME and $XDG_CONFIG_HOME when they are absolute
// paths (relative values are ignored, as the XDG rules require), else
// ~/.local/share, ~/.cache and ~/.config.
std::string dataHome();
std::string cacheHome();
std::string configHome();

// "<data home>/Lanternwick": the state folder that holds the app's records
// (history, logs, the installed rule pack). Not created by this call.
std::string stateFolder();

// "<cache home>/Lanternwick": data that can be rebuilt at any time.
std::string cacheFolder();

// "<config home>/Lanternwick".
std::string configFolder();

// "<prefix>/share/lanternwick": the read-only resources installed with the
// program (the built-in rule pack), where the running program is
// "<prefix>/bin/<name>" (or any other folder directly under the prefix, as in
// the build folder). Found from the program itself, never from the
// environment, since the rule pack names commands that get run. Empty when the
// program's own path can't be read.
std::string resourceFolder();

}  // namespace lanternwick
