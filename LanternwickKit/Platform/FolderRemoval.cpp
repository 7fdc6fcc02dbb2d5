#include "LanternwickKit/Platform/FolderRemoval.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace lanternwick {
namespace {

constexpr int deepestLevel = 256;

// Opens the folder `name` of `parent` for reading its entries, refusing a
// link, anything but a folder, and a folder of another file system.
std::expected<FileDescriptor, SystemError> openOwnFolder(int parent, const std::string& name, dev_t device) {
  auto info = statAt(parent, name, false);
  if (!info) return std::unexpected(info.error());
  if (!S_ISDIR(info->st_mode)) return std::unexpected(systemError("remove", name, ENOTDIR));
  if (info->st_dev != device) return std::unexpected(systemError("remove", name, EXDEV));
  auto opened = openAt(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!opened) {
    // A link swapped in since the look above is refused by O_NOFOLLOW.
    const int error = opened.error().errorNumber == ELOOP ? ENOTDIR : opened.error().errorNumber;
    return std::unexpected(systemError("remove", name, error));
  }
  auto openedInfo = statAt(opened->get(), "");
  if (!openedInfo) return std::unexpected(openedInfo.error());
  if (openedInfo->st_dev != info->st_dev || openedInfo->st_ino != info->st_ino) {
    return std::unexpected(systemError("remove", name, ENOTDIR));
  }
  // Entries of a folder without write permission can't be removed; only the
  // owner may change that, and only for folders of its own.
  if ((openedInfo->st_mode & S_IRWXU) != S_IRWXU && openedInfo->st_uid == ::geteuid()) {
    (void)::fchmod(opened->get(), (openedInfo->st_mode & 07777) | S_IRWXU);
  }
  return std::move(*opened);
}

std::expected<void, SystemError> emptyFolder(int folder, dev_t device, int level) {
  if (level > deepestLevel) return std::unexpected(systemError("remove", "a folder this deep", ELOOP));
  // The names are read first: removing entries while reading a folder may
  // make the reading skip some.
  std::vector<std::pair<std::string, unsigned char>> entries;
  if (!forEachFolderEntry(folder, [&](std::string_view name, unsigned char type) {
        entries.emplace_back(std::string(name), type);
      })) {
    return std::unexpected(systemError("read", "a folder", EIO));
  }
  for (const auto& [name, type] : entries) {
    bool isFolder = type == DT_DIR;
    if (type == DT_UNKNOWN) {
      auto info = statAt(folder, name, false);
      if (!info) {
        if (info.error().errorNumber == ENOENT) continue;
        return std::unexpected(info.error());
      }
      isFolder = S_ISDIR(info->st_mode);
    }
    if (!isFolder) {
      auto removed = removeAt(folder, name);
      if (removed || removed.error().errorNumber == ENOENT) continue;
      // What looked like a file may be a folder made since.
      if (removed.error().errorNumber != EISDIR) return removed;
    }
    auto inner = openOwnFolder(folder, name, device);
    if (!inner) {
      if (inner.error().errorNumber == ENOENT) continue;
      return std::unexpected(inner.error());
    }
    if (auto emptied = emptyFolder(inner->get(), device, level + 1); !emptied) return emptied;
    inner->reset();
    if (auto removed = removeAt(folder, name, AT_REMOVEDIR); !removed && removed.error().errorNumber != ENOENT) {
      return removed;
    }
  }
  return {};
}

}  // namespace

std::expected<void, SystemError> removeFolderAt(int parent, const std::string& name) {
  auto info = statAt(parent, name, false);
  if (!info) return std::unexpected(info.error());
  auto folder = openOwnFolder(parent, name, info->st_dev);
  if (!folder) return std::unexpected(folder.error());
  if (auto emptied = emptyFolder(folder->get(), info->st_dev, 1); !emptied) return emptied;
  folder->reset();
  return removeAt(parent, name, AT_REMOVEDIR);
}

}  // namespace lanternwick
