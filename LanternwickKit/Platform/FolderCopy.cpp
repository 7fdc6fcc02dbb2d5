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

#include <filesystem>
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
};

struct FolderMode {
  std::string relativePath;  // "" for the copy's top folder
  mode_t mode = 0;
};

class TreeCopy {
 public:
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
      std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1);
      ssize_t length = ::readlinkat(source, name.c_str(), buffer.data(), buffer.size());
      if (length < 0) return std::unexpected(CopyError{errno});
      if (static_cast<std::size_t>(length) >= buffer.size()) return std::unexpected(CopyError{ENAMETOOLONG});
      std::string target(buffer.data(), static_cast<std::size_t>(length));
      if (::symlinkat(target.c_str(), destination, name.c_str()) != 0) return std::unexpected(CopyError{errno});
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

    if (S_ISREG(info.st_mode)) return copyFile(source, destination, name, info);

    return {};  // a FIFO, socket or device is no content of a folder
  }

  static std::expected<void, CopyError> copyFile(int source, int destination, const std::string& name,
                                                 const struct stat& listed) {
    // Non-blocking and without following a link: if the entry was swapped
    // for a FIFO or a link since it was looked at, it is refused, not read.
    FileDescriptor from(::openat(source, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (from.get() < 0) return std::unexpected(CopyError{errno});
    struct stat info = {};
    if (::fstat(from.get(), &info) != 0) return std::unexpected(CopyError{errno});
    if (!S_ISREG(info.st_mode) || info.st_ino != listed.st_ino || info.st_dev != listed.st_dev) {
      return std::unexpected(CopyError{EAGAIN});
    }
    FileDescriptor to(::openat(destination, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (to.get() < 0) return std::unexpected(CopyError{errno});
    char buffer[65536];
    for (;;) {
      std::expected<std::size_t, SystemError> count = readSome(from.get(), buffer);
      if (!count) return std::unexpected(CopyError{count.error().errorNumber});
      if (*count == 0) break;
      if (auto written = writeAll(to.get(), {buffer, *count}, name); !written) {
        return std::unexpected(CopyError{written.error().errorNumber});
      }
    }
    if (::fchmod(to.get(), info.st_mode & 0777) != 0) return std::unexpected(CopyError{errno});
    if (auto closed = to.closeReportingError(name); !closed) {
      return std::unexpected(CopyError{closed.error().errorNumber});
    }
    return {};
  }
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

// Moves the finished copy to its name unless something is there: atomically
// where the file system can say "no replace"; elsewhere by first claiming
// the name with an empty folder of our own, which a rename may replace and
// which nobody else's content can be.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::mkdir(to.c_str(), 0700) != 0) return errno;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  const int error = errno;
  ::rmdir(to.c_str());
  return error;
}

}  // namespace

std::expected<void, FileError> copyFolderWithoutReplacing(const std::string& source, const std::string& destination) {
  auto failed = [&](int errorNumber) {
    return std::unexpected(FileError{"Could not copy " + source + " to " + destination + ": " +
                                         errorText(errorNumber) + ".",
                                     errorNumber});
  };
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (from.get() < 0) return failed(errno);
  struct stat sourceInfo = {};
  if (::fstat(from.get(), &sourceInfo) != 0) return failed(errno);

  struct stat existing = {};
  if (::lstat(destination.c_str(), &existing) == 0) return failed(EEXIST);

  std::string folder = parentFolder(destination);
  if (folder.empty()) folder = ".";
  std::string pattern = (folder == "/" ? "" : folder) + "/." + lastPathComponent(destination) + ".lanternwick-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return failed(errno);
  const std::string temporary = buffer.data();

  auto abandon = [&](int errorNumber) {
    removeTemporaryCopy(temporary);
    return failed(errorNumber);
  };
  FileDescriptor to(::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (to.get() < 0) return abandon(errno);

  TreeCopy copy;
  if (auto copied = copy.copyFolder(from.get(), to.get(), "", 0); !copied) return abandon(copied.error().errorNumber);
  copy.folderModes.push_back({"", sourceInfo.st_mode & copiedModeBits});
  // Deepest first: children were listed before their folders.
  for (const FolderMode& mode : copy.folderModes) {
    const char* name = mode.relativePath.empty() ? "." : mode.relativePath.c_str();
    if (::fchmodat(to.get(), name, mode.mode, 0) != 0) return abandon(errno);
  }
  if (int error = renameWithoutReplacing(temporary, destination); error != 0) return abandon(error);
  return {};
}

}  // namespace lanternwick
