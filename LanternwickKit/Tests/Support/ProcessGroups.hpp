#pragma once

// What the tests of child processes look at in /proc: the live members of a
// process group and this program's own zombie children.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lanternwick {

using TestClock = std::chrono::steady_clock;

inline double secondsSince(TestClock::time_point start) {
  return std::chrono::duration<double>(TestClock::now() - start).count();
}

struct ProcessInfo {
  long pid = 0;
  char state = 0;
  long parent = 0;
  long group = 0;
};

// The first bytes of /proc/<pid>/stat, or nothing when the process is gone
// by the time it is read (it may exit between the listing and the read).
inline std::optional<std::string> statText(const char* pid) {
  int fd = ::open((std::string("/proc/") + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  ssize_t count = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (count <= 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(count));
}

inline std::vector<ProcessInfo> processes() {
  std::vector<ProcessInfo> found;
  DIR* proc = ::opendir("/proc");
  while (struct dirent* entry = proc ? ::readdir(proc) : nullptr) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    std::optional<std::string> text = statText(entry->d_name);
    if (!text) continue;
    std::size_t close = text->rfind(')');
    if (close == std::string::npos) continue;
    ProcessInfo info{pid};
    std::istringstream fields(text->substr(close + 1));
    fields >> info.state >> info.parent >> info.group;
    found.push_back(info);
  }
  if (proc) ::closedir(proc);
  return found;
}

// Waits until no live process of the group is left and, unless
// `zombiesAllowed`, this program has no zombie child either; false when that
// doesn't happen within the time given.
inline bool groupGoneAndNoZombies(long group, double seconds, bool zombiesAllowed = false) {
  auto start = TestClock::now();
  while (secondsSince(start) < seconds) {
    bool clean = true;
    for (const ProcessInfo& process : processes()) {
      // A killed grandchild may linger as a zombie until init gets to it:
      // it is dead, and not this program's to reap.
      bool liveMember = process.group == group && process.state != 'Z';
      bool ownZombie = process.parent == ::getpid() && process.state == 'Z';
      if (liveMember || (ownZombie && !zombiesAllowed)) clean = false;
    }
    if (clean) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace lanternwick
