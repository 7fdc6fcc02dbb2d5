#include "LanternwickKit/Platform/FolderCopy.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/FileDescriptor.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace lanternwick {

namespace {

// Deeper than any real skill; a deeper tree is refused instead of running
// out of descriptors.
constexpr int maximumDepth = 128;

// Every permission bit but set-user-id and set-group-id.
constexpr mode_t copiedModeBits = 01777 & ~mode_t(S_ISUID | S_ISGID);

struct CopyError {
  int errorNumber = 0;
  std::string reason;  // ours; the system's text for `errorNumber` when empty
};

std::string megabytes(long long bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

// Whether a relative link target, in the folder `folder` (relative to the
// copied folder), resolves inside the copied folder. Each ".." is followed
// lexically, which is what the system does only when the name before it is a
// real folder: where it is a link (or nothing), the ".." could lead anywhere,
// so the target counts as leaving. Links met on the way are checked in their
// own right, as every link of the folder is.
bool staysInside(int root, std::string_view folder, std::string_view target) {
  std::vector<std::string_view> at = components(folder);
  for (std::string_view part : components(target)) {
    if (part != "..") {
      at.push_back(part);
      continue;
    }
    if (at.empty()) return false;
    std::string path;
    for (std::string_view name : at) path.append(path.empty() ? "" : "/").append(name);
    struct stat info = {};
    if (::fstatat(root, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) return false;
    at.pop_back();
  }
  return true;
}

struct FolderMode {
  std::string relativePath;  // "" for the copy's top folder
  mode_t mode = 0;
};

class TreeCopy {
 public:
  explicit TreeCopy(int root) : root_(root) {}

  // Folder modes are set only once everything is copied, so a read-only
  // folder of the source doesn't stop its own content being written.
  std::vector<FolderMode> folderModes;

  std::expected<void, CopyError> copyFolder(int source, int destination, const std::string& relative, int depth) {
    if (depth > maximumDepth) return std::unexpected(CopyError{ELOOP});
    FileDescriptor listed(::dup(source));
    if (!listed) return std::unexpected(CopyError{errno});
    Handle<DIR, ::closedir> stream(::fdopendir(listed.get()));
    if (!stream) return std::unexpected(CopyError{errno});
    listed.release();
    DIR* folder = stream.get();
    ::rewinddir(folder);

    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(folder);
      if (entry == nullptr) {
        if (errno != 0) return std::unexpected(CopyError{errno});
        break;
      }
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    for (const std::string& name : names) {
      if (auto copied = copyEntry(source, destination, name, relative.empty() ? name : relative + "/" + name, depth);
          !copied) {
        return copied;
      }
    }
    return {};
  }

 private:
  std::expected<void, CopyError> copyEntry(int source, int destination, const std::string& name,
                                           const std::string& relative, int depth) {
    struct stat info = {};
    if (::fstatat(source, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(CopyError{errno});

    if (S_ISLNK(info.st_mode)) {
      auto target = readLinkAt(source, name);
      if (!target) return std::unexpected(CopyError{target.error().errorNumber});
      if (target->starts_with("/")) {
        return std::unexpected(
            CopyError{EPERM, "the link " + relative + " points to an absolute path (" + *target + ")"});
      }
      if (!staysInside(root_, parentFolder(relative), *target)) {
        return std::unexpected(
            CopyError{EPERM, "the link " + relative + " points outside the folder (" + *target + ")"});
      }
      if (::symlinkat(target->c_str(), destination, name.c_str()) != 0) return std::unexpected(CopyError{errno});
      return {};
    }

    if (S_ISDIR(info.st_mode)) {
      if (::mkdirat(destination, name.c_str(), 0700) != 0) return std::unexpected(CopyError{errno});
      FileDescriptor from(::openat(source, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (from.get() < 0) return std::unexpected(CopyError{errno});
      FileDescriptor to(::openat(destination, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (to.get() < 0) return std::unexpected(CopyError{errno});
      if (auto copied = copyFolder(from.get(), to.get(), relative, depth + 1); !copied) return copied;
      folderModes.push_back({relative, info.st_mode & copiedModeBits});
      return {};
    }

    if (S_ISREG(info.st_mode)) return copyFile(source, destination, name, relative, info);

    return {};  // a FIFO, socket or device is no content of a folder
  }

  std::expected<void, CopyError> copyFile(int source, int destination, const std::string& name,
                                          const std::string& relative, const struct stat& listed) {
    // Non-blocking and without following a link: if the entry was swapped
    // for a FIFO or a link since it was looked at, it is refused, not read.
    FileDescriptor from(::openat(source, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (from.get() < 0) return std::unexpected(CopyError{errno});
    struct stat info = {};
    if (::fstat(from.get(), &info) != 0) return std::unexpected(CopyError{errno});
    if (!S_ISREG(info.st_mode) || info.st_ino != listed.st_ino || info.st_dev != listed.st_dev) {
      return std::unexpected(CopyError{EAGAIN});
    }
    // The size read here is all that is copied, so a file growing meanwhile
    // can't pass the limits.
    const off_t size = info.st_size;
    if (size > largestCopiedFile) {
      return std::unexpected(CopyError{EFBIG, relative + " is larger than " + megabytes(largestCopiedFile)});
    }
    total_ += size;
    if (total_ > largestCopiedFolder) {
      return std::unexpected(CopyError{EFBIG, "it holds more than " + megabytes(largestCopiedFolder)});
    }
    FileDescriptor to(::openat(destination, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (to.get() < 0) return std::unexpected(CopyError{errno});
    if (auto copied = copyData(from.get(), to.get(), size, name); !copied) return copied;
    if (::fchmod(to.get(), info.st_mode & 0777) != 0) return std::unexpected(CopyError{errno});
    if (auto closed = to.closeReportingError(name); !closed) {
      return std::unexpected(CopyError{closed.error().errorNumber});
    }
    return {};
  }

  // The first `size` bytes, extent by extent: a hole is skipped in the source
  // and left a hole in the copy (the final length is set at the end, so a
  // hole at the end stays one too).
  static std::expected<void, CopyError> copyData(int from, int to, off_t size, const std::string& name) {
    off_t offset = 0;
    while (offset < size) {
      off_t data = ::lseek(from, offset, SEEK_DATA);
      off_t hole = size;
      if (data < 0) {
        if (errno == ENXIO) break;  // nothing but a hole from here
        if (errno != EINVAL && errno != EOPNOTSUPP) return std::unexpected(CopyError{errno});
        data = offset;  // a file system that can't tell holes: all of it is data
      } else {
        hole = std::min(size, std::max(data, ::lseek(from, data, SEEK_HOLE)));
        if (hole <= data) hole = size;
      }
      if (data >= size) break;
      if (::lseek(from, data, SEEK_SET) < 0 || ::lseek(to, data, SEEK_SET) < 0)
        return std::unexpected(CopyError{errno});
      for (off_t left = hole - data; left > 0;) {
        char buffer[65536];
        auto count = readSome(from, {buffer, static_cast<std::size_t>(std::min<off_t>(left, sizeof buffer))});
        if (!count) return std::unexpected(CopyError{count.error().errorNumber});
        if (*count == 0) break;  // the file got shorter meanwhile
        if (auto written = writeAll(to, {buffer, *count}, name); !written) {
          return std::unexpected(CopyError{written.error().errorNumber});
        }
        left -= static_cast<off_t>(*count);
      }
      offset = hole;
    }
    if (::ftruncate(to, size) != 0) return std::unexpected(CopyError{errno});
    return {};
  }

  int root_;
  long long total_ = 0;
};

// Removes a half-made copy: its folders may already be read-only, so each
// gets its owner's permissions back before it is emptied. Links are removed,
// never followed.
void removeTemporaryCopy(const std::string& path) {
  std::error_code ignored;
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
  for (auto it = fs::recursive_directory_iterator(path, ignored); !ignored && it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
    }
  }
  fs::remove_all(path, ignored);
}

}  // namespace

std::expected<void, FolderCopyError> copyFolderWithoutReplacing(const std::string& source,
                                                                const std::string& destination) {
  std::string folder = parentFolder(destination);
  if (folder.empty()) folder = ".";
  FileDescriptor into(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (into.get() < 0) {
    const int errorNumber = errno;
    const std::string reason = errorText(errorNumber);
    return std::unexpected(
        FolderCopyError{"Could not copy " + source + " to " + destination + ": " + reason + ".", errorNumber, reason});
  }
  return copyFolderWithoutReplacingAt(source, into.get(), lastPathComponent(destination), destination);
}

std::expected<void, FolderCopyError> copyFolderWithoutReplacingAt(const std::string& source, int destinationFolder,
                                                                  const std::string& name,
                                                                  const std::string& destination) {
  auto failed = [&](int errorNumber, std::string reason = {}) {
    if (reason.empty()) reason = errorText(errorNumber);
    return std::unexpected(
        FolderCopyError{"Could not copy " + source + " to " + destination + ": " + reason + ".", errorNumber, reason});
  };
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (from.get() < 0) return failed(errno);
  struct stat sourceInfo = {};
  if (::fstat(from.get(), &sourceInfo) != 0) return failed(errno);

  struct stat existing = {};
  if (::fstatat(destinationFolder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return failed(EEXIST);

  // The temporary copy is made in the open folder, and removed through it.
  std::string temporary;
  for (int attempt = 0; attempt < 16 && temporary.empty(); ++attempt) {
    std::string candidate = "." + name + ".lanternwick-" + randomLetters(6);
    if (::mkdirat(destinationFolder, candidate.c_str(), 0700) == 0) {
      temporary = std::move(candidate);
    } else if (errno != EEXIST) {
      return failed(errno);
    }
  }
  if (temporary.empty()) return failed(EEXIST);

  auto abandon = [&](int errorNumber, std::string reason = {}) {
    removeTemporaryCopy("/proc/self/fd/" + std::to_string(destinationFolder) + "/" + temporary);
    return failed(errorNumber, std::move(reason));
  };
  FileDescriptor to(::openat(destinationFolder, temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (to.get() < 0) return abandon(errno);

  TreeCopy copy(from.get());
  if (auto copied = copy.copyFolder(from.get(), to.get(), "", 0); !copied) {
    return abandon(copied.error().errorNumber, copied.error().reason);
  }
  copy.folderModes.push_back({"", sourceInfo.st_mode & copiedModeBits});
  // Deepest first: children were listed before their folders.
  for (const FolderMode& mode : copy.folderModes) {
    const char* relative = mode.relativePath.empty() ? "." : mode.relativePath.c_str();
    if (::fchmodat(to.get(), relative, mode.mode, 0) != 0) return abandon(errno);
  }
  // Into place only where nothing is, atomically where the file system can
  // say "no replace"; elsewhere by first claiming the name with an empty
  // folder of our own, which a rename may replace.
  if (auto moved = renameWithoutReplacingAt(destinationFolder, temporary, destinationFolder, name); !moved) {
    return abandon(moved.error().errorNumber);
  }
  return {};
}

}  // namespace lanternwick
