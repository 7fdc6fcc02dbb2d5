#include "LanternwickKit/Platform/FolderRemoval.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace lanternwick {
namespace {

constexpr int deepestLevel = 256;

// The mount the removal stays on: the device and, where the kernel tells, the
// mount of the folder being removed.
struct Mount {
  dev_t device = 0;
  std::optional<std::uint64_t> id;
};

// Whether the open folder (whose status is `info`) is on `mount` and, inside
// the folder being removed, no mount's root: a bind mount of the same file
// system has the same device.
bool isOnMount(int folder, const struct stat& info, const Mount& mount) {
  if (info.st_dev != mount.device) return false;
  auto place = mountPlaceOf(folder);
  if (!place) return false;
  if (place->id && mount.id) return *place->id == *mount.id;
  return !place->isRoot.value_or(false);
}

// Entries of a folder without write permission can't be removed; only the
// owner may change that, and only for folders of its own.
void makeWritable(int folder, const struct stat& info) {
  if ((info.st_mode & S_IRWXU) != S_IRWXU && info.st_uid == ::geteuid()) {
    (void)::fchmod(folder, (info.st_mode & 07777) | S_IRWXU);
  }
}

// Whether `name` of `parent` is still the folder `info` describes.
bool isStill(int parent, const std::string& name, const struct stat& info) {
  auto found = statAt(parent, name, false);
  return found && S_ISDIR(found->st_mode) && found->st_dev == info.st_dev && found->st_ino == info.st_ino;
}

// Opens the folder `name` of `parent` for reading its entries, refusing a
// link, anything but a folder, and a folder of another mount.
std::expected<FileDescriptor, SystemError> openOwnFolder(int parent, const std::string& name, const Mount& mount) {
  auto info = statAt(parent, name, false);
  if (!info) return std::unexpected(info.error());
  if (!S_ISDIR(info->st_mode)) return std::unexpected(systemError("remove", name, ENOTDIR));
  if (info->st_dev != mount.device) return std::unexpected(systemError("remove", name, EXDEV));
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
  if (!isOnMount(opened->get(), *openedInfo, mount)) return std::unexpected(systemError("remove", name, EXDEV));
  makeWritable(opened->get(), *openedInfo);
  return std::move(*opened);
}

std::expected<void, SystemError> emptyFolder(int folder, const Mount& mount, int level) {
  if (level > deepestLevel) return std::unexpected(systemError("remove", "a folder this deep", ELOOP));
  // The names are read first: removing entries while reading a folder may
  // make the reading skip some.
  std::vector<std::pair<std::string, unsigned char>> entries;
  if (!forEachFolderEntry(
          folder, [&](std::string_view name, unsigned char type) { entries.emplace_back(std::string(name), type); })) {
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
    auto inner = openOwnFolder(folder, name, mount);
    if (!inner) {
      if (inner.error().errorNumber == ENOENT) continue;
      return std::unexpected(inner.error());
    }
    if (auto emptied = emptyFolder(inner->get(), mount, level + 1); !emptied) return emptied;
    inner->reset();
    if (auto removed = removeAt(folder, name, AT_REMOVEDIR); !removed && removed.error().errorNumber != ENOENT) {
      return removed;
    }
  }
  return {};
}

}  // namespace

std::expected<void, SystemError> removeFolderAt(int parent, const std::string& name) {
  auto folder = openAt(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!folder) {
    const int error = folder.error().errorNumber == ELOOP ? ENOTDIR : folder.error().errorNumber;
    return std::unexpected(systemError("remove", name, error));
  }
  return removeFolderAt(parent, name, folder->get());
}

std::expected<void, SystemError> removeFolderAt(int parent, const std::string& name, int folder) {
  auto info = statAt(folder, "");
  if (!info) return std::unexpected(info.error());
  if (!S_ISDIR(info->st_mode) || !isStill(parent, name, *info)) {
    return std::unexpected(systemError("remove", name, ENOTDIR));
  }
  auto place = mountPlaceOf(folder);
  if (!place) return std::unexpected(place.error());
  makeWritable(folder, *info);
  if (auto emptied = emptyFolder(folder, Mount{info->st_dev, place->id}, 1); !emptied) return emptied;
  if (!isStill(parent, name, *info)) return std::unexpected(systemError("remove", name, ENOTDIR));
  return removeAt(parent, name, AT_REMOVEDIR);
}

}  // namespace lanternwick
