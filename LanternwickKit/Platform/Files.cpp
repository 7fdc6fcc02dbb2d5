#include "LanternwickKit/Platform/Files.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace lanternwick {

namespace {

FileError fileError(std::string_view verb, std::string_view path, int errorNumber) {
  return FileError{"Could not " + std::string(verb) + " " + std::string(path) + ": " + errorText(errorNumber) + ".",
                   errorNumber};
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  // Closes now and reports the error of close (a delayed write error on some
  // file systems shows up only here).
  int closeReportingError() {
    int result = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) result = errno;
    fd_ = -1;
    return result;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes, int& errorNumber) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The file a write to `path` must replace: the end of a chain of links, or the
// path itself.
std::string replacedFile(const std::string& path) {
  struct stat info = {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;  // a dangling link is replaced itself
  return resolved;
}

// Where a chain of links ends, followed without requiring the end to exist;
// nothing when the chain is too long or a link cannot be read.
std::optional<std::string> linkChainEnd(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    if (target.empty()) return std::nullopt;
    if (target.front() != '/') {
      std::string folder = parentFolder(path);
      target = (folder.empty() ? std::string(".") : folder) + (folder == "/" ? "" : "/") + target;
    }
    path = std::move(target);
  }
  return std::nullopt;
}

[[nodiscard]] std::expected<std::string, FileError> makeFolderIn(std::string base, std::string_view subfolder) {
  if (!subfolder.empty()) base += "/" + std::string(subfolder);
  if (auto created = createFolders(base); !created) return std::unexpected(created.error());
  return base;
}

}  // namespace

std::expected<std::string, FileError> readFile(const std::string& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(fileError("read", path, errno));
  std::string contents;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fileError("read", path, errno));
    }
    if (count == 0) break;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  return contents;
}

std::expected<void, FileError> createFolders(const std::string& path) {
  if (path.empty()) return std::unexpected(fileError("create the folder", path, ENOENT));
  struct stat info = {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return std::unexpected(fileError("create the folder", path, ENOTDIR));
  }
  std::string parent = parentFolder(path);
  if (!parent.empty() && parent != path) {
    if (auto made = createFolders(parent); !made) {
      return std::unexpected(fileError("create the folder", path, made.error().errorNumber));
    }
  }
  if (::mkdir(path.c_str(), stateFolderMode) != 0 && errno != EEXIST) {
    return std::unexpected(fileError("create the folder", path, errno));
  }
  return {};
}

std::expected<std::string, FileError> makeStateFolder(std::string_view subfolder) {
  return makeFolderIn(stateFolder(), subfolder);
}

std::expected<std::string, FileError> makeCacheFolder(std::string_view subfolder) {
  return makeFolderIn(cacheFolder(), subfolder);
}

std::expected<void, FileError> writeFileAtomically(const std::string& path, std::string_view contents,
                                                   mode_t newFileMode) {
  const std::string target = replacedFile(path);
  std::string folder = parentFolder(target);
  if (folder.empty()) folder = ".";
  const std::string name = lastPathComponent(target);

  std::string temporaryPath = folder + "/." + name + ".lanternwick-XXXXXX";
  std::vector<char> pattern(temporaryPath.begin(), temporaryPath.end());
  pattern.push_back('\0');
  // mkostemp creates the file 0600, so the new bytes are never readable by
  // others, even for a moment, before the final mode is set.
  Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(fileError("write", path, errno));
  temporaryPath.assign(pattern.data());

  auto fail = [&](int errorNumber) -> std::expected<void, FileError> {
    fd.reset();
    ::unlink(temporaryPath.c_str());
    return std::unexpected(fileError("write", path, errorNumber));
  };

  int errorNumber = 0;
  if (!writeAll(fd.get(), contents, errorNumber)) return fail(errorNumber);
  if (::fsync(fd.get()) != 0) return fail(errno);

  mode_t mode = newFileMode & 07777;
  struct stat existing = {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    mode = existing.st_mode & 07777;
    // Keeping the owner is possible only for the owner's group or as root;
    // where it is not, the file becomes the user's, which is what they asked.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      (void)::fchown(fd.get(), existing.st_uid, existing.st_gid);
    }
  }
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (int closeError = fd.closeReportingError(); closeError != 0) return fail(closeError);

  if (::rename(temporaryPath.c_str(), target.c_str()) != 0) return fail(errno);

  // The rename is only durable once the folder itself is on disk. Some file
  // systems cannot sync a folder; the new content is in place either way.
  Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.get() >= 0) (void)::fsync(folderFd.get());
  return {};
}

bool isReadOnlyForOwner(const std::string& path) {
  struct stat info = {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

std::string readOnlySentence(std::string_view path) {
  return std::string(path) + " is read-only, so Lanternwick left it alone.";
}

std::expected<void, FileError> writeUserFileAtomically(const std::string& path, std::string_view contents,
                                                       mode_t newFileMode) {
  if (isReadOnlyForOwner(path)) return std::unexpected(FileError{readOnlySentence(path), EACCES});
  struct stat info = {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) {
    // A dangling link: write where it points, so the link stays a link.
    std::optional<std::string> target = linkChainEnd(path);
    if (!target) return std::unexpected(fileError("write", path, ELOOP));
    std::string folder = parentFolder(*target);
    struct stat folderInfo = {};
    if (folder.empty() || ::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
      return std::unexpected(fileError("write", path, ENOENT));
    }
    return writeFileAtomically(*target, contents, newFileMode);
  }
  return writeFileAtomically(path, contents, newFileMode);
}

}  // namespace lanternwick
