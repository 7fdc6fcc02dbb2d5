// The Trash's reading of ".trashinfo" files end to end, from files on disk
// (slow: TrashInfoFuzz reads the same texts in memory). Feeds arbitrary bytes
// to it as the home trash, a "$topdir/.Trash-$uid" trash and a "$topdir/.Trash/$uid" trash
// hold them (another program, or the user, may have written them). Beyond not
// crashing, it checks what put back relies on: an entry always names an
// absolute original path, a relative "Path=" placed on the trash's volume
// (and never one with a NUL byte). TrashInfoFuzz checks the percent forms.

#include "LanternwickKit/System/SystemTrash.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzFiles.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

void checkTrash(const std::string& relativeTrash, std::string_view info) {
  const ScratchFolder& scratch = scratchFolder();
  scratch.write(relativeTrash + "/info/item.trashinfo", info);
  scratch.write(relativeTrash + "/files/item", "");
  const std::string trashFolder = scratch.path() + "/" + relativeTrash;
  auto entries = SystemTrash::entries(trashFolder);
  check(entries.size() <= 1);
  auto byPath = SystemTrash::entryForTrashedPath(trashFolder + "/files/item");
  check(byPath.has_value() == !entries.empty());
  for (const auto& entry : entries) {
    check(entry.name == "item");
    check(entry == *byPath);
    check(!entry.originalPath.empty() && entry.originalPath.front() == '/');
    check(entry.originalPath.find('\0') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  scratchFolder().clear();
  checkTrash("home/.local/share/Trash", text);
  checkTrash("volume/.Trash-1000", text);
  checkTrash("other/.Trash/1000", text);

  return 0;
}
