#pragma once

// Reports changes to files under a list of folders (or single files), so the
// configuration can be checked again soon after a file changes. Built on
// inotify:
//
// - A watched folder is watched with everything below it; a folder that
//   appears later is watched as it appears, and what it already holds is
//   reported with it. node_modules, .git, .next, DerivedData and .build
//   folders are never entered: everything in them is noise.
// - A watched file is watched through its folder, so an editor's atomic save
//   (a new file renamed over the old one) is still seen.
// - Changes are gathered for `latency` after the first one and handed over
//   as one batch: noise and what the filter refuses left out, each path once,
//   in ascending order.
// - When the kernel's queue overflows, changes were lost: every watched path
//   is reported, without asking the filter, so the owner reads everything
//   again, and folders made meanwhile are watched from then on.
// - When the system's watch limit is reached, the folders watched so far stay
//   watched and the rest are quietly left out.
//
// Nothing is replayed from before `start`. The paths are fixed: to watch
// others, the owner stops this watcher and makes a new one.
//
// The owner calls `start` and `stop` (from one thread); the filter and the
// handler run on the watcher's own thread, one batch at a time, never on the
// owner's. The handler must neither stop nor destroy its watcher.

#include "LanternwickKit/Platform/FileDescriptor.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lanternwick {

class FileWatcher {
 public:
  // True keeps the path. May be called on the watcher's thread.
  using Filter = std::function<bool(const std::string& path)>;
  using Handler = std::function<void(std::vector<std::string> paths)>;

  // Keeps the given paths that exist now (a file or a folder), in order.
  // Nothing is watched until `start`.
  FileWatcher(std::vector<std::string> paths, Filter filter, Handler handler,
              std::chrono::duration<double> latency = std::chrono::seconds(2));
  ~FileWatcher();

  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  const std::vector<std::string>& paths() const { return paths_; }

  // Begins watching. Does nothing when already watching, when no path was
  // kept, or when nothing could be watched (the watcher stays stopped).
  void start();

  // Wakes the watcher's thread and waits for it to end; no batch is handed
  // over afterwards. Does nothing when not watching.
  void stop();

  bool isWatching() const;

  // True for a path inside node_modules, .git, .next, DerivedData or .build
  // ("/node_modules/" and so on anywhere in it), and for a name ending with
  // ".swp" or "~". Exact and case-sensitive.
  static bool isNoise(std::string_view path);

 private:
  struct WatchedFolder {
    std::string path;
    bool recursive = false;                 // every change below it counts
    std::unordered_set<std::string> files;  // else only these names in it
  };

  void run();
  void readEvents(std::unordered_set<std::string>& pending);
  int addFolder(const std::string& path, bool recursive, bool followLink);
  // Watches a folder and every folder below it; each entry found goes to
  // `found` when given.
  void addTree(const std::string& root, bool followLink, std::vector<std::string>* found);
  void removeTree(const std::string& root);
  void consider(const std::string& path, std::unordered_set<std::string>& pending) const;

  std::vector<std::string> paths_;
  std::chrono::duration<double> latency_;
  Filter filter_;
  Handler handler_;

  mutable std::mutex lock_;  // guards start and stop
  std::thread thread_;
  std::atomic<bool> stopRequested_ = false;
  FileDescriptor inotify_;
  FileDescriptor wake_;
  // Touched by `start` before the thread runs, then only by the thread.
  std::unordered_map<int, WatchedFolder> watches_;
};

}  // namespace lanternwick
