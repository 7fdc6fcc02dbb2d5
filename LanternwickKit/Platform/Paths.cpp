/*
 * Works out folder paths from the environment, the password database and the running program's own
 * path. The XDG homes go through `baseFolder`, which falls back to `homeFolder`, and the app's
 * folders add `appFolderName` to them. Each call reads its sources afresh; nothing is cached or
 * created.
 */
#include "LanternwickKit/Platform/Paths.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace lanternwick {

namespace {

std::string passwordDatabaseHome() {
  std::string home = currentPasswordEntry().home;
  return home.starts_with('/') ? home : std::string();
}

std::string absoluteVariable(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return withoutTrailingSlash(value);
}

std::string baseFolder(const char* variable, std::string_view fallbackInHome) {
  std::string folder = absoluteVariable(variable);
  if (!folder.empty()) return folder;
  std::string home = homeFolder();
  // Avoids a doubled slash: a home of "/" gives "/.cache", not "//.cache".
  if (home == "/") home.clear();
  return home + "/" + std::string(fallbackInHome);
}

}  // namespace

PasswordEntry currentPasswordEntry() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // `sysconf` gives -1 when the system suggests no size; 16384 bytes are used then.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  struct passwd entry = {};
  struct passwd* result = nullptr;
  // The fields of `result` point into `buffer`, so they are copied into strings before it goes
  // away. A failed lookup and a user without an entry both give empty fields.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) return {};
  return {result->pw_dir != nullptr ? result->pw_dir : "", result->pw_shell != nullptr ? result->pw_shell : ""};
}

std::string homeFolder() {
  std::string home = absoluteVariable("HOME");
  if (!home.empty()) return home;
  home = passwordDatabaseHome();
  if (!home.empty()) return withoutTrailingSlash(home);
  return "/";
}

std::string dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::string cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }
std::string configHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }

std::string stateFolder() { return dataHome() + "/" + std::string(appFolderName); }
std::string cacheFolder() { return cacheHome() + "/" + std::string(appFolderName); }
std::string configFolder() { return configHome() + "/" + std::string(appFolderName); }

std::string resourceFolder() {
  const auto program = readLinkAt(AT_FDCWD, "/proc/self/exe");
  if (!program) return {};
  // Two steps up, from the program to its folder and then to the prefix: "/usr/bin/app" leads to
  // "/usr/share/lanternwick". A prefix of "/" is emptied below so that the path starts with one
  // slash.
  const std::string prefix = parentFolder(parentFolder(*program));
  if (prefix.empty()) return {};
  return (prefix == "/" ? std::string() : prefix) + "/share/lanternwick";
}

}  // namespace lanternwick
