/*
 * Builds two icon tables from desktop entry files and answers which icon belongs to a running
 * executable. read() walks the folders in order, parses each entry, and files its icon under the
 * entry's id and, where it can be resolved, under the real path of its program. iconFor() takes
 * the id table for Flatpak and snap paths and the program table for the rest. Both sides pass
 * program paths through canonicalPath(), so a symbolic link and its target meet at the same key.
 */
#include "LanternwickKit/System/DesktopApps.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <ranges>

namespace lanternwick {
namespace {

constexpr std::size_t entryReadLimit = 1024 * 1024;

struct DesktopEntry {
  std::string tryExec, exec, icon;
};

std::string_view trimmed(std::string_view text) {
  // Stripping the carriage return lets files with Windows line ends match the group header and
  // keys too.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The [Desktop Entry] group's TryExec, Exec and Icon; other groups (actions)
// are skipped.
std::optional<DesktopEntry> parseEntry(std::string_view text) {
  DesktopEntry entry;
  bool inMain = false;
  for (const auto part : std::views::split(text, '\n')) {
    const std::string_view line = trimmed(std::string_view(part.begin(), part.end()));
    if (line.starts_with('[')) {
      // Only the exact header opens the group. An action group closes it again, so an action's own
      // Exec or Icon can't overwrite the application's.
      inMain = line == "[Desktop Entry]";
      continue;
    }
    if (!inMain) continue;
    // Splits at the first "=" only, so "Exec=env A=1 app" keeps "env A=1 app" as its value.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string value(trimmed(line.substr(equals + 1)));
    // Keys must match exactly, so a translated "Icon[de]" is passed over; when a key repeats in
    // the group, the last one counts.
    if (key == "TryExec") entry.tryExec = value;
    if (key == "Exec") entry.exec = value;
    if (key == "Icon") entry.icon = value;
  }
  if (entry.icon.empty()) return std::nullopt;
  return entry;
}

// The program an Exec line starts: its first word (quotes honoured), past an
// "env" and its assignments.
std::string execProgram(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  // `started` is kept apart from the word's text so that an empty pair of quotes still makes a
  // word. The line "\"/opt/My App/run\" %U" gives "/opt/My App/run" and "%U".
  bool quoted = false, started = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if (c == '\\' && quoted && i + 1 < exec.size()) {
      word += exec[++i];
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (started) words.push_back(word);
      word.clear();
      started = false;
    } else {
      word += c;
      started = true;
    }
  }
  if (started) words.push_back(word);
  std::size_t index = 0;
  const auto baseName = [](std::string_view path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    return path.substr(path.rfind('/') + 1);
  };
  if (index < words.size() && baseName(words[index]) == "env") {
    ++index;
    // "env A=1 /usr/bin/app" moves past "env" and "A=1" and returns "/usr/bin/app". If nothing
    // follows the assignments, the result is empty.
    while (index < words.size() && words[index].find('=') != std::string::npos && !words[index].starts_with('-'))
      ++index;
  }
  return index < words.size() ? words[index] : std::string();
}

std::string realProgram(const std::string& program, const DesktopApps::CommandLookup& commandPath) {
  if (program.empty()) return {};
  // A path with a slash is never looked up on the PATH: an absolute one is resolved, a relative
  // one gives nothing.
  if (program.find('/') != std::string::npos) return program.starts_with('/') ? canonicalPath(program) : std::string();
  const auto found = commandPath(program);
  return found ? canonicalPath(*found) : std::string();
}

std::vector<std::string> entryFiles(const std::string& folder) {
  std::vector<std::string> names;
  auto opened = openAt(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
  if (!opened) return names;
  forEachFolderEntry(opened->get(), [&](std::string_view name, unsigned char) {
    if (name.ends_with(".desktop")) names.emplace_back(name);
  });
  // A folder lists its entries in no fixed order. Since the first entry for a program wins in
  // read(), sorting makes the winner the same on each run.
  std::ranges::sort(names);
  return names;
}

}  // namespace

DesktopApps DesktopApps::read(const std::vector<std::string>& folders, const CommandLookup& commandPath) {
  DesktopApps apps;
  for (const std::string& folder : folders) {
    for (const std::string& name : entryFiles(folder)) {
      const auto text = readFile(folder + "/" + name, entryReadLimit);
      if (!text) continue;
      const auto entry = parseEntry(*text);
      if (!entry) continue;
      // Filed by id before the program is looked at, so an entry whose program is a launcher or
      // can't be found still answers by id. "org.example.App.desktop" is filed as
      // "org.example.App". try_emplace keeps the icon of an earlier folder.
      apps.byID_.try_emplace(name.substr(0, name.size() - std::string_view(".desktop").size()), entry->icon);
      // A launcher (flatpak run, snap run) starts every app alike: it names none.
      const std::string program =
          realProgram(entry->tryExec.empty() ? execProgram(entry->exec) : entry->tryExec, commandPath);
      const std::string_view programName = std::string_view(program).substr(program.rfind('/') + 1);
      if (program.empty() || programName == "flatpak" || programName == "snap") continue;
      apps.byProgram_.try_emplace(program, entry->icon);
    }
  }
  return apps;
}

std::optional<std::string> DesktopApps::iconFor(std::string_view executablePath) const {
  if (executablePath.empty()) return std::nullopt;
  if (const auto id = sandboxedAppID(executablePath)) {
    const auto found = byID_.find(*id);
    // Without a matching entry the id itself is returned as the icon's name.
    return found != byID_.end() ? found->second : *id;
  }
  const auto found = byProgram_.find(canonicalPath(std::string(executablePath)));
  if (found == byProgram_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> applicationFolders() {
  // The user's folder comes first because read() lets earlier folders win.
  std::vector<std::string> folders{dataHome() + "/applications"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // An empty variable counts as unset.
  const std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  for (const auto part : std::views::split(list, ':')) {
    std::string folder(part.begin(), part.end());
    // Drops relative folders and the empty pieces that doubled colons leave.
    if (!folder.starts_with('/')) continue;
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    folder += "/applications";
    if (std::ranges::find(folders, folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

std::optional<std::string> sandboxedAppID(std::string_view executablePath) {
  std::vector<std::string_view> parts;
  for (const auto part : std::views::split(executablePath, '/')) {
    const std::string_view piece(part.begin(), part.end());
    // Empty and "." pieces are dropped so that doubled slashes don't shift the positions tested
    // below.
    if (!piece.empty() && piece != ".") parts.push_back(piece);
  }
  // "/var/lib/flatpak/app/org.example.App/current" gives "org.example.App"; the bound makes sure a
  // piece follows "app".
  for (std::size_t i = 0; i + 2 < parts.size(); ++i) {
    if (parts[i] == "flatpak" && parts[i + 1] == "app") return std::string(parts[i + 2]);
  }
  // "/snap/demo/12/run" gives "demo". "/snap/bin" holds the commands of all snaps, so "bin" is no
  // app's name.
  if (executablePath.starts_with("/snap/") && parts.size() >= 3 && parts[1] != "bin") return std::string(parts[1]);
  return std::nullopt;
}

}  // namespace lanternwick
