#include "LanternwickKit/Platform/Files.hpp"

#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace lanternwick {

namespace {

// The file a write to `path` must replace: the end of a chain of links, or the
// path itself.
std::string replacedFile(const std::string& path) {
  auto info = statAt(AT_FDCWD, path, false);
  if (!info || !S_ISLNK(info->st_mode)) return path;
  return realPath(path).value_or(path);  // a dangling link is replaced itself
}

// Where a chain of links ends, followed without requiring the end to exist;
// nothing when the chain is too long or a link cannot be read.
std::optional<std::string> linkChainEnd(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    auto info = statAt(AT_FDCWD, path, false);
    if (!info || !S_ISLNK(info->st_mode)) return path;
    auto link = readLinkAt(AT_FDCWD, path);
    if (!link || link->empty()) return std::nullopt;
    std::string target = std::move(*link);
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

// The pattern of the temporary file that stands in for `name` until the
// rename: hidden, marked as ours, and never longer than the folder allows,
// so that a file whose name is already at the limit can be written too.
std::string temporaryName(const std::string& folder, std::string_view name) {
  constexpr std::string_view suffix = ".lanternwick-XXXXXX";
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const auto maximum = static_cast<std::size_t>(limit);
  const std::size_t room = maximum > suffix.size() + 1 ? maximum - suffix.size() - 1 : 0;
  if (name.size() > room) {
    std::size_t cut = room;
    // Cut between characters, not inside one.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string pattern = ".";
  pattern.append(name).append(suffix);
  return pattern;
}

std::string joinedPath(const std::string& folder, std::string_view name) {
  return (folder == "/" ? std::string() : folder) + "/" + std::string(name);
}

std::string shownPath(std::string_view path) { return abbreviatePath(path, withoutTrailingSlash(homeFolder())); }

std::unexpected<FileError> leavesProject(std::string sentence) {
  return std::unexpected(FileError{std::move(sentence), leavesProjectErrorNumber});
}

}  // namespace

std::expected<std::string, FileError> readFile(const std::string& path, std::size_t sizeLimit) {
  return readFileAt(AT_FDCWD, path, sizeLimit);
}

std::expected<void, FileError> createFolders(const std::string& path) {
  if (path.empty()) return std::unexpected(systemError("create the folder", path, ENOENT));
  if (auto info = statAt(AT_FDCWD, path)) {
    if (S_ISDIR(info->st_mode)) return {};
    return std::unexpected(systemError("create the folder", path, ENOTDIR));
  }
  std::string parent = parentFolder(path);
  if (!parent.empty() && parent != path) {
    if (auto made = createFolders(parent); !made) {
      return std::unexpected(systemError("create the folder", path, made.error().errorNumber));
    }
  }
  if (::mkdir(path.c_str(), stateFolderMode) != 0 && errno != EEXIST) {
    return std::unexpected(systemError("create the folder", path, errno));
  }
  return {};
}

std::expected<std::string, FileError> makeStateFolder(std::string_view subfolder) {
  return makeFolderIn(stateFolder(), subfolder);
}

std::expected<std::string, FileError> makeCacheFolder(std::string_view subfolder) {
  return makeFolderIn(cacheFolder(), subfolder);
}

namespace {

// The bytes go to a temporary file beside `target` and are renamed over it.
// `keepExisting` keeps the mode and owner of a regular file already there;
// otherwise (and for a new file) the file gets `mode`. Errors name `path`, the
// name the caller asked for.
std::expected<void, FileError> replaceContents(const std::string& path, const std::string& target,
                                               std::string_view contents, mode_t mode, bool keepExisting) {
  std::string folder = parentFolder(target);
  if (folder.empty()) folder = ".";

  std::string temporaryPath = folder + "/" + temporaryName(folder, lastPathComponent(target));
  std::vector<char> pattern(temporaryPath.begin(), temporaryPath.end());
  pattern.push_back('\0');
  // mkostemp creates the file 0600, so the new bytes are never readable by
  // others, even for a moment, before the final mode is set.
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd) return std::unexpected(systemError("write", path, errno));
  temporaryPath.assign(pattern.data());

  auto fail = [&](int errorNumber) -> std::expected<void, FileError> {
    fd.reset();
    ::unlink(temporaryPath.c_str());
    return std::unexpected(systemError("write", path, errorNumber));
  };

  if (auto written = writeAll(fd.get(), contents, path); !written) return fail(written.error().errorNumber);
  if (::fsync(fd.get()) != 0) return fail(errno);

  mode &= 07777;
  if (auto existing = statAt(AT_FDCWD, target); keepExisting && existing && S_ISREG(existing->st_mode)) {
    mode = existing->st_mode & 07777;
    // Keeping the owner is possible only for the owner's group or as root;
    // where it is not, the file becomes the user's, which is what they asked.
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      (void)::fchown(fd.get(), existing->st_uid, existing->st_gid);
    }
  }
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (auto closed = fd.closeReportingError(temporaryPath); !closed) return fail(closed.error().errorNumber);

  if (::rename(temporaryPath.c_str(), target.c_str()) != 0) return fail(errno);

  // The rename is only durable once the folder itself is on disk. Some file
  // systems cannot sync a folder; the new content is in place either way.
  if (auto folderFd = openAt(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY)) (void)::fsync(folderFd->get());
  return {};
}

}  // namespace

std::expected<void, FileError> writeFileAtomically(const std::string& path, std::string_view contents,
                                                   mode_t newFileMode) {
  return replaceContents(path, replacedFile(path), contents, newFileMode, true);
}

std::expected<void, FileError> writeStateFileAtomically(const std::string& path, std::string_view contents) {
  // The check and the rename are not one step, but a link planted between
  // them is replaced by the rename, never written through.
  if (auto existing = statAt(AT_FDCWD, path, false)) {
    if (S_ISLNK(existing->st_mode)) {
      return std::unexpected(FileError{path + " is a symbolic link, so Lanternwick didn't write through it.", ELOOP});
    }
    if (!S_ISREG(existing->st_mode)) {
      return std::unexpected(FileError{path + " isn't a regular file, so Lanternwick left it alone.", EINVAL});
    }
  }
  return replaceContents(path, path, contents, stateFileMode, false);
}

bool isReadOnlyForOwner(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  return info && (info->st_mode & S_IWUSR) == 0;
}

std::string readOnlySentence(std::string_view path) {
  return std::string(path) + " is read-only, so Lanternwick left it alone.";
}

std::expected<void, FileError> writeUserFileAtomically(const std::string& path, std::string_view contents,
                                                       mode_t newFileMode) {
  if (isReadOnlyForOwner(path)) return std::unexpected(FileError{readOnlySentence(path), EACCES});
  auto link = statAt(AT_FDCWD, path, false);
  if (link && S_ISLNK(link->st_mode) && !statAt(AT_FDCWD, path)) {
    // A dangling link: write where it points, so the link stays a link.
    std::optional<std::string> target = linkChainEnd(path);
    if (!target) return std::unexpected(systemError("write", path, ELOOP));
    std::string folder = parentFolder(*target);
    auto folderInfo = statAt(AT_FDCWD, folder);
    if (folder.empty() || !folderInfo || !S_ISDIR(folderInfo->st_mode)) {
      return std::unexpected(systemError("write", path, ENOENT));
    }
    return writeFileAtomically(*target, contents, newFileMode);
  }
  return writeFileAtomically(path, contents, newFileMode);
}

std::expected<std::string, FileError> projectWriteDestination(const std::string& path,
                                                              const std::string& projectRoot) {
  if (path.find('\0') != std::string::npos || projectRoot.find('\0') != std::string::npos) {
    return std::unexpected(systemError("write", path, EINVAL));
  }
  const auto resolvedRoot = realPath(projectRoot);
  if (!resolvedRoot) return std::unexpected(systemError("write", path, resolvedRoot.error().errorNumber));
  const std::string& root = *resolvedRoot;
  if (!isSameOrInside(path, projectRoot) && !isSameOrInside(path, root)) {
    return leavesProject(shownPath(path) + " is outside the project " + shownPath(projectRoot) +
                         ", so Lanternwick left it alone.");
  }

  // The nearest part of the path that is there (a link counts, dangling or
  // not); the names below it are yet to be made.
  std::string existing = path;
  std::vector<std::string> missing;
  std::optional<struct stat> existingInfo;
  while (true) {
    auto info = statAt(AT_FDCWD, existing, false);
    if (info) {
      existingInfo = *info;
      break;
    }
    if (info.error().errorNumber != ENOENT) return std::unexpected(systemError("write", path, info.error().errorNumber));
    std::string parent = parentFolder(existing);
    if (parent.empty() || parent == existing) return std::unexpected(systemError("write", path, ENOENT));
    missing.push_back(lastPathComponent(existing));
    existing = std::move(parent);
  }

  const auto resolved = realPath(existing);
  if (!resolved) {
    const int errorNumber = resolved.error().errorNumber;
    if (errorNumber == ENOENT && S_ISLNK(existingInfo->st_mode)) {
      std::optional<std::string> end = linkChainEnd(existing);
      if (!end) end = readLinkAt(AT_FDCWD, existing).value_or(std::string());
      return leavesProject(shownPath(existing) + " is a link to " + shownPath(*end) +
                           ", which doesn't exist, so Lanternwick left it alone.");
    }
    return std::unexpected(systemError("write", path, errorNumber));
  }
  std::string destination = *resolved;
  for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
    if (*name == "." || name->empty()) continue;
    if (*name == "..") {
      std::string parent = parentFolder(destination);
      destination = parent.empty() ? std::string("/") : std::move(parent);
      continue;
    }
    destination = joinedPath(destination, *name);
  }
  if (!isSameOrInside(destination, root) || destination == root) {
    const bool isLink = missing.empty() && S_ISLNK(existingInfo->st_mode);
    return leavesProject(shownPath(path) + (isLink ? " is a link to " : " leads through a link to ") +
                         shownPath(destination) + ", outside the project, so Lanternwick left it alone.");
  }
  return destination;
}

std::expected<void, FileError> writeProjectFileAtomically(const std::string& path, std::string_view contents,
                                                          const std::string& projectRoot, mode_t newFileMode) {
  if (isReadOnlyForOwner(path)) return std::unexpected(FileError{readOnlySentence(path), EACCES});
  auto destination = projectWriteDestination(path, projectRoot);
  if (!destination) return std::unexpected(destination.error());
  return writeFileAtomically(*destination, contents, newFileMode);
}

std::optional<std::string> projectFolderHolding(const std::string& path) {
  const std::string home = withoutTrailingSlash(homeFolder());
  if (!home.empty() && home != "/" && isSameOrInside(path, home) && path.size() > home.size()) {
    const std::string_view below = std::string_view(path).substr(home.size() + 1);
    if (below.find('/') == std::string_view::npos || below.starts_with('.')) return std::nullopt;
  }
  const std::string configuration = configHome();
  if (!configuration.empty() && isSameOrInside(path, configuration)) return std::nullopt;
  const std::string own = parentFolder(path);
  for (std::string folder = own; !folder.empty() && folder != home; folder = parentFolder(folder)) {
    if (statAt(AT_FDCWD, joinedPath(folder, ".git"), false)) return folder;
    if (folder == "/") break;
  }
  if (own.empty()) return std::string(".");
  std::string project = own;
  while (lastPathComponent(project).starts_with('.') && parentFolder(project) != home) {
    const std::string parent = parentFolder(project);
    if (parent.empty() || parent == project) break;
    project = parent;
  }
  return project;
}

std::expected<void, FileError> refuseLinkedProjectFolders(const std::string& path, const std::string& projectRoot) {
  const std::string root = withoutTrailingSlash(projectRoot);
  if (!isSameOrInside(path, root) || path.size() <= root.size()) {
    return leavesProject(shownPath(path) + " is outside the project " + shownPath(root) +
                         ", so Lanternwick left it alone.");
  }
  auto linked = [&](const std::string& folder) {
    return leavesProject(shownPath(folder) + " is a link now, so Lanternwick left " + shownPath(path) + " alone.");
  };
  auto rootInfo = statAt(AT_FDCWD, root, false);
  if (!rootInfo) {
    if (rootInfo.error().errorNumber == ENOENT) return {};
    return std::unexpected(rootInfo.error());
  }
  if (S_ISLNK(rootInfo->st_mode)) return linked(root);
  auto current = openAt(AT_FDCWD, root, O_PATH | O_DIRECTORY | O_NOFOLLOW);
  if (!current) return std::unexpected(current.error());
  std::string folder = root;
  const std::string parent = parentFolder(path);
  for (const std::string& component : pathComponents(std::string_view(parent).substr(std::min(parent.size(), root.size())))) {
    if (component == "." || component == "..") return linked(folder);
    folder = joinedPath(folder, component);
    auto next = openAt(current->get(), component, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (!next) {
      auto info = statAt(current->get(), component, false);
      if (info && S_ISLNK(info->st_mode)) return linked(folder);
      if (next.error().errorNumber == ENOENT) return {};
      return std::unexpected(next.error());
    }
    current = std::move(next);
  }
  return {};
}

std::string canonicalPath(const std::string& path) {
  return realPath(path).value_or(path);
}

}  // namespace lanternwick
