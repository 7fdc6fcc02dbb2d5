// Feeds arbitrary bytes to the launcher's reading of the desktop's MIME
// associations ("mimeapps.list") and of an application's desktop entry, from
// files end to end (slow: DesktopListsFuzz reads the same texts in memory),
// as any program the user installed may have written them. The input is the
// list, a NUL, then the entry. Beyond not crashing, it checks what choosing an
// editor relies on:
// - line ends written as CR LF read as line feeds do;
// - an application that isn't installed is never the handler;
// - an entry marked Hidden never is, and a default naming an installed
//   application always is.
// DesktopListsFuzz checks the percent form of a path put into an editor's link.

#include "Lanternwick/Shell/SchemeEditorLauncher.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzFiles.hpp"
#include "fuzz/FuzzText.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

constexpr const char* mimeType = "x-scheme-handler/zed";

// The answer for one list and one entry; the entry is installed as
// "zed.desktop" when `installed`.
bool handled(std::string_view list, std::string_view entry, bool installed) {
  const ScratchFolder& scratch = scratchFolder();
  scratch.clear();
  scratch.write("config/mimeapps.list", list);
  scratch.write(installed ? "data/applications/zed.desktop" : "data/other/zed.desktop", entry);
  const SchemeEditorLauncher::Folders folders{{scratch.path() + "/config"}, {scratch.path() + "/data"}};
  return SchemeEditorLauncher::hasRegisteredHandler(mimeType, folders);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view list = input.substr(0, split);
  const std::string_view entry = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const bool answer = handled(list, entry, true);
  check(handled(withCarriageReturns(list), withCarriageReturns(entry), true) == answer);
  check(!handled(list, entry, false));
  const std::string hidden = std::string(entry) + "\n[Desktop Entry]\nHidden=true\n";
  const bool fromListAlone = handled(list, "", true);
  check(handled(list, hidden, true) == fromListAlone);
  check(!fromListAlone || answer);
  const std::string named = std::string(list) + "\n[Default Applications]\n" + mimeType + "=zed.desktop\n";
  check(handled(named, entry, true));
  return 0;
}
