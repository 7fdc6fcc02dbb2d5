/*
 * Turns raw inotify events into sorted batches of changed paths. The owner's thread opens the
 * descriptors, registers the first watches and launches one thread; that thread then polls the
 * inotify queue and an eventfd, the latter only to be woken for stopping. Each event's watch
 * descriptor is looked up in watches_ to rebuild a full path, which must pass the noise check and
 * the filter to join the pending set. The watch table has no lock of its own: it relies on being
 * filled before the thread starts and cleared after it is joined.
 */
#include "LanternwickKit/System/FileWatcher.hpp"

#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace lanternwick {

namespace {

using Clock = std::chrono::steady_clock;
using Directory = Handle<DIR, ::closedir>;

// IN_ONLYDIR makes adding a watch fail when the path is no longer a folder, and IN_EXCL_UNLINK
// silences files that were deleted but are still held open.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

// Folders whose every change is noise, so they are never watched at all.
bool isSkippedFolder(std::string_view name) {
  return name == "node_modules" || name == ".git" || name == ".next" || name == "DerivedData" || name == ".build";
}

std::string joined(const std::string& folder, std::string_view name) {
  // The root is special so that "/" and "etc" give "/etc", not "//etc".
  return (folder == "/" ? std::string() : folder) + "/" + std::string(name);
}

bool isFolder(const std::string& path, bool followLink) {
  struct stat info = {};
  const int result = followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return result == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool FileWatcher::isNoise(std::string_view path) {
  // The slash on both sides means "/a/.git/config" is noise while "/a/.git" itself is not, so the
  // folder's own appearance or removal can still be reported.
  for (std::string_view folder : {"/node_modules/", "/.git/", "/.next/", "/DerivedData/", "/.build/"}) {
    if (path.find(folder) != std::string_view::npos) return true;
  }
  return path.ends_with(".swp") || path.ends_with("~");
}

FileWatcher::FileWatcher(std::vector<std::string> paths, Filter filter, Handler handler,
                         std::chrono::duration<double> latency)
    : latency_(latency), filter_(std::move(filter)), handler_(std::move(handler)) {
  for (std::string& path : paths) {
    struct stat info = {};
    // stat follows links, so a link whose target is gone is dropped like a missing path.
    if (::stat(path.c_str(), &info) == 0) paths_.push_back(std::move(path));
  }
}

FileWatcher::~FileWatcher() { stop(); }

bool FileWatcher::isWatching() const {
  std::lock_guard guard(lock_);
  return thread_.joinable();
}

void FileWatcher::start() {
  std::lock_guard guard(lock_);
  if (thread_.joinable() || paths_.empty()) return;
  inotify_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  wake_ = FileDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!inotify_ || !wake_) {
    inotify_.reset();
    wake_.reset();
    return;
  }
  watches_.clear();
  for (const std::string& given : paths_) {
    const std::string path = withoutTrailingSlash(given);
    if (isFolder(path, true)) {
      addTree(path, true, nullptr);
    } else {
      const int descriptor = addFolder(parentFolder(path).empty() ? "/" : parentFolder(path), false, true);
      // Files in the same folder share one descriptor, so each adds its name to the same set.
      if (descriptor >= 0) watches_[descriptor].files.insert(lastPathComponent(path));
    }
  }
  if (watches_.empty()) {
    inotify_.reset();
    wake_.reset();
    return;
  }
  // An earlier stop leaves this true; it must be cleared before the thread starts or run would
  // return at once.
  stopRequested_ = false;
  thread_ = std::thread([this] { run(); });
}

void FileWatcher::stop() {
  std::lock_guard guard(lock_);
  if (!thread_.joinable()) return;
  stopRequested_ = true;
  const uint64_t one = 1;
  (void)writeSome(wake_.get(), std::string_view(reinterpret_cast<const char*>(&one), sizeof one));
  // The thread uses both descriptors and watches_ without taking the lock, so they may be released
  // only after it has ended.
  thread_.join();
  inotify_.reset();
  wake_.reset();
  watches_.clear();
}

int FileWatcher::addFolder(const std::string& path, bool recursive, bool followLink) {
  const uint32_t mask = folderEvents | (followLink ? 0 : IN_DONT_FOLLOW);
  // Out of watches (ENOSPC), or a folder that went away or can't be read:
  // what is watched already stays watched.
  const int descriptor = ::inotify_add_watch(inotify_.get(), path.c_str(), mask);
  if (descriptor < 0) return -1;
  // The same folder seen again (moved, or also a watched file's folder)
  // keeps one entry under its latest path.
  WatchedFolder& folder = watches_[descriptor];
  folder.path = path;
  // Only ever widens: a folder first watched for one file and later reached by addTree reports
  // everything, and its list of names no longer limits it.
  folder.recursive = folder.recursive || recursive;
  return descriptor;
}

void FileWatcher::addTree(const std::string& root, bool followLink, std::vector<std::string>* found) {
  std::vector<std::pair<std::string, bool>> folders{{root, followLink}};
  while (!folders.empty()) {
    auto [folder, follow] = std::move(folders.back());
    folders.pop_back();
    // The watch comes before the listing, so an entry created in between shows up in the listing
    // or as an event. Seen in both, it still counts once, as pending is a set.
    if (addFolder(folder, true, follow) < 0) continue;
    const Directory listing(::opendir(folder.c_str()));
    if (!listing) continue;
    while (const dirent* entry = ::readdir(listing.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = joined(folder, name);
      // Some file systems leave the type unknown, which costs an lstat. Links are not descended
      // into, so a link back to a parent can't cause an endless walk.
      const bool descend =
          !isSkippedFolder(name) && (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && isFolder(path, false)));
      if (found) found->push_back(path);
      if (descend) folders.emplace_back(std::move(path), false);
    }
  }
}

void FileWatcher::removeTree(const std::string& root) {
  // The closing slash keeps "/a/library" out when "/a/lib" is removed.
  const std::string prefix = root + "/";
  for (const auto& [descriptor, folder] : watches_) {
    // The kernel confirms each removal with IN_IGNORED, which drops the entry.
    if (folder.path == root || folder.path.starts_with(prefix)) ::inotify_rm_watch(inotify_.get(), descriptor);
  }
}

void FileWatcher::consider(const std::string& path, std::unordered_set<std::string>& pending) const {
  if (isNoise(path)) return;
  if (filter_ && !filter_(path)) return;
  pending.insert(path);
}

void FileWatcher::readEvents(std::unordered_set<std::string>& pending) {
  // Far larger than one event with the longest file name, so a read isn't refused for lack of
  // room; the kernel returns whole events only.
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  for (;;) {
    // Fails with EAGAIN once everything queued was read.
    const auto read = readSome(inotify_.get(), buffer);
    if (!read || *read == 0) return;
    const std::size_t length = *read;
    for (std::size_t offset = 0; offset < length;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + offset, sizeof event);
      // The kernel pads names with null bytes and counts them in len, so the view ends at the
      // first null while the offset moves by the full len.
      const std::string_view name =
          event.len > 0 ? std::string_view(buffer.data() + offset + sizeof event) : std::string_view();
      offset += sizeof event + event.len;

      // Tested before the lookup because an overflow event carries descriptor -1, which has no
      // entry in watches_.
      if (event.mask & IN_Q_OVERFLOW) {
        pending.insert(paths_.begin(), paths_.end());
        // Folders made while events were lost are watched from now on.
        for (const std::string& given : paths_) {
          const std::string path = withoutTrailingSlash(given);
          if (isFolder(path, true)) addTree(path, true, nullptr);
        }
        continue;
      }
      auto watched = watches_.find(event.wd);
      if (watched == watches_.end()) continue;
      if (event.mask & IN_IGNORED) {
        watches_.erase(watched);
        continue;
      }
      const std::string folder = watched->second.path;
      const bool recursive = watched->second.recursive;
      // When only single files are wanted, events on the folder itself and on its other names stop
      // here.
      if (!recursive && (name.empty() || !watched->second.files.contains(std::string(name)))) continue;
      const std::string path = name.empty() ? folder : joined(folder, name);
      consider(path, pending);

      if (!recursive || !(event.mask & IN_ISDIR) || name.empty() || isSkippedFolder(name)) continue;
      // A kernel watch follows the folder, not its path, so a moved tree would go on reporting
      // under its old name. If it moved within the watched tree, the IN_MOVED_TO event adds it
      // again.
      if (event.mask & IN_MOVED_FROM) removeTree(path);
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        std::vector<std::string> found;
        // With "mkdir -p a/b", b may exist before a is watched and so raise no event; the walk
        // finds it.
        addTree(path, false, &found);
        for (const std::string& inside : found) consider(inside, pending);
      }
    }
  }
}

void FileWatcher::run() {
  std::unordered_set<std::string> pending;
  std::optional<Clock::time_point> deliverAt;
  const auto latency = std::chrono::duration_cast<Clock::duration>(latency_);
  while (!stopRequested_) {
    int timeout = -1;
    if (deliverAt) {
      // Rounded up because 0.4 ms cut to 0 would make poll return at once and spin until the
      // deadline. The floor of 0 matters too, as a negative timeout waits without end.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deliverAt - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    std::array<pollfd, 2> sources{pollfd{inotify_.get(), POLLIN, 0}, pollfd{wake_.get(), POLLIN, 0}};
    const int ready = ::poll(sources.data(), sources.size(), timeout);
    if (ready < 0 && errno != EINTR) return;
    // Changes still pending are dropped when stopping.
    if (stopRequested_ || (sources[1].revents & POLLIN)) return;
    if (sources[0].revents & POLLIN) {
      readEvents(pending);
      // Later changes don't push the deadline back, so steady writing can't hold up a batch. With
      // a latency of 2 s, changes at 0 and 1.5 s go out at about 2 s, and one at 2.5 s at about
      // 4.5 s.
      if (!pending.empty() && !deliverAt) deliverAt = Clock::now() + latency;
    }
    if (deliverAt && Clock::now() >= *deliverAt) {
      std::vector<std::string> batch(pending.begin(), pending.end());
      std::ranges::sort(batch);
      pending.clear();
      deliverAt.reset();
      if (handler_ && !batch.empty()) handler_(std::move(batch));
    }
  }
}

}  // namespace lanternwick
