#include "LanternwickKit/System/SystemTrash.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"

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

std::optional<dev_t> deviceOf(const std::string& path, bool followLinks = true) {
  struct stat info = {};
  if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return std::nullopt;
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

std::optional<std::string> realPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// A folder that is really a folder of ours: not a link, owned by the user.
bool isOwnFolder(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool makeOwnFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return isOwnFolder(path);
}

// Makes "files" and "info" in a trash folder that already passed its checks.
bool prepareTrash(const std::string& trash) { return makeOwnFolder(trash + "/files") && makeOwnFolder(trash + "/info"); }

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

struct TrashPlace {
  std::string folder;
  std::string topFolder;  // empty for the home trash: its Path= values are absolute
};

// The trash on the volume of a top folder, made when missing, or nothing.
std::optional<TrashPlace> topFolderTrash(const std::string& top, dev_t device) {
  const std::string uid = std::to_string(::geteuid());
  const std::string prefix = top == "/" ? std::string() : top;
  const std::string shared = prefix + "/.Trash";
  struct stat info = {};
  // A shared ".Trash" counts only when it is a sticky folder and no link: a
  // link or a non-sticky folder could be anyone's trap.
  if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) {
    const std::string own = shared + "/" + uid;
    if (makeOwnFolder(own) && deviceOf(own, false) == device && prepareTrash(own)) return TrashPlace{own, top};
  }
  const std::string own = prefix + "/.Trash-" + uid;
  if (makeOwnFolder(own) && deviceOf(own, false) == device && prepareTrash(own)) return TrashPlace{own, top};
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
// boundary) when "<name>.trashinfo" would not fit in one file name.
std::string numberedName(const std::string& name, int number) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = name.size();
  std::string stem = name.substr(0, dot);
  const std::string extension = name.substr(dot);
  const std::string suffix = number < 2 ? std::string() : "." + std::to_string(number);
  const std::size_t room = NAME_MAX - infoSuffix.size();
  if (stem.size() + suffix.size() + extension.size() > room) {
    const std::size_t keep = room > suffix.size() + extension.size() ? room - suffix.size() - extension.size() : 1;
    stem.resize(std::min(stem.size(), keep));
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
  }
  return stem + suffix + extension;
}

// Renames without ever replacing what is at `to`. Where the file system
// cannot do that in one step, the check and the rename are two.
int renameNoReplace(int fromFolder, const std::string& from, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat info = {};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::renameat(fromFolder, from.c_str(), AT_FDCWD, to.c_str()) == 0 ? 0 : errno;
}

int renameNoReplace(const std::string& from, const std::string& to) { return renameNoReplace(AT_FDCWD, from, to); }

// The entry an info file describes, or nothing when it does not read as one.
std::optional<SystemTrash::Entry> readEntry(const std::string& trashFolder, const std::string& name) {
  SystemTrash::Entry entry{trashFolder, name, {}, {}};
  auto contents = readFile(entry.infoPath());
  if (!contents || contents->size() > 65536) return std::nullopt;
  std::string_view text = *contents;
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
      path = SystemTrash::percentDecoded(line.substr(5));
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

// Makes the missing folders above a restored item with the usual mode (the
// umask applies), as the user would have had them.
bool makeParentFolders(const std::string& path) {
  std::string parent = parentFolder(path);
  if (parent.empty()) return true;
  struct stat info = {};
  if (::stat(parent.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (!makeParentFolders(parent)) return false;
  return ::mkdir(parent.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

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
  std::string path = givenPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path.front() != '/') return std::unexpected(failure(givenPath, EINVAL));
  const std::string name = lastPathComponent(path);
  if (name.empty() || name == "." || name == ".." || path == "/") return std::unexpected(failure(givenPath, EINVAL));
  // The folder holding the item, without links, so the volume's top folder
  // and a relative Path= are worked out along the real folders.
  std::optional<std::string> folder = realPath(parentFolder(path));
  if (!folder) return std::unexpected(failure(givenPath, errno));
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
    struct stat info = {};
    const bool usable = createFolders(home) && ::stat(home.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                        info.st_uid == ::geteuid() && info.st_dev == device;
    if (usable && prepareTrash(home)) {
      place = TrashPlace{home, {}};
    }
  } else {
    place = topFolderTrash(topFolderOf(folder, device), device);
  }
  if (!place) return std::unexpected(noTrashOnVolume(givenPath));
  // Never the trash itself, or a folder that holds it.
  const std::string realTrash = realPath(place->folder).value_or(place->folder);
  if (realItem == realTrash || realTrash.starts_with(realItem + "/")) {
    return std::unexpected(failure(givenPath, EINVAL));
  }

  std::string storedPath = realItem;
  if (!place->topFolder.empty()) {
    storedPath = place->topFolder == "/" ? realItem.substr(1) : realItem.substr(place->topFolder.size() + 1);
  }
  const std::string info = "[Trash Info]\nPath=" + percentEncoded(storedPath) + "\nDeletionDate=" +
                           localDeletionDate() + "\n";

  for (int number = 1; number < 100000; ++number) {
    const std::string candidate = numberedName(name, number);
    const std::string infoPath = place->folder + "/info/" + candidate + std::string(infoSuffix);
    const std::string filesPath = place->folder + "/files/" + candidate;
    // Creating the info file exclusively reserves the name against every
    // other program that follows the same rules.
    auto fd = openAt(AT_FDCWD, infoPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!fd) {
      if (fd.error().errorNumber == EEXIST) continue;
      return std::unexpected(failure(givenPath, fd.error().errorNumber));
    }
    auto written = writeAll(fd->get(), info, infoPath);
    auto closed = fd->closeReportingError(infoPath);
    if (!written || !closed) {
      const int error = !written ? written.error().errorNumber : closed.error().errorNumber;
      ::unlink(infoPath.c_str());
      return std::unexpected(failure(givenPath, error == 0 ? EIO : error));
    }
    const int renameError = renameNoReplace(folderDescriptor, name, filesPath);
    if (renameError == 0) return filesPath;
    ::unlink(infoPath.c_str());
    if (renameError == EEXIST) continue;  // a stray item without its info file holds the name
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

std::expected<std::string, TrashError> SystemTrash::putBack(const Entry& entry) {
  const std::string& original = entry.originalPath;
  auto leftInTrash = [&](std::string reason) {
    return std::unexpected(TrashError{"Couldn't put " + original + " back: " + reason + ", so it was left in the Trash."});
  };
  struct stat info = {};
  if (::lstat(entry.trashedPath().c_str(), &info) != 0) {
    return std::unexpected(TrashError{"Couldn't put " + original + " back: it is no longer in the Trash."});
  }
  if (::lstat(original.c_str(), &info) == 0) return leftInTrash("something else is there now");
  if (!makeParentFolders(original)) return leftInTrash(errorText(errno));
  if (int error = renameNoReplace(entry.trashedPath(), original); error != 0) {
    if (error == EEXIST) return leftInTrash("something else is there now");
    if (error == EXDEV) return leftInTrash("its old place is on another volume");
    return leftInTrash(errorText(error));
  }
  ::unlink(entry.infoPath().c_str());
  return original;
}

}  // namespace lanternwick
