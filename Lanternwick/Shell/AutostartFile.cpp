/*
 * Keeps the login setting entirely in one file on disk: isEnabled reads it afresh and setEnabled
 * writes or removes it, with no copy of the state in memory. A change made by the desktop's own
 * settings therefore shows at the next call. Failures come back as a sentence, and an empty
 * optional means success.
 */
#include "Lanternwick/Shell/AutostartFile.hpp"

#include "LanternwickKit/Platform/DesktopEntryText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string_view>

namespace lanternwick {

namespace {

// An autostart entry is a few lines; anything larger is not ours.
constexpr std::size_t entrySizeLimit = 64 * 1024;

// Narrows the view without copying, so the result is valid only as long as the text behind it. The
// carriage return is dropped at the end alone, for files with CRLF line ends.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Whether the "[Desktop Entry]" group sets Hidden to true.
bool saysHidden(std::string_view text) {
  bool inEntry = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    // A last line without a newline is still read, and then leaves the rest empty, which ends the
    // loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with('[')) {
      // Any other group header switches this off again, so a Hidden key in an action's group
      // doesn't count.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inEntry || equals == std::string_view::npos) continue;
    // Spaces around the equals sign are allowed: "Hidden = true" matches. The value is compared
    // exactly, so "True" does not.
    if (trimmed(line.substr(0, equals)) == "Hidden" && trimmed(line.substr(equals + 1)) == "true") return true;
  }
  return false;
}

}  // namespace

// path_ is built from folder_, which relies on folder_ being declared first in the class.
AutostartFile::AutostartFile(std::string programPath, std::string configHome)
    : programPath_(std::move(programPath)),
      folder_(std::move(configHome) + "/autostart"),
      path_(folder_ + "/" + std::string(fileName)) {}

std::expected<std::string, std::string> AutostartFile::entryText(const std::string& programPath) {
  auto exec = desktopExecLine(programPath);
  if (!exec) return std::unexpected(exec.error().message);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Lanternwick\n"
         "Comment=Watches what your coding agents leave behind\n"
         "Exec=" +
         *exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartFile::isEnabled() const {
  auto text = readFile(path_, entrySizeLimit);
  return text && !saysHidden(*text);
}

std::optional<std::string> AutostartFile::setEnabled(bool enabled) {
  if (!enabled) {
    auto removed = removeAt(AT_FDCWD, path_);
    // A file that is already gone counts as turned off, so switching off twice succeeds.
    if (!removed && removed.error().errorNumber != ENOENT) return removed.error().message;
    return std::nullopt;
  }
  // The text is made before the disk is touched: a program path that can't be written as an Exec
  // line leaves neither a folder nor a file behind.
  auto text = entryText(programPath_);
  if (!text) return text.error();
  if (auto made = createFolders(folder_); !made) return made.error().message;
  // The app's own file: never written through a link planted in its place.
  if (auto written = writeStateFileAtomically(path_, *text); !written) return written.error().message;
  return std::nullopt;
}

}  // namespace lanternwick
