// Feeds arbitrary bytes, in memory, to the launcher's reading of the
// desktop's MIME associations ("mimeapps.list") and of an application's
// desktop entry, as any program the user installed may have written them;
// DesktopFilesFuzz does the same from files (slow). The input is the list, a
// NUL, then the entry. Beyond not crashing, it checks what choosing an editor
// relies on:
// - line ends written as CR LF read as line feeds do;
// - a list never names an application that isn't installed, a default or
//   added association naming an installed one always counts, and more
//   applications installed never take a handler away;
// - an entry marked Hidden never lists a type;
// and that a path put into an editor's link keeps only the characters a URL
// path may hold and reads back as it was.

#include "Lanternwick/Shell/SchemeEditorLauncher.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzText.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

constexpr std::string_view mimeType = "x-scheme-handler/zed";

bool noneInstalled(std::string_view) { return false; }
bool zedInstalled(std::string_view id) { return id == "zed.desktop"; }
bool allInstalled(std::string_view) { return true; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view list = input.substr(0, split);
  const std::string_view entry = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const bool named = SchemeEditorLauncher::listNamesHandler(list, mimeType, zedInstalled);
  check(SchemeEditorLauncher::listNamesHandler(withCarriageReturns(list), mimeType, zedInstalled) == named);
  check(!SchemeEditorLauncher::listNamesHandler(list, mimeType, noneInstalled));
  check(!named || SchemeEditorLauncher::listNamesHandler(list, mimeType, allInstalled));
  for (const char* group : {"Default Applications", "Added Associations"}) {
    const std::string withZed = std::string(list) + "\n[" + group + "]\n" + std::string(mimeType) + "=zed.desktop\n";
    check(SchemeEditorLauncher::listNamesHandler(withZed, mimeType, zedInstalled));
  }

  const bool lists = SchemeEditorLauncher::entryListsType(entry, mimeType);
  check(SchemeEditorLauncher::entryListsType(withCarriageReturns(entry), mimeType) == lists);
  const std::string hidden = std::string(entry) + "\n[Desktop Entry]\nHidden=true\n";
  check(!SchemeEditorLauncher::entryListsType(hidden, mimeType));

  const std::string encoded = SchemeEditorLauncher::percentEncodedPath(input);
  std::string decoded;
  for (std::size_t at = 0; at < encoded.size(); ++at) {
    const char c = encoded[at];
    check(c > 0x20 && c < 0x7f && c != '#' && c != '?' && c != '[' && c != ']');
    if (c != '%') {
      decoded += c;
      continue;
    }
    check(at + 2 < encoded.size() && hexValue(encoded[at + 1]) >= 0 && hexValue(encoded[at + 2]) >= 0);
    decoded += static_cast<char>(hexValue(encoded[at + 1]) * 16 + hexValue(encoded[at + 2]));
    at += 2;
  }
  check(decoded == input);
  return 0;
}
