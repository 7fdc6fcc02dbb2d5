#include "LanternwickKit/System/SystemTrash.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace lanternwick {

namespace {

constexpr std::string_view infoSuffix = ".trashinfo";

TrashError failure(std::string_view path, int errorNumber) {
  return TrashError{"Couldn't move " + std::string(path) + " to the Trash: " + errorText(errorNumber) + "."};
}

TrashError noTrashOnVolume(std::string_view path) {
  return TrashError{"Lanternwick couldn't find a Trash it can use on the volume of " + std::string(path) +
                        ", so it was left where it is.",
                    true};
}

std::optional<dev_t> deviceOf(const std::string& path) {
  struct stat info = {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_dev;
}

// The device a folder is (or would be, once made) on: that of its nearest
// existing folder.
std::optional<dev_t> deviceOfFutureFolder(std::string path) {
  while (!path.empty()) {
    if (auto device = deviceOf(path)) return device;
    std::string parent = parentFolder(path);
    if (parent == path) break;
    path = std::move(parent);
  }
  return std::nullopt;
}

// The highest folder above `folder` (a real path) on the same device.
std::string topFolderOf(const std::string& folder, dev_t device) {
  std::string top = folder;
  while (top != "/") {
    std::string parent = parentFolder(top);
    if (parent.empty() || deviceOf(parent) != device) break;
    top = std::move(parent);
  }
  return top;
}

// A trash folder, open. The info file and the item are made relative to
// these descriptors, so a link swapped in for a folder of the trash once it
// was checked leads nowhere.
struct TrashPlace {
  std::string folder;     // its path, for what `trash` returns
  std::string topFolder;  // empty for the home trash: its Path= values are absolute
  FileDescriptor files;
  FileDescriptor info;
};

bool isUsersFolder(const struct stat& info, dev_t device, bool privateFolder) {
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || info.st_dev != device) return false;
  return !privateFolder || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens the folder `name` of `parent`, made (0700) when missing, as a folder
// of the user's own: never through a link, on `device`, owned by the user
// and, with `privateFolder`, writable by nobody else. Everything is judged on
// the descriptor, so what was checked is what is used.
std::optional<FileDescriptor> openOwnFolder(int parent, const std::string& name, dev_t device, bool privateFolder) {
  (void)makeFolderAt(parent, name, 0700);  // one that is there already is judged like a new one
  auto folder = openAt(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
  if (!folder) return std::nullopt;
  auto info = statAt(folder->get(), "");
  if (!info || !isUsersFolder(*info, device, privateFolder)) return std::nullopt;
  return std::move(*folder);
}

// A trash folder that passed its checks, with its "files" and "info".
std::optional<TrashPlace> openTrash(int trash, std::string path, std::string topFolder, dev_t device,
                                    bool privateFolders) {
  std::optional<FileDescriptor> files = openOwnFolder(trash, "files", device, privateFolders);
  if (!files) return std::nullopt;
  std::optional<FileDescriptor> info = openOwnFolder(trash, "info", device, privateFolders);
  if (!info) return std::nullopt;
  return TrashPlace{std::move(path), std::move(topFolder), std::move(*files), std::move(*info)};
}

// The trash on the volume of a top folder, made when missing, or nothing.
// Each step opens the next folder from the one before, so no link anywhere
// on the way (a ".Trash/<uid>" swapped for a link into someone else's
// folder) can take the user's items elsewhere.
std::optional<TrashPlace> topFolderTrash(const std::string& top, dev_t device) {
  auto topFolder = openFolderWithoutLinks(top);
  if (!topFolder) return std::nullopt;
  auto topInfo = statAt(topFolder->get(), "");
  if (!topInfo || topInfo->st_dev != device) return std::nullopt;
  const std::string uid = std::to_string(::geteuid());
  const std::string prefix = top == "/" ? std::string() : top;
  // A shared ".Trash" counts only when it is a sticky folder and no link: a
  // link or a non-sticky folder could be anyone's trap. The user's folder in
  // it is writable by the user alone, as anyone may make one there first.
  if (auto shared = openAt(topFolder->get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW)) {
    auto info = statAt(shared->get(), "");
    if (info && S_ISDIR(info->st_mode) && (info->st_mode & S_ISVTX) != 0 && info->st_dev == device) {
      if (auto own = openOwnFolder(shared->get(), uid, device, true)) {
        if (auto place = openTrash(own->get(), prefix + "/.Trash/" + uid, top, device, true)) return place;
      }
    }
  }
  if (auto own = openOwnFolder(topFolder->get(), ".Trash-" + uid, device, true)) {
    return openTrash(own->get(), prefix + "/.Trash-" + uid, top, device, true);
  }
  return std::nullopt;
}

std::string localDeletionDate() {
  std::time_t now = ::time(nullptr);
  struct tm local = {};
  ::localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  return buffer;
}

// "name", then "stem.2.ext", "stem.3.ext" and so on; a leading dot is part
// of the stem (".gitignore.2"). The stem is shortened (at a character
// boundary) when "<name>.trashinfo" would not fit in one file name, wherever
// the name's last dot is.
std::string numberedName(const std::string& name, int number) {
  const std::string suffix = number < 2 ? std::string() : "." + std::to_string(number);
  const std::size_t room = NAME_MAX - infoSuffix.size();
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = name.size();
  // An extension that leaves no room for a stem beside the number is no
  // extension to keep: the name is shortened as a whole.
  if (suffix.size() + (name.size() - dot) >= room) dot = name.size();
  std::string stem = name.substr(0, dot);
  const std::string extension = name.substr(dot);
  if (stem.size() + suffix.size() + extension.size() > room) {
    stem.resize(room - suffix.size() - extension.size());
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
  }
  return stem + suffix + extension;
}

// The entry an info file describes, or nothing when it does not read as one.
std::optional<SystemTrash::Entry> readEntry(const std::string& trashFolder, const std::string& name) {
  auto contents = readFile(SystemTrash::Entry{trashFolder, name, {}, {}}.infoPath());
  if (!contents) return std::nullopt;
  return SystemTrash::entryFromInfo(trashFolder, name, *contents);
}

}  // namespace

std::optional<SystemTrash::Entry> SystemTrash::entryFromInfo(const std::string& trashFolder, const std::string& name,
                                                             std::string_view text) {
  Entry entry{trashFolder, name, {}, {}};
  if (text.size() > infoSizeLimit) return std::nullopt;
  bool inGroup = false;
  bool sawGroup = false;
  std::optional<std::string> path;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inGroup = line == "[Trash Info]";
      sawGroup = sawGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    if (line.starts_with("Path=") && !path) {
      path = percentDecoded(line.substr(5));
      if (!path) return std::nullopt;
    } else if (line.starts_with("DeletionDate=") && entry.deletionDate.empty()) {
      entry.deletionDate = std::string(line.substr(13));
    }
  }
  if (!sawGroup || !path || path->empty()) return std::nullopt;
  if (path->front() != '/') {
    // Relative paths belong to a top folder trash: "$topdir/.Trash-$uid" or
    // "$topdir/.Trash/$uid".
    std::string top = parentFolder(trashFolder);
    if (!lastPathComponent(trashFolder).starts_with(".Trash-")) {
      if (lastPathComponent(top) != ".Trash") return std::nullopt;
      top = parentFolder(top);
    }
    *path = (top == "/" ? std::string() : top) + "/" + *path;
  }
  entry.originalPath = std::move(*path);
  return entry;
}

std::string SystemTrash::withRealHome(const std::string& path) {
  const std::string home = withoutTrailingSlash(homeFolder());
  if (home.empty() || home == "/" || !isSameOrInside(path, home)) return path;
  auto real = realPath(home);
  return real ? *real + path.substr(home.size()) : path;
}

std::string SystemTrash::homeTrashFolder() { return dataHome() + "/Trash"; }

std::string SystemTrash::percentEncoded(std::string_view path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (unsigned char byte : path) {
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      encoded += static_cast<char>(byte);
    } else {
      encoded += '%';
      encoded += digits[byte >> 4];
      encoded += digits[byte & 0x0f];
    }
  }
  return encoded;
}

std::optional<std::string> SystemTrash::percentDecoded(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '%') {
      decoded += text[index];
      continue;
    }
    if (index + 2 >= text.size()) return std::nullopt;
    const int high = hex(text[index + 1]);
    const int low = hex(text[index + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    index += 2;
  }
  // A NUL byte cannot be part of a path.
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  return decoded;
}

std::expected<std::optional<std::string>, TrashError> SystemTrash::trash(const std::string& givenPath) const {
  const std::string path = withoutTrailingSlash(givenPath);
  if (path.empty() || path.front() != '/') return std::unexpected(failure(givenPath, EINVAL));
  const std::string name = lastPathComponent(path);
  if (name.empty() || name == "." || name == ".." || path == "/") return std::unexpected(failure(givenPath, EINVAL));
  // The folder holding the item, without links, so the volume's top folder
  // and a relative Path= are worked out along the real folders.
  auto folder = realPath(parentFolder(path));
  if (!folder) return std::unexpected(failure(givenPath, folder.error().errorNumber));
  auto folderDescriptor = openAt(AT_FDCWD, *folder, O_PATH | O_DIRECTORY);
  if (!folderDescriptor) return std::unexpected(failure(givenPath, folderDescriptor.error().errorNumber));
  return moveToTrash(folderDescriptor->get(), *folder, name, givenPath);
}

std::expected<std::optional<std::string>, TrashError> SystemTrash::trashAt(int folder, const std::string& folderPath,
                                                                           const std::string& name) const {
  const std::string shown = (folderPath == "/" ? std::string() : folderPath) + "/" + name;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || folderPath.empty() ||
      folderPath.front() != '/') {
    return std::unexpected(failure(shown, EINVAL));
  }
  return moveToTrash(folder, folderPath, name, shown);
}

std::expected<std::optional<std::string>, TrashError> SystemTrash::moveToTrash(int folderDescriptor,
                                                                               const std::string& folder,
                                                                               const std::string& name,
                                                                               const std::string& givenPath) {
  auto itemInfo = statAt(folderDescriptor, name, false);
  if (!itemInfo) return std::unexpected(failure(givenPath, itemInfo.error().errorNumber));
  const dev_t device = itemInfo->st_dev;
  const std::string realItem = (folder == "/" ? std::string() : folder) + "/" + name;

  std::optional<TrashPlace> place;
  const std::string home = homeTrashFolder();
  if (deviceOfFutureFolder(home) == device) {
    // The home trash may be a link the user made to a folder of theirs; a
    // shared top folder trash never may.
    if (createFolders(home)) {
      if (auto trash = openAt(AT_FDCWD, home, O_PATH | O_DIRECTORY)) {
        auto info = statAt(trash->get(), "");
        if (info && isUsersFolder(*info, device, false)) place = openTrash(trash->get(), home, {}, device, false);
      }
    }
  } else {
    place = topFolderTrash(topFolderOf(folder, device), device);
  }
  if (!place) return std::unexpected(noTrashOnVolume(givenPath));
  // Never the trash itself, or a folder that holds it.
  const std::string realTrash = realPath(place->folder).value_or(place->folder);
  if (isSameOrInside(realTrash, realItem)) {
    return std::unexpected(failure(givenPath, EINVAL));
  }

  std::string storedPath = realItem;
  if (!place->topFolder.empty()) {
    storedPath = place->topFolder == "/" ? realItem.substr(1) : realItem.substr(place->topFolder.size() + 1);
  }
  const std::string info =
      "[Trash Info]\nPath=" + percentEncoded(storedPath) + "\nDeletionDate=" + localDeletionDate() + "\n";

  for (int number = 1; number < 100000; ++number) {
    const std::string candidate = numberedName(name, number);
    const std::string infoName = candidate + std::string(infoSuffix);
    // Creating the info file exclusively reserves the name against every
    // other program that follows the same rules.
    auto fd = openAt(place->info.get(), infoName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!fd) {
      if (fd.error().errorNumber == EEXIST) continue;
      return std::unexpected(failure(givenPath, fd.error().errorNumber));
    }
    auto written = writeAll(fd->get(), info, infoName);
    auto closed = fd->closeReportingError(infoName);
    if (!written || !closed) {
      const int error = !written ? written.error().errorNumber : closed.error().errorNumber;
      (void)removeAt(place->info.get(), infoName);
      return std::unexpected(failure(givenPath, error == 0 ? EIO : error));
    }
    auto moved = renameWithoutReplacingAt(folderDescriptor, name, place->files.get(), candidate);
    if (moved) return place->folder + "/files/" + candidate;
    (void)removeAt(place->info.get(), infoName);
    const int renameError = moved.error().errorNumber;
    if (renameError == EEXIST || renameError == ENOTEMPTY)
      continue;  // a stray item without its info file holds the name
    if (renameError == EXDEV) return std::unexpected(noTrashOnVolume(givenPath));
    return std::unexpected(failure(givenPath, renameError));
  }
  return std::unexpected(failure(givenPath, EEXIST));
}

std::vector<SystemTrash::Entry> SystemTrash::entries(const std::string& trashFolder) {
  std::vector<Entry> found;
  Handle<DIR, ::closedir> folder(::opendir((trashFolder + "/info").c_str()));
  if (!folder) return found;
  while (const struct dirent* item = ::readdir(folder.get())) {
    std::string_view fileName = item->d_name;
    if (!fileName.ends_with(infoSuffix) || fileName.size() == infoSuffix.size()) continue;
    const std::string name(fileName.substr(0, fileName.size() - infoSuffix.size()));
    std::optional<Entry> entry = readEntry(trashFolder, name);
    if (!entry) continue;
    struct stat info = {};
    if (::lstat(entry->trashedPath().c_str(), &info) != 0) continue;
    found.push_back(std::move(*entry));
  }
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return found;
}

std::optional<SystemTrash::Entry> SystemTrash::entryForTrashedPath(const std::string& trashedPath) {
  const std::string filesFolder = parentFolder(trashedPath);
  if (lastPathComponent(filesFolder) != "files") return std::nullopt;
  const std::string name = lastPathComponent(trashedPath);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return readEntry(parentFolder(filesFolder), name);
}

std::expected<void, SystemTrash::PutBackFailure> SystemTrash::moveBack(const Entry& entry) {
  using Kind = PutBackFailure::Kind;
  auto failed = [](Kind kind, int errorNumber) {
    return std::unexpected(PutBackFailure{kind, errorNumber});
  };
  const std::string& original = entry.originalPath;
  const std::string name = lastPathComponent(original);
  if (original.empty() || original.front() != '/' || name.empty() || name == "." || name == ".." ||
      entry.name.empty() || entry.name.find('/') != std::string::npos || entry.name == "." || entry.name == "..") {
    return failed(Kind::other, EINVAL);
  }
  // The home trash as the user laid it out (it may be a link of theirs);
  // any other trash, and the folders in a trash, without links.
  auto trash = entry.trashFolder == homeTrashFolder() ? openAt(AT_FDCWD, entry.trashFolder, O_PATH | O_DIRECTORY)
                                                      : openFolderWithoutLinks(withRealHome(entry.trashFolder));
  if (!trash) return failed(Kind::notInTrash, trash.error().errorNumber);
  auto files = openAt(trash->get(), "files", O_PATH | O_DIRECTORY | O_NOFOLLOW);
  auto info = openAt(trash->get(), "info", O_PATH | O_DIRECTORY | O_NOFOLLOW);
  if (!files || !info) return failed(Kind::notInTrash, ENOENT);
  if (!statAt(files->get(), entry.name, false)) return failed(Kind::notInTrash, ENOENT);

  // The old place's folder is opened one folder at a time without following
  // a link, as the cleanup opened it, and missing folders are made on the
  // way: a link swapped in above the old place can't send the item elsewhere.
  auto parent = openOrMakeFolderWithoutLinks(withRealHome(parentFolder(original)), 0777);
  if (!parent) {
    const int error = parent.error().errorNumber;
    return failed(error == ELOOP ? Kind::linkAbove : Kind::other, error);
  }
  if (auto moved = renameWithoutReplacingAt(files->get(), entry.name, parent->get(), name); !moved) {
    const int error = moved.error().errorNumber;
    if (error == EEXIST || error == ENOTEMPTY) return failed(Kind::occupied, error);
    if (error == EXDEV) return failed(Kind::otherVolume, error);
    if (error == ENOENT) return failed(Kind::notInTrash, error);
    return failed(Kind::other, error);
  }
  // The info file goes only once the item is back: a failed move leaves a
  // complete entry in the Trash.
  (void)removeAt(info->get(), entry.name + std::string(infoSuffix));
  return {};
}

std::expected<std::string, TrashError> SystemTrash::putBack(const Entry& entry) {
  const std::string& original = entry.originalPath;
  auto leftInTrash = [&](std::string reason) {
    return std::unexpected(
        TrashError{"Couldn't put " + original + " back: " + reason + ", so it was left in the Trash."});
  };
  auto moved = moveBack(entry);
  if (moved) return original;
  switch (moved.error().kind) {
    case PutBackFailure::Kind::notInTrash:
      return std::unexpected(TrashError{"Couldn't put " + original + " back: it is no longer in the Trash."});
    case PutBackFailure::Kind::occupied: return leftInTrash("something else is there now");
    case PutBackFailure::Kind::linkAbove: return leftInTrash("a folder above its old place is a link now");
    case PutBackFailure::Kind::otherVolume: return leftInTrash("its old place is on another volume");
    case PutBackFailure::Kind::other: break;
  }
  return leftInTrash(errorText(moved.error().errorNumber));
}

}  // namespace lanternwick
