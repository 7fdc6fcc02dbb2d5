#include "LanternwickKit/Platform/Files.hpp"

#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/RepositoryFolder.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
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

// The name of the temporary file that stands in for `name` until the
// rename: hidden, marked as ours, with six random letters, and never longer
// than the folder allows, so that a file whose name is already at the limit
// can be written too.
std::string temporaryName(int folder, std::string_view name) {
  constexpr std::string_view suffix = ".lanternwick-XXXXXX";
  long limit = ::fpathconf(folder, _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const auto maximum = static_cast<std::size_t>(limit);
  const std::size_t room = maximum > suffix.size() + 1 ? maximum - suffix.size() - 1 : 0;
  if (name.size() > room) {
    std::size_t cut = room;
    // Cut between characters, not inside one.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string temporary = ".";
  temporary.append(name).append(suffix.substr(0, suffix.size() - 6)).append(randomLetters(6));
  return temporary;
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

// The bytes go to a temporary file in the open folder `folder` and are
// renamed over `name` there, so every step happens in the folder that was
// opened, whatever is done to the path meanwhile. `keepExisting` keeps the
// mode and owner of a regular file already there; otherwise (and for a new
// file) the file gets `mode`. Errors name `path`, the name the caller asked
// for.
std::expected<void, FileError> replaceInFolder(int folder, const std::string& name, const std::string& path,
                                               std::string_view contents, mode_t mode, bool keepExisting) {
  std::string temporary;
  FileDescriptor fd;
  // The file is made 0600 and exclusively, so the new bytes are never
  // readable by others, even for a moment, and nothing planted is reused.
  for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
    temporary = temporaryName(folder, name);
    auto opened = openAt(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (opened) {
      fd = std::move(*opened);
    } else if (opened.error().errorNumber != EEXIST) {
      return std::unexpected(systemError("write", path, opened.error().errorNumber));
    }
  }
  if (!fd) return std::unexpected(systemError("write", path, EEXIST));

  auto fail = [&](int errorNumber) -> std::expected<void, FileError> {
    fd.reset();
    (void)removeAt(folder, temporary);
    return std::unexpected(systemError("write", path, errorNumber));
  };

  if (auto written = writeAll(fd.get(), contents, path); !written) return fail(written.error().errorNumber);
  if (::fsync(fd.get()) != 0) return fail(errno);

  mode &= 07777;
  if (auto existing = statAt(folder, name); keepExisting && existing && S_ISREG(existing->st_mode)) {
    mode = existing->st_mode & 07777;
    // Keeping the owner is possible only for the owner's group or as root;
    // where it is not, the file becomes the user's, which is what they asked.
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      (void)::fchown(fd.get(), existing->st_uid, existing->st_gid);
    }
  }
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (auto closed = fd.closeReportingError(temporary); !closed) return fail(closed.error().errorNumber);

  if (auto moved = renameAt(folder, temporary, folder, name); !moved) return fail(moved.error().errorNumber);

  // The rename is only durable once the folder itself is on disk. Some file
  // systems cannot sync a folder; the new content is in place either way.
  if (auto synced = openAt(folder, ".", O_RDONLY | O_DIRECTORY)) (void)::fsync(synced->get());
  return {};
}

// `replaceInFolder` for the file at `target`, whose folder is opened by path.
std::expected<void, FileError> replaceContents(const std::string& path, const std::string& target,
                                               std::string_view contents, mode_t mode, bool keepExisting) {
  std::string folderPath = parentFolder(target);
  if (folderPath.empty()) folderPath = ".";
  auto folder = openAt(AT_FDCWD, folderPath, O_PATH | O_DIRECTORY);
  if (!folder) return std::unexpected(systemError("write", path, folder.error().errorNumber));
  return replaceInFolder(folder->get(), lastPathComponent(target), path, contents, mode, keepExisting);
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

std::expected<std::string, FileError> projectWriteDestination(const std::string& path, const std::string& projectRoot) {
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
    if (info.error().errorNumber != ENOENT)
      return std::unexpected(systemError("write", path, info.error().errorNumber));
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

namespace {

FolderIdentity identityOf(const struct stat& info) {
  return FolderIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The project folder `root`, opened as `walk` asks (see `ProjectWalk`), with
// its identity.
std::expected<std::pair<FileDescriptor, FolderIdentity>, FileError> openProjectFolder(const std::string& path,
                                                                                      const std::string& root,
                                                                                      const ProjectWalk& walk) {
  auto linkedNow = [&](const std::string& folder) {
    return leavesProject(shownPath(folder) + " is a link now, so Lanternwick left " + shownPath(path) + " alone.");
  };
  auto rootFolder = openAt(AT_FDCWD, root, O_PATH | O_DIRECTORY | O_NOFOLLOW);
  if (!rootFolder) {
    const int errorNumber = rootFolder.error().errorNumber;
    if (errorNumber == ELOOP || errorNumber == ENOTDIR) return linkedNow(root);
    return std::unexpected(systemError("write", path, errorNumber));
  }
  auto info = statAt(rootFolder->get(), "");
  if (!info) return std::unexpected(systemError("write", path, info.error().errorNumber));
  const FolderIdentity opened = identityOf(*info);
  if (walk.savedIdentity == opened) return std::pair{std::move(*rootFolder), opened};
  if (!walk.fromHomeFolder) {
    if (!walk.savedIdentity) return std::pair{std::move(*rootFolder), opened};
    return leavesProject(shownPath(root) + " isn't the folder it was when the copy was saved, so Lanternwick left " +
                         shownPath(path) + " alone.");
  }

  // From a folder of the user's own down, no link followed: the user's
  // folders may be links of their choosing, the project's may not.
  const std::string home = withoutTrailingSlash(homeFolder());
  const bool belowHome = !home.empty() && home != "/" && isSameOrInside(root, home);
  const std::string base = belowHome ? home : std::string("/");
  if (!root.starts_with('/')) return linkedNow(root);
  auto current = openAt(AT_FDCWD, base, O_PATH | O_DIRECTORY);
  if (!current) return std::unexpected(systemError("write", path, current.error().errorNumber));
  std::string folder = base;
  for (const std::string& name : pathComponents(std::string_view(root).substr(belowHome ? base.size() : 0))) {
    if (name == ".") continue;
    folder = joinedPath(folder, name);
    if (name == "..") return linkedNow(folder);
    if (walk.betweenLookAndOpen) walk.betweenLookAndOpen(name);
    auto next = openAt(current->get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (!next) {
      const int errorNumber = next.error().errorNumber;
      auto again = statAt(current->get(), name, false);
      if (again && S_ISLNK(again->st_mode)) return linkedNow(folder);
      return std::unexpected(systemError("write", path, errorNumber));
    }
    current = std::move(next);
  }
  info = statAt(current->get(), "");
  if (!info) return std::unexpected(systemError("write", path, info.error().errorNumber));
  return std::pair{std::move(*current), identityOf(*info)};
}

// `openProjectPlace`, making the missing folders on the way only when
// `makeFolders`; otherwise a missing one fails with ENOENT.
std::expected<ProjectPlace, FileError> walkToProjectPlace(const std::string& path, const std::string& projectRoot,
                                                          const ProjectWalk& walk, bool makeFolders) {
  if (holdsNul(path) || holdsNul(projectRoot)) return std::unexpected(systemError("write", path, EINVAL));
  auto outOfProject = [&] {
    return leavesProject(shownPath(path) + " leads through a link out of the project " + shownPath(projectRoot) +
                         ", so Lanternwick left it alone.");
  };
  const std::string root = withoutTrailingSlash(projectRoot);
  // The project's names: as recorded, and with links resolved.
  std::vector<std::string> rootNames = {root};
  if (auto resolved = realPath(root); resolved && *resolved != root) rootNames.push_back(*resolved);
  // The part of an absolute path below the project folder, when it is inside.
  auto belowRoot = [&](const std::string& absolute) -> std::optional<std::string> {
    for (const std::string& name : rootNames) {
      if (isSameOrInside(absolute, name)) return absolute.substr(name == "/" ? 0 : name.size());
    }
    return std::nullopt;
  };
  const std::optional<std::string> relative = belowRoot(path);
  if (!relative) {
    return leavesProject(shownPath(path) + " is outside the project " + shownPath(projectRoot) +
                         ", so Lanternwick left it alone.");
  }

  auto rootFolder = openProjectFolder(path, root, walk);
  if (!rootFolder) return std::unexpected(rootFolder.error());
  const FolderIdentity projectIdentity = rootFolder->second;
  std::vector<FileDescriptor> folders;
  folders.push_back(std::move(rootFolder->first));

  const std::vector<std::string> components = pathComponents(*relative);
  std::deque<std::string> pending(components.begin(), components.end());
  // Set once the file's own name was a link: its target must exist.
  bool fileWasLink = false;
  int linksFollowed = 0;
  auto tooManyLinks = [&] {
    return std::unexpected(systemError("write", path, ELOOP));
  };
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    if (name == "." || name == "..") {
      if (name == ".." && folders.size() == 1) return outOfProject();
      if (name == "..") folders.pop_back();
      if (last) return std::unexpected(systemError("write", path, EISDIR));
      continue;
    }
    const int folder = folders.back().get();
    auto info = statAt(folder, name, false);
    if (!info && info.error().errorNumber != ENOENT) {
      return std::unexpected(systemError("write", path, info.error().errorNumber));
    }
    if (info && S_ISLNK(info->st_mode)) {
      if (++linksFollowed > 40) return tooManyLinks();
      auto target = readLinkAt(folder, name);
      if (!target) {
        // No longer a link: looked at again.
        if (target.error().errorNumber == EINVAL) {
          pending.push_front(std::move(name));
          continue;
        }
        return std::unexpected(systemError("write", path, target.error().errorNumber));
      }
      if (target->empty()) return outOfProject();
      if (target->front() == '/') {
        std::optional<std::string> below = belowRoot(normalizePath(*target));
        if (!below) {
          if (last) {
            return leavesProject(shownPath(path) + " is a link to " + shownPath(*target) +
                                 ", outside the project, so Lanternwick left it alone.");
          }
          return outOfProject();
        }
        folders.resize(1);
        *target = std::move(*below);
      }
      const std::vector<std::string> parts = pathComponents(*target);
      if (last) {
        if (parts.empty()) return outOfProject();
        fileWasLink = true;
      }
      pending.insert(pending.begin(), parts.begin(), parts.end());
      continue;
    }
    if (last) {
      if (!info) {
        if (fileWasLink) {
          return leavesProject(shownPath(path) +
                               " is a link to a file that doesn't exist, so Lanternwick left it "
                               "alone.");
        }
        return ProjectPlace{std::move(folders.back()), std::move(name), std::nullopt, projectIdentity};
      }
      if (!S_ISREG(info->st_mode)) {
        return std::unexpected(systemError("write", path, S_ISDIR(info->st_mode) ? EISDIR : EINVAL));
      }
      return ProjectPlace{std::move(folders.back()), std::move(name), *info, projectIdentity};
    }
    if (!info) {
      if (fileWasLink) {
        return leavesProject(shownPath(path) +
                             " is a link to a file that doesn't exist, so Lanternwick left it "
                             "alone.");
      }
      if (!makeFolders) return std::unexpected(systemError("read", path, ENOENT));
      if (auto made = makeFolderAt(folder, name, stateFolderMode); !made && made.error().errorNumber != EEXIST) {
        return std::unexpected(systemError("write", path, made.error().errorNumber));
      }
    }
    if (walk.betweenLookAndOpen) walk.betweenLookAndOpen(name);
    auto next = openAt(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (!next) {
      const int errorNumber = next.error().errorNumber;
      // Swapped for a link (or made one) since the look: judged as a link.
      if ((errorNumber == ELOOP || errorNumber == ENOTDIR) && ++linksFollowed <= 40) {
        auto again = statAt(folder, name, false);
        if (again && S_ISLNK(again->st_mode)) {
          pending.push_front(std::move(name));
          continue;
        }
      }
      return std::unexpected(systemError("write", path, errorNumber));
    }
    folders.push_back(std::move(*next));
  }
  return std::unexpected(systemError("write", path, EISDIR));
}

// The mode a new file of the user's gets from an editor: 0666 less the
// umask. The umask is read from the process's status, as setting it to learn
// it would change it for every thread meanwhile.
mode_t editorFileMode() {
  constexpr mode_t usualUmask = 022;
  mode_t umask = usualUmask;
  if (auto status = readFile("/proc/self/status", 64 * 1024)) {
    const std::size_t at = status->find("\nUmask:");
    if (at != std::string::npos) {
      const char* start = status->c_str() + at + 7;
      char* end = nullptr;
      const unsigned long value = std::strtoul(start, &end, 8);
      if (end != start) umask = static_cast<mode_t>(value & 0777);
    }
  }
  return 0666 & ~umask;
}

}  // namespace

std::expected<ProjectPlace, FileError> openProjectPlace(const std::string& path, const std::string& projectRoot,
                                                        const ProjectWalk& walk) {
  return walkToProjectPlace(path, projectRoot, walk, true);
}

std::expected<ProjectFileText, FileError> readProjectFile(const std::string& path, const std::string& projectRoot,
                                                          const ProjectWalk& walk, std::size_t sizeLimit) {
  auto place = walkToProjectPlace(path, projectRoot, walk, false);
  if (!place) return std::unexpected(place.error());
  if (!place->existing) return std::unexpected(systemError("read", path, ENOENT));
  auto file = openAt(place->folder.get(), place->name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!file) return std::unexpected(systemError("read", path, file.error().errorNumber));
  auto info = statAt(file->get(), "");
  if (!info) return std::unexpected(systemError("read", path, info.error().errorNumber));
  // Replaced since the walk looked at it: not the file the walk reached.
  if (!S_ISREG(info->st_mode) || info->st_dev != place->existing->st_dev || info->st_ino != place->existing->st_ino) {
    return std::unexpected(systemError("read", path, ESTALE));
  }
  auto text = readAll(file->get(), sizeLimit, path);
  if (!text) return std::unexpected(text.error());
  return ProjectFileText{std::move(*text), place->projectIdentity};
}

std::expected<void, FileError> writeProjectFileAtomically(const std::string& path, std::string_view contents,
                                                          const std::string& projectRoot, const ProjectWalk& walk) {
  // The look by path only words the refusal of what is there already; the
  // walk decides where the bytes go.
  if (auto destination = projectWriteDestination(path, projectRoot);
      !destination && destination.error().errorNumber == leavesProjectErrorNumber) {
    return std::unexpected(destination.error());
  }
  auto place = openProjectPlace(path, projectRoot, walk);
  if (!place) return std::unexpected(place.error());
  if (place->existing && (place->existing->st_mode & S_IWUSR) == 0) {
    return std::unexpected(FileError{readOnlySentence(path), EACCES});
  }
  return replaceInFolder(place->folder.get(), place->name, path, contents, editorFileMode(), true);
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
  if (auto repository = repositoryFolderUpToHome(own, home, HomeRepository::ignored)) return repository;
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
  for (const std::string& component :
       pathComponents(std::string_view(parent).substr(std::min(parent.size(), root.size())))) {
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

std::string canonicalPath(const std::string& path) { return realPath(path).value_or(path); }

}  // namespace lanternwick
