// Feeds arbitrary bytes to the Trash's reading of ".trashinfo" texts, in
// memory, as the home trash, a "$topdir/.Trash-$uid" trash and a
// "$topdir/.Trash/$uid" trash hold them (another program, or the user, may
// have written them); TrashFilesFuzz does the same from files. Beyond not
// crashing, it checks what put back relies on: an entry always names an
// absolute original path (a relative "Path=" placed on the trash's volume,
// and never one with a NUL byte), the text's line ends don't matter, and the
// percent form of any path reads back to the same bytes.

#include "LanternwickKit/System/SystemTrash.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzText.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

constexpr const char* homeTrash = "/home/u/.local/share/Trash";

// `home` is the entry the same text gives in the home trash, where a path is
// only ever absolute.
void checkTrash(const std::string& trashFolder, const std::string& volume, std::string_view info,
                const std::optional<SystemTrash::Entry>& home) {
  const auto entry = SystemTrash::entryFromInfo(trashFolder, "item", info);
  if (info.find('\r') == std::string_view::npos) {
    check(SystemTrash::entryFromInfo(trashFolder, "item", withCarriageReturns(info)) == entry);
  }
  if (home) {
    check(entry.has_value() && entry->originalPath == home->originalPath);
    check(entry->deletionDate == home->deletionDate);
  }
  if (!entry) return;
  check(entry->name == "item" && entry->trashFolder == trashFolder);
  check(!entry->originalPath.empty() && entry->originalPath.front() == '/');
  check(entry->originalPath.find('\0') == std::string::npos);
  // A relative path lies on the trash's own volume, below its top folder.
  if (!home) check(!volume.empty() && entry->originalPath.starts_with(volume + "/"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto home = SystemTrash::entryFromInfo(homeTrash, "item", text);
  checkTrash(homeTrash, "", text, home);
  checkTrash("/media/disk/.Trash-1000", "/media/disk", text, home);
  checkTrash("/media/other/.Trash/1000", "/media/other", text, home);

  std::string encoded = SystemTrash::percentEncoded(text);
  auto decoded = SystemTrash::percentDecoded(encoded);
  if (text.find('\0') == std::string_view::npos) {
    check(decoded.has_value() && *decoded == text);
  } else {
    check(!decoded.has_value());  // a NUL byte is never part of a path
  }
  for (unsigned char byte : encoded) check(byte >= 0x21 && byte < 0x7f);
  if (auto direct = SystemTrash::percentDecoded(text)) check(direct->size() <= text.size());
  return 0;
}
