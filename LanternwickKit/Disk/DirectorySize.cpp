#include "LanternwickKit/Disk/DirectorySize.hpp"

#include "LanternwickKit/Platform/FileDescriptor.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lanternwick::DirectorySize {
namespace {

// The walk calls openat, getdents64 and fstatat directly rather than through
// the SystemCalls wrappers: it makes them once per entry of whole trees, where
// the wrappers' std::string paths and error sentences would cost a copy per
// entry for nothing (an entry that can't be read is simply left out).
constexpr int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The raw records getdents64 fills in.
struct LinuxDirent64 {
  ino64_t inode;
  off64_t offset;
  unsigned short length;
  unsigned char type;
  char name[];
};

// Reads a folder's entries through getdents64 into a buffer owned by one
// level of the walk; the names stay valid until the next `next` call refills it.
class EntryReader {
 public:
  EntryReader(int fd, std::vector<char>& buffer) : fd_(fd), buffer_(buffer) {}

  // The next entry other than "." and "..", or null at the end (or on a read error).
  const LinuxDirent64* next() {
    for (;;) {
      if (offset_ >= filled_) {
        long count = ::syscall(SYS_getdents64, fd_, buffer_.data(), buffer_.size());
        if (count <= 0) return nullptr;
        filled_ = static_cast<std::size_t>(count);
        offset_ = 0;
      }
      auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer_.data() + offset_);
      offset_ += entry->length;
      const char* name = entry->name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      return entry;
    }
  }

 private:
  int fd_;
  std::vector<char>& buffer_;
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;
};

int64_t allocatedBytes(const struct stat& info) { return static_cast<int64_t>(info.st_blocks) * 512; }

// What an entry other than a folder adds: a hard-linked one its share of the
// blocks, so that all its links inside one tree add up to about the file once.
int64_t entryShare(const struct stat& info) {
  int64_t bytes = allocatedBytes(info);
  if (info.st_nlink >= 2) bytes /= static_cast<int64_t>(info.st_nlink);
  return bytes;
}

struct FolderIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
  std::size_t operator()(const FolderIdentity& identity) const noexcept {
    return std::hash<uint64_t>{}(static_cast<uint64_t>(identity.inode) * 0x9e3779b97f4a7c15ULL ^
                                 static_cast<uint64_t>(identity.device));
  }
};

// Helpers join a walk once it has met this many folders: a small tree is done
// before threads would have started.
constexpr int64_t foldersBeforeHelpers = 64;
// A large folder (a node_modules) whose entries' status is not cached has the
// rest of its entries read by several threads: its first entries are read
// alone and timed, and only slow reads (from the disk, not the cache) are
// worth the threads.
constexpr std::size_t signatureProbeEntries = 32;
constexpr std::size_t entriesForParallelSignature = 128;
constexpr std::size_t signatureWalkers = 8;
constexpr std::chrono::microseconds slowStatusRead{20};
// Folders handed to idle helpers wait here with their descriptors open; past
// this many a walker goes on into a folder itself.
constexpr std::size_t pendingLimit = 64;

// One measurement: the calling thread walks, and once the tree proves large,
// helper threads take folders it hands over. Each folder is entered once
// (a bind mount of a folder onto another place of the same file system would
// otherwise be counted twice, or endlessly when it holds itself).
class Walk {
 public:
  // `helpers` threads join the caller's once the tree proves large.
  Walk(dev_t device, unsigned helpers) : device_(device), helperCount_(helpers) {}

  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // Measures everything inside the open root folder (not the folder itself)
  // and waits for the helpers to finish.
  int64_t measureContents(FileDescriptor root, const FolderIdentity& identity) {
    if (!enter(identity)) return 0;
    {
      std::lock_guard guard(lock_);
      ++busy_;
    }
    Walker walker(*this);
    walker.addContents(root.get());
    walker.finish();
    finishFolder();
    serve();
    for (std::thread& helper : helpers_) helper.join();
    return total_.load();
  }

 private:
  // One thread's part of the walk: its running total and its read buffers.
  class Walker {
   public:
    explicit Walker(Walk& walk) : walk_(walk) {}

    void addContents(int folderFd, std::size_t depth = 0) {
      if (buffers_.size() <= depth) buffers_.emplace_back(32 * 1024);
      EntryReader reader(folderFd, buffers_[depth]);
      while (const LinuxDirent64* entry = reader.next()) {
        struct stat info;
        if (::fstatat(folderFd, entry->name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(info.st_mode)) {
          total_ += entryShare(info);
          continue;
        }
        // Another file system (a mount, a btrfs subvolume) adds only the folder it appears as.
        if (info.st_dev != walk_.device_) {
          total_ += allocatedBytes(info);
          continue;
        }
        FileDescriptor child(::openat(folderFd, entry->name, folderOpenFlags));
        if (!child.valid()) continue;  // an unreadable folder is left out, as its contents can't be counted
        if (!walk_.enter({info.st_dev, info.st_ino})) continue;
        total_ += allocatedBytes(info);
        if (!walk_.handOver(child)) addContents(child.get(), depth + 1);
      }
    }

    void finish() { walk_.total_ += total_; }

   private:
    Walk& walk_;
    int64_t total_ = 0;
    // One buffer per level, kept across folders of that level; a deque, so a
    // level's buffer stays where it is while deeper levels are added.
    std::deque<std::vector<char>> buffers_;
  };

  // True the first time a folder is met.
  bool enter(const FolderIdentity& identity) {
    std::lock_guard guard(lock_);
    if (++folders_ == foldersBeforeHelpers) {
      try {
        helpers_.reserve(helperCount_);
        for (unsigned index = 0; index < helperCount_; ++index) helpers_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        // No more threads to be had: the walkers already running finish the tree.
      }
    }
    return visited_.insert(identity).second;
  }

  // Gives the folder to an idle helper, if one waits.
  bool handOver(FileDescriptor& folder) {
    if (idle_.load(std::memory_order_relaxed) == 0) return false;
    {
      std::lock_guard guard(lock_);
      if (idle_ == 0 || pending_.size() >= pendingLimit) return false;
      pending_.push_back(std::move(folder));
      ++busy_;
    }
    wake_.notify_one();
    return true;
  }

  void finishFolder() {
    std::lock_guard guard(lock_);
    if (--busy_ == 0) wake_.notify_all();
  }

  // Takes handed-over folders until none is left and nobody can hand over more.
  void serve() {
    Walker walker(*this);
    std::unique_lock guard(lock_);
    for (;;) {
      if (pending_.empty() && busy_ == 0) break;
      if (pending_.empty()) {
        ++idle_;
        wake_.wait(guard, [this] { return !pending_.empty() || busy_ == 0; });
        --idle_;
        continue;
      }
      {
        FileDescriptor next = std::move(pending_.front());
        pending_.pop_front();
        guard.unlock();
        walker.addContents(next.get());
      }
      guard.lock();
      if (--busy_ == 0) wake_.notify_all();
    }
    guard.unlock();
    walker.finish();
  }

  const dev_t device_;
  const unsigned helperCount_;
  std::atomic<int64_t> total_ = 0;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<FileDescriptor> pending_;
  int busy_ = 0;  // folders being walked or waiting to be
  std::atomic<int> idle_ = 0;
  int64_t folders_ = 0;
  std::unordered_set<FolderIdentity, FolderIdentityHash> visited_;
  std::vector<std::thread> helpers_;
};

double modificationSeconds(const struct stat& info) {
  return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

// The shortest text that reads back as the same double, with ".0" for a whole number.
std::string timeText(double seconds) {
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
  std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

int64_t size(const std::string& path, unsigned walkers) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return 0;
  if (!S_ISDIR(info.st_mode)) return entryShare(info);
  FileDescriptor folder(::open(path.c_str(), folderOpenFlags));
  if (!folder.valid()) return 0;
  Walk walk(info.st_dev, std::max(walkers, 1u) - 1);
  return walk.measureContents(std::move(folder), {info.st_dev, info.st_ino}) + allocatedBytes(info);
}

std::string signature(const std::string& path) {
  double ownTime = 0;
  if (struct stat info; ::lstat(path.c_str(), &info) == 0) ownTime = modificationSeconds(info);
  std::vector<std::string> names;
  FileDescriptor folder(::open(path.c_str(), folderOpenFlags));
  if (folder.valid()) {
    std::vector<char> buffer(32 * 1024);
    EntryReader reader(folder.get(), buffer);
    while (const LinuxDirent64* entry = reader.next()) names.emplace_back(entry->name);
  }

  // The latest time among every `step`th entry from `first` on, up to `end`.
  auto latestOf = [&](std::size_t first, std::size_t step, std::size_t end) {
    double latest = 0;
    for (std::size_t index = first; index < end; index += step) {
      struct stat info;
      if (::fstatat(folder.get(), names[index].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        latest = std::max(latest, modificationSeconds(info));
      }
    }
    return latest;
  };
  const std::size_t probe = std::min(names.size(), signatureProbeEntries);
  const auto probeStart = std::chrono::steady_clock::now();
  std::vector<double> latest{latestOf(0, 1, probe)};
  const bool slow = std::chrono::steady_clock::now() - probeStart > slowStatusRead * probe;

  const std::size_t rest = names.size() - probe;
  const std::size_t parts = slow && rest >= entriesForParallelSignature ? signatureWalkers : 1;
  latest.resize(parts + 1, 0.0);
  std::vector<std::thread> helpers;
  try {
    for (std::size_t part = 1; part < parts; ++part) {
      helpers.emplace_back([&, part] { latest[part + 1] = latestOf(probe + part, parts, names.size()); });
    }
  } catch (const std::system_error&) {
    // The parts no thread took are read here.
  }
  for (std::size_t part = helpers.size() + 1; part < parts; ++part) {
    latest[part + 1] = latestOf(probe + part, parts, names.size());
  }
  latest[1] = latestOf(probe, parts, names.size());
  for (std::thread& helper : helpers) helper.join();

  return timeText(ownTime) + "|" + std::to_string(names.size()) + "|" +
         timeText(*std::max_element(latest.begin(), latest.end()));
}

}  // namespace lanternwick::DirectorySize
