#include "LanternwickKit/Disk/DirectorySize.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <memory>
#include <vector>

namespace lanternwick::DirectorySize {
namespace {

// Owns an open file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_;
};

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
};

class Walk {
 public:
  explicit Walk(dev_t device) : device_(device) {}

  // Adds everything inside the open folder (not the folder itself).
  void addContents(int folderFd, const FolderIdentity& identity) {
    // A bind mount of an ancestor onto a folder of the same file system would
    // make the walk endless; a folder already on the path is not entered again.
    for (const FolderIdentity& ancestor : ancestors_) {
      if (ancestor.device == identity.device && ancestor.inode == identity.inode) return;
    }
    ancestors_.push_back(identity);
    if (buffers_.size() < ancestors_.size()) buffers_.emplace_back(32 * 1024);
    EntryReader reader(folderFd, buffers_[ancestors_.size() - 1]);
    while (const LinuxDirent64* entry = reader.next()) {
      struct stat info;
      if (::fstatat(folderFd, entry->name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISDIR(info.st_mode)) {
        total_ += entryShare(info);
        continue;
      }
      // Another file system (a mount, a btrfs subvolume) adds only the folder it appears as.
      if (info.st_dev != device_) {
        total_ += allocatedBytes(info);
        continue;
      }
      Descriptor child(::openat(folderFd, entry->name, folderOpenFlags));
      if (!child.isOpen()) continue;  // an unreadable folder is left out, as its contents can't be counted
      addContents(child.get(), {info.st_dev, info.st_ino});
      total_ += allocatedBytes(info);
    }
    ancestors_.pop_back();
  }

  int64_t total() const { return total_; }
  void add(int64_t bytes) { total_ += bytes; }

 private:
  dev_t device_;
  int64_t total_ = 0;
  std::vector<FolderIdentity> ancestors_;
  // One buffer per level, kept across folders of that level; a deque, so a
  // level's buffer stays where it is while deeper levels are added.
  std::deque<std::vector<char>> buffers_;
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

int64_t size(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return 0;
  if (!S_ISDIR(info.st_mode)) return entryShare(info);
  Descriptor folder(::open(path.c_str(), folderOpenFlags));
  if (!folder.isOpen()) return 0;
  Walk walk(info.st_dev);
  walk.addContents(folder.get(), {info.st_dev, info.st_ino});
  walk.add(allocatedBytes(info));
  return walk.total();
}

std::string signature(const std::string& path) {
  double ownTime = 0;
  if (struct stat info; ::lstat(path.c_str(), &info) == 0) ownTime = modificationSeconds(info);
  int64_t entries = 0;
  double latest = 0;
  Descriptor folder(::open(path.c_str(), folderOpenFlags));
  if (folder.isOpen()) {
    std::vector<char> buffer(32 * 1024);
    EntryReader reader(folder.get(), buffer);
    while (const LinuxDirent64* entry = reader.next()) {
      ++entries;
      struct stat info;
      if (::fstatat(folder.get(), entry->name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        latest = std::max(latest, modificationSeconds(info));
      }
    }
  }
  return timeText(ownTime) + "|" + std::to_string(entries) + "|" + timeText(latest);
}

}  // namespace lanternwick::DirectorySize
