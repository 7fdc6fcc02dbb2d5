/*
 * Builds a URL that opens a file in an editor and hands it to the URL opener. The first of
 * `knownEditors` whose scheme has a handler gets the path and line; with none, a plain file URL is
 * used. The default handler test searches the desktop's MIME lists first and the application
 * entries after them, reading the files again on each check. The key file helpers hand out views
 * into the text they parse, so that text has to outlive them.
 */
#include "Lanternwick/Shell/SchemeEditorLauncher.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"

#include <cstdlib>
#include <filesystem>

namespace lanternwick {

namespace {

// MIME lists and application entries are small; a larger file is skipped.
constexpr std::size_t listSizeLimit = 1024 * 1024;

// A carriage return is dropped at the end only, which lets files with CRLF line ends parse the
// same.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Empty items are skipped: "a.desktop;;b.desktop;" gives two.
std::vector<std::string_view> splitList(std::string_view value) {
  std::vector<std::string_view> items;
  while (!value.empty()) {
    const auto end = value.find(';');
    auto item = trimmed(value.substr(0, end));
    if (!item.empty()) items.push_back(item);
    // For the last item `end + 1` would wrap to 0 and remove nothing, so the loop has to stop
    // here.
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + 1);
  }
  return items;
}

// Calls `visit(group, key, value)` for every entry of a key file.
template <typename Visit>
void forEachEntry(std::string_view text, Visit visit) {
  // Stays empty until the first header, so entries above it are visited with an empty group.
  std::string_view group;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with('[') && line.ends_with(']')) {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    const auto equals = line.find('=');
    if (line.empty() || line.starts_with('#') || equals == std::string_view::npos) continue;
    // Split at the first '=': "Exec=a --x=1" gives the key "Exec" and the value "a --x=1".
    visit(group, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
  }
}

// An empty variable counts as unset and gives the fallback; one with only relative entries gives
// an empty list.
std::vector<std::string> folderList(const char* variable, const std::string& fallback) {
  std::vector<std::string> folders;
  const char* value = std::getenv(variable);
  std::string_view list = value && *value ? std::string_view(value) : std::string_view(fallback);
  while (!list.empty()) {
    const auto end = list.find(':');
    auto folder = list.substr(0, end);
    // Relative entries are ignored, as the base-folder rules say.
    if (folder.starts_with('/')) folders.emplace_back(folder);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return folders;
}

// The ID is joined to a folder path, so one with a slash or a leading dot is refused. A file that
// can't be examined counts as not installed, since the error code overload doesn't throw.
bool isInstalled(std::string_view desktopID, const std::vector<std::string>& dataFolders) {
  if (desktopID.find('/') != std::string_view::npos || desktopID.starts_with('.')) return false;
  for (const auto& folder : dataFolders) {
    std::error_code error;
    if (std::filesystem::is_regular_file(folder + "/applications/" + std::string(desktopID), error)) return true;
  }
  return false;
}

}  // namespace

SchemeEditorLauncher::SchemeEditorLauncher(std::shared_ptr<URLOpener> opener, HandlerTest hasHandler)
    : opener_(std::move(opener)), hasHandler_(std::move(hasHandler)) {
  if (!hasHandler_)
    hasHandler_ = [](const std::string& mimeType) {
      // The folders are read from the environment at each call, not kept from construction.
      return hasRegisteredHandler(mimeType, Folders::fromEnvironment());
    };
}

std::string SchemeEditorLauncher::percentEncodedPath(std::string_view path) {
  // The characters a URL path keeps as they are (RFC 3986 pchar and "/").
  constexpr std::string_view kept = "!$&'()*+,-./:;=@_~";
  constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  // Unsigned, so that the shift and mask give indexes 0 to 15: the byte 0xC3 gives 12 and 3, hence
  // "%C3". A negative char would index outside `hex`.
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       kept.find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 0xF];
    }
  }
  return encoded;
}

// The order of `knownEditors` is the order of preference.
std::string SchemeEditorLauncher::urlFor(const std::string& path, int line) const {
  const std::string encoded = percentEncodedPath(path);
  for (const auto& editor : knownEditors) {
    const std::string scheme(editor.scheme);
    if (!hasHandler_("x-scheme-handler/" + scheme)) continue;
    return scheme + "://file" + encoded + ":" + std::to_string(line);
  }
  // This form has no place for the line, which is dropped.
  return "file://" + encoded;
}

void SchemeEditorLauncher::open(const std::string& path, int line) { opener_->open(urlFor(path, line)); }

SchemeEditorLauncher::Folders SchemeEditorLauncher::Folders::fromEnvironment() {
  Folders folders;
  folders.config.push_back(configHome());
  for (auto& folder : folderList("XDG_CONFIG_DIRS", "/etc/xdg")) folders.config.push_back(std::move(folder));
  folders.data.push_back(dataHome());
  for (auto& folder : folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
    folders.data.push_back(std::move(folder));
  return folders;
}

// One match anywhere is enough, so the folder order affects only how soon the search ends.
bool SchemeEditorLauncher::hasRegisteredHandler(const std::string& mimeType, const Folders& folders) {
  std::vector<std::string> lists;
  for (const auto& folder : folders.config) lists.push_back(folder + "/mimeapps.list");
  for (const auto& folder : folders.data) lists.push_back(folder + "/applications/mimeapps.list");
  for (const auto& list : lists) {
    auto text = readFile(list, listSizeLimit);
    // A list can still name an application that is gone, so the ID counts only when its entry file
    // exists in a data folder.
    if (text && listNamesHandler(*text, mimeType, [&](std::string_view id) { return isInstalled(id, folders.data); }))
      return true;
  }
  // No list named an installed handler, so look for an application that declares the type itself.
  // Only files directly in each folder are looked at, not those in subfolders.
  for (const auto& folder : folders.data) {
    std::error_code error;
    // Stepped with an error code: a folder that can't be read further ends
    // its walk instead of throwing.
    for (std::filesystem::directory_iterator entry(folder + "/applications", error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().extension() != ".desktop") continue;
      auto text = readFile(entry->path().string(), listSizeLimit);
      if (text && entryListsType(*text, mimeType)) return true;
    }
  }
  return false;
}

bool SchemeEditorLauncher::listNamesHandler(std::string_view listText, std::string_view mimeType,
                                            const std::function<bool(std::string_view desktopID)>& installed) {
  bool named = false;
  forEachEntry(listText, [&](std::string_view group, std::string_view key, std::string_view value) {
    if (key != mimeType || (group != "Default Applications" && group != "Added Associations")) return;
    // Once one ID is installed, the short circuit spares the file checks for the rest.
    for (auto id : splitList(value)) named = named || installed(id);
  });
  return named;
}

// Both flags are gathered over the whole text and combined at the end, because "Hidden" may come
// after "MimeType". Keys in other groups, such as those of an entry's extra actions, don't count.
bool SchemeEditorLauncher::entryListsType(std::string_view entryText, std::string_view mimeType) {
  bool lists = false;
  bool hidden = false;
  forEachEntry(entryText, [&](std::string_view group, std::string_view key, std::string_view value) {
    if (group != "Desktop Entry") return;
    if (key == "Hidden" && value == "true") hidden = true;
    if (key == "MimeType")
      for (auto item : splitList(value)) lists = lists || item == mimeType;
  });
  return lists && !hidden;
}

}  // namespace lanternwick
