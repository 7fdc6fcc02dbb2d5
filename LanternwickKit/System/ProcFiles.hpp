#pragma once

// Parsers of the /proc files the process table reads. Each is a pure function
// of the file's text, so every quirk of the kernel's formats is pinned by tests
// on fixed texts rather than by whatever runs on the test machine.

#include "LanternwickKit/System/ProcessRecord.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// The fields of /proc/<pid>/stat the table uses.
struct ProcStat {
  std::string name;  // raw bytes, at most 15 of them: the kernel cuts longer names
  char state = '?';  // 'R', 'S', 'Z' (zombie), ...
  std::int32_t ppid = 0;
  std::int32_t session = 0;  // the session leader's pid
  std::uint64_t userTicks = 0;
  std::uint64_t systemTicks = 0;
  std::uint64_t startTicks = 0;                // clock ticks after boot
  bool kernelThread = false;                   // the kernel's own thread: it holds no descriptor of a user's
  std::optional<std::uint64_t> residentPages;  // rss (field 24), the number statm's second field gives

  bool operator==(const ProcStat&) const = default;
};

// The name is whatever lies between the first "(" and the last ")": a process
// may call itself anything, ") (" and spaces included. None for malformed text.
std::optional<ProcStat> parseProcStat(std::string_view text);

// The fields of /proc/<pid>/status the table uses.
struct ProcStatus {
  std::int32_t threadGroup = 0;    // "Tgid:": equals the pid only for a process, not for one of its threads
  std::uint32_t effectiveUID = 0;  // the second number of "Uid:"

  bool operator==(const ProcStatus&) const = default;
};

std::optional<ProcStatus> parseProcStatus(std::string_view text);

// The resident size in pages: the second number of /proc/<pid>/statm.
std::optional<std::uint64_t> parseProcStatmResidentPages(std::string_view text);

// "btime" of /proc/stat: the boot time in seconds since 1970.
std::optional<std::int64_t> parseProcBootTime(std::string_view text);

// The argument vector of /proc/<pid>/cmdline exactly as given: split at every
// NUL, empty elements kept; only the terminator of the last element ends it.
// Invalid UTF-8 is replaced.
std::vector<std::string> parseProcCmdline(std::string_view bytes);

// The variables of /proc/<pid>/environ whose names are in `names`; an entry
// without "=" is ignored, and of a name given twice the later value wins.
std::map<std::string, std::string> parseProcEnviron(std::string_view bytes, const std::set<std::string>& names);

// One listening socket of /proc/net/tcp or /proc/net/tcp6.
struct ListeningSocket {
  std::uint64_t inode = 0;
  std::uint32_t uid = 0;
  Listener listener;

  bool operator==(const ListeningSocket&) const = default;
};

// The rows of /proc/net/tcp (or tcp6 with `ipv6`) in the listening state. The
// kernel prints each 32-bit word of an address in the machine's byte order, so
// the words are read back the same way. An all-zero address is "*".
std::vector<ListeningSocket> parseProcNetTCP(std::string_view text, bool ipv6);

// The inode of a descriptor link "socket:[12345]"; none for any other link.
std::optional<std::uint64_t> parseSocketInode(std::string_view link);

// The target of an "exe" or "cwd" link without the " (deleted)" the kernel
// appends once the file or folder is gone.
std::string strippedDeletedSuffix(std::string_view link);

// Linux keeps only 15 bytes of a process name. When the short name is exactly
// that long, the basename of the executable, or else of the first argument, is
// taken when it starts with the short name (a process that renamed itself, or a
// script run through its interpreter, keeps the name the kernel has).
std::string fullProcessName(std::string_view shortName, const std::optional<std::string>& executablePath,
                            const std::optional<std::string>& firstArgument);

// The unit of the user's service manager that /proc/<pid>/cgroup places the
// process in, when that unit is a service ("app.slice/vite.service" below
// "user@1000.service" gives "vite.service"); none for a scope (a terminal's,
// a session's), for the manager itself, and outside the user's manager.
// Reads the "name=systemd" line, else the unified hierarchy's "0::" one.
std::optional<std::string> parseUserServiceUnit(std::string_view cgroupText);

constexpr std::size_t procNameLimit = 15;

}  // namespace lanternwick
