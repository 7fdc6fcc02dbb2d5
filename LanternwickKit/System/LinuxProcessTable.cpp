#include "LanternwickKit/System/LinuxProcessTable.hpp"

#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/ProcFiles.hpp"
#include "LanternwickKit/System/SocketDiagnostics.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace lanternwick {
namespace {

using Directory = Handle<DIR, ::closedir>;

// /proc files hold at most a process's arguments or environment, a few
// megabytes at worst; the limit only guards against a kernel gone strange.
constexpr std::size_t procFileLimit = 64 * 1024 * 1024;

std::optional<std::string> readProcFile(int directory, const std::string& name) {
  auto text = readFileAt(directory, name, procFileLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// The text of a /proc file the kernel renders whole on its first read (stat,
// status, statm): such a file hands all of its text to a read with room for it,
// so a read that leaves the buffer short has reached the end and the usual
// second read, only to learn that, is not made. The text stays on the stack.
class ProcText {
 public:
  bool read(int directory, const std::string& name) {
    length_ = 0;
    longText_.clear();
    auto file = openAt(directory, name, O_RDONLY);
    if (!file) return false;
    auto count = readSome(file->get(), buffer_);
    if (!count) return false;
    length_ = *count;
    if (length_ < sizeof buffer_) return true;
    // Longer than the buffer: read the rest the ordinary way.
    auto rest = readAll(file->get(), procFileLimit, name);
    if (!rest) return false;
    longText_.assign(buffer_, length_);
    longText_ += *rest;
    return true;
  }

  std::string_view text() const {
    return longText_.empty() ? std::string_view(buffer_, length_) : std::string_view(longText_);
  }

 private:
  char buffer_[4096];
  std::size_t length_ = 0;
  std::string longText_;
};

// The exe and cwd links, with the kernel's " (deleted)" mark removed.
std::optional<std::string> readPathLink(int directory, const std::string& name) {
  auto link = readLinkAt(directory, name);
  if (!link || link->empty()) return std::nullopt;
  return strippedDeletedSuffix(*link);
}

// The boot time is read once per run: /proc/stat's btime moves by a second now
// and then as the clock is adjusted, and a process must have exactly the same
// start time in every snapshot for its identity to hold.
struct ProcClock {
  Date bootTime;
  std::uint64_t ticksPerSecond = 100;
  std::uint64_t pageSize = 4096;

  Date timeAfterBoot(std::uint64_t ticks) const {
    return bootTime + std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(nanoseconds(ticks)));
  }

  std::uint64_t nanoseconds(std::uint64_t ticks) const {
    constexpr std::uint64_t billion = 1'000'000'000;
    return ticks / ticksPerSecond * billion + ticks % ticksPerSecond * billion / ticksPerSecond;
  }
};

const ProcClock& procClock() {
  static const ProcClock clock = [] {
    ProcClock result;
    long ticks = sysconf(_SC_CLK_TCK);
    if (ticks > 0) result.ticksPerSecond = static_cast<std::uint64_t>(ticks);
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0) result.pageSize = static_cast<std::uint64_t>(page);

    std::optional<std::int64_t> bootSeconds;
    if (std::optional<std::string> stat = readProcFile(AT_FDCWD, "/proc/stat")) {
      bootSeconds = parseProcBootTime(*stat);
    }
    if (bootSeconds) {
      result.bootTime = Date(std::chrono::seconds(*bootSeconds));
    } else {
      timespec realtime{}, sinceBoot{};
      clock_gettime(CLOCK_REALTIME, &realtime);
      clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
      result.bootTime = Date(std::chrono::seconds(realtime.tv_sec - sinceBoot.tv_sec));
    }
    return result;
  }();
  return clock;
}

FileDescriptor openFolder(int folder, const std::string& name) {
  auto opened = openAt(folder, name, O_RDONLY | O_DIRECTORY);
  return opened ? std::move(*opened) : FileDescriptor();
}

FileDescriptor openProcess(int proc, std::int32_t pid) {
  char name[16];
  auto [end, error] = std::to_chars(name, name + sizeof name, pid);
  return openFolder(proc, std::string(name, end));
}

FileDescriptor openProcRoot() { return openFolder(AT_FDCWD, "/proc"); }

bool isGone(const ProcStat& stat) { return stat.state == 'Z' || stat.state == 'X' || stat.state == 'x'; }

// Since Linux 4.11 a process's /proc folder belongs to the process's effective
// user even when the process is not dumpable (its files then belong to root),
// so one fstat of the folder tells the user that status would.
bool folderOwnerIsEffectiveUser() {
  static const bool answer = [] {
    utsname system{};
    if (uname(&system) != 0) return false;
    std::string_view release = system.release;
    int major = 0, minor = 0;
    auto [afterMajor, majorError] = std::from_chars(release.data(), release.data() + release.size(), major);
    if (majorError != std::errc() || afterMajor == release.data() + release.size() || *afterMajor != '.') return false;
    auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, release.data() + release.size(), minor);
    if (minorError != std::errc()) return false;
    return major > 4 || (major == 4 && minor >= 11);
  }();
  return answer;
}

// Clock ticks since boot, on the clock the kernel gives processes' start times in.
std::uint64_t ticksSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const std::uint64_t ticksPerSecond = procClock().ticksPerSecond;
  return static_cast<std::uint64_t>(now.tv_sec) * ticksPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec) * ticksPerSecond / 1'000'000'000;
}

// The basic record: pid, parent, user, name and start time. A zombie, or a
// process that vanished while being read, gives none.
//
// `listedAtTicks` is given for a pid taken from the listing of /proc, which
// names processes only, never threads, and is the tick count taken before that
// listing. A task started before then still holds the listed id and so is that
// process; only a task started since may be a thread that took over the id of a
// process gone in between, and only for such a task is status read to tell.
std::optional<ProcessRecord> readBasicRecord(int directory, std::int32_t pid, ProcStat* statOut = nullptr,
                                             std::optional<std::uint64_t> listedAtTicks = std::nullopt) {
  std::optional<std::uint32_t> folderOwner;
  if (listedAtTicks && folderOwnerIsEffectiveUser()) {
    // Asked before stat is read: a process gone by now has no stat to read,
    // so the owner of a vanished folder is never taken for the user.
    auto folder = statAt(directory, "");
    if (!folder) return std::nullopt;
    folderOwner = static_cast<std::uint32_t>(folder->st_uid);
  }
  ProcText text;
  if (!text.read(directory, "stat")) return std::nullopt;
  std::optional<ProcStat> stat = parseProcStat(text.text());
  if (!stat || isGone(*stat)) return std::nullopt;
  std::uint32_t uid = 0;
  if (folderOwner && stat->startTicks + 1 < *listedAtTicks) {
    uid = *folderOwner;
  } else {
    if (!text.read(directory, "status")) return std::nullopt;
    // A thread's id opens a /proc folder too, but names no process.
    std::optional<ProcStatus> status = parseProcStatus(text.text());
    if (!status || status->threadGroup != pid) return std::nullopt;
    uid = status->effectiveUID;
  }

  std::string name = stat->name;
  // A kernel thread has neither executable nor arguments to lend its whole name.
  if (name.size() == procNameLimit && !stat->kernelThread) {
    std::optional<std::string> executable = readPathLink(directory, "exe");
    std::optional<std::string> firstArgument;
    if (std::optional<std::string> cmdline = readProcFile(directory, "cmdline")) {
      std::vector<std::string> arguments = parseProcCmdline(*cmdline);
      if (!arguments.empty()) firstArgument = std::move(arguments.front());
    }
    name = fullProcessName(name, executable, firstArgument);
  }

  ProcessRecord record;
  record.pid = pid;
  record.ppid = stat->ppid;
  record.sessionID = stat->session;
  record.uid = uid;
  record.name = repairedUTF8(name);
  record.startTime = procClock().timeAfterBoot(stat->startTicks);
  if (statOut) *statOut = std::move(*stat);
  return record;
}

std::vector<std::string> readArguments(int directory) {
  std::optional<std::string> cmdline = readProcFile(directory, "cmdline");
  return cmdline ? parseProcCmdline(*cmdline) : std::vector<std::string>{};
}

std::optional<std::string> readRepairedPath(int directory, const std::string& name) {
  std::optional<std::string> path = readPathLink(directory, name);
  if (path) *path = repairedUTF8(*path);
  return path;
}

using SocketsByInode = std::unordered_map<std::uint64_t, Listener>;

// The current user's listening sockets, by inode, from both address families:
// through netlink when the kernel offers it, else from /proc/net.
SocketsByInode userListeningSockets(std::uint32_t uid) {
  std::vector<ListeningSocket> all;
  if (std::optional<std::vector<ListeningSocket>> fromNetlink = listeningSocketsFromNetlink()) {
    all = std::move(*fromNetlink);
  } else {
    const std::pair<const char*, bool> files[] = {{"/proc/net/tcp", false}, {"/proc/net/tcp6", true}};
    for (const auto& [path, ipv6] : files) {
      if (std::optional<std::string> text = readProcFile(AT_FDCWD, path)) {
        std::vector<ListeningSocket> rows = parseProcNetTCP(*text, ipv6);
        all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
      }
    }
  }
  SocketsByInode sockets;
  for (ListeningSocket& socket : all) {
    if (socket.uid == uid) sockets.emplace(socket.inode, std::move(socket.listener));
  }
  return sockets;
}

std::vector<Listener> readListeners(int directory, const SocketsByInode& sockets) {
  std::vector<Listener> listeners;
  FileDescriptor descriptors = openFolder(directory, "fd");
  if (!descriptors) return listeners;
  forEachFolderEntry(descriptors.get(), [&](std::string_view name, unsigned char) {
    // A socket's link is short; a link that doesn't fit is no socket and
    // is skipped without a second look.
    char link[64];
    ssize_t count = readlinkat(descriptors.get(), std::string(name).c_str(), link, sizeof link);
    if (count <= 0 || static_cast<std::size_t>(count) >= sizeof link) return;
    std::optional<std::uint64_t> inode = parseSocketInode(std::string_view(link, static_cast<std::size_t>(count)));
    if (!inode) return;
    auto socket = sockets.find(*inode);
    if (socket == sockets.end()) return;
    if (std::find(listeners.begin(), listeners.end(), socket->second) == listeners.end()) {
      listeners.push_back(socket->second);
    }
  });
  return listeners;
}

// Resident pages times the page size; none when statm can't be read.
std::optional<std::uint64_t> readResidentBytes(int directory, const ProcClock& clock) {
  ProcText statm;
  if (!statm.read(directory, "statm")) return std::nullopt;
  const std::optional<std::uint64_t> pages = parseProcStatmResidentPages(statm.text());
  if (!pages) return std::nullopt;
  return *pages * clock.pageSize;
}

void readListenerDetails(int directory, const ProcStat& stat, const std::set<std::string>& environmentNames,
                         ProcessRecord& record) {
  const ProcClock& clock = procClock();
  record.executablePath = readRepairedPath(directory, "exe");
  record.cwd = readRepairedPath(directory, "cwd");
  record.arguments = readArguments(directory);
  if (!environmentNames.empty()) {
    if (std::optional<std::string> environ = readProcFile(directory, "environ")) {
      record.environment = parseProcEnviron(*environ, environmentNames);
    }
  }
  if (std::optional<std::string> cgroup = readProcFile(directory, "cgroup")) {
    record.serviceUnit = parseUserServiceUnit(*cgroup);
  }
  record.cpuTimeNanos = clock.nanoseconds(stat.userTicks + stat.systemTicks);
  record.residentBytes = readResidentBytes(directory, clock);
}

// Calls `visit(directory, record)` for every readable process of the current user.
template <typename Visit>
void forEachUserProcess(Visit visit) {
  FileDescriptor proc = openProcRoot();
  if (!proc) return;
  const std::uint32_t uid = static_cast<std::uint32_t>(getuid());
  const std::uint64_t listedAtTicks = ticksSinceBoot();
  for (std::int32_t pid : LinuxProcessTable::allPIDs()) {
    FileDescriptor directory = openProcess(proc.get(), pid);
    if (!directory) continue;
    std::optional<ProcessRecord> record = readBasicRecord(directory.get(), pid, nullptr, listedAtTicks);
    if (!record || record->uid != uid) continue;
    visit(directory.get(), *record);
  }
}

// Sets the snapshot's user and adds the basic record of every process in
// /proc, each first handed to `detail(directory, stat, record)` with its open
// folder. Returns /proc opened, or nothing when it cannot be.
template <typename Detail>
FileDescriptor readProcesses(ProcessSnapshot& snapshot, Detail detail) {
  snapshot.currentUID = static_cast<std::uint32_t>(getuid());
  FileDescriptor proc = openProcRoot();
  if (!proc) return proc;
  const std::uint64_t listedAtTicks = ticksSinceBoot();
  for (std::int32_t pid : LinuxProcessTable::allPIDs()) {
    FileDescriptor directory = openProcess(proc.get(), pid);
    if (!directory) continue;
    ProcStat stat;
    std::optional<ProcessRecord> record = readBasicRecord(directory.get(), pid, &stat, listedAtTicks);
    if (!record) continue;
    detail(directory.get(), stat, *record);
    snapshot.processes.emplace(pid, std::move(*record));
  }
  return proc;
}

}  // namespace

std::vector<std::int32_t> LinuxProcessTable::allPIDs() {
  std::vector<std::int32_t> pids;
  Directory proc(opendir("/proc"));
  if (!proc) return pids;
  while (dirent* entry = readdir(proc.get())) {
    std::string_view name = entry->d_name;
    std::int32_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error == std::errc() && end == name.data() + name.size() && pid > 0) pids.push_back(pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

ProcessSnapshot LinuxProcessTable::snapshot(const std::set<std::string>& environmentNames) const {
  ProcessSnapshot snapshot;
  // Without a listening socket of the user's there is nothing to join, and the
  // descriptor walk, the costliest part of a snapshot, is skipped.
  const SocketsByInode sockets = userListeningSockets(static_cast<std::uint32_t>(getuid()));
  ListenerWalk previous;
  {
    std::lock_guard lock(walkLock_);
    previous = std::move(lastWalk_);
  }
  ListenerWalk walk;
  for (const auto& [inode, listener] : sockets) walk.sockets.insert(inode);
  const bool walkEveryProcess = walk.sockets != previous.sockets || previous.walksUntilFull <= 0;
  walk.walksUntilFull = walkEveryProcess ? fullListenerWalkEvery - 1 : previous.walksUntilFull - 1;
  std::vector<std::int32_t> listening;
  FileDescriptor proc = readProcesses(snapshot, [&](int directory, const ProcStat& stat, ProcessRecord& record) {
    // The kernel's threads share one descriptor table that no socket of a user
    // ever enters, and for root their empty folders would be most of the walk.
    if (sockets.empty() || record.uid != snapshot.currentUID || stat.kernelThread) return;
    walk.seen.emplace(record.pid, stat.startTicks);
    if (!walkEveryProcess && !previous.holders.contains(record.pid)) {
      auto known = previous.seen.find(record.pid);
      if (known != previous.seen.end() && known->second == stat.startTicks) return;
    }
    record.listeners = readListeners(directory, sockets);
    if (!record.listeners.empty()) {
      readListenerDetails(directory, stat, environmentNames, record);
      listening.push_back(record.pid);
      walk.holders.insert(record.pid);
    }
  });
  {
    std::lock_guard lock(walkLock_);
    lastWalk_ = std::move(walk);
  }

  // The parent chains and the fellow members of the listeners' sessions: where
  // the analysis looks for the agent a server belongs to.
  std::set<std::int32_t> ancestors;
  std::set<std::int32_t> sessions;
  for (std::int32_t pid : listening) {
    const ProcessRecord& listener = snapshot.processes.at(pid);
    if (listener.sessionID > 1) sessions.insert(listener.sessionID);
    std::int32_t next = listener.ppid;
    while (next > 1) {
      auto parent = snapshot.processes.find(next);
      if (parent == snapshot.processes.end() || !ancestors.insert(next).second) break;
      next = parent->second.ppid;
    }
  }
  if (!sessions.empty()) {
    for (const auto& [pid, record] : snapshot.processes) {
      if (record.uid == snapshot.currentUID && sessions.contains(record.sessionID)) ancestors.insert(pid);
    }
  }
  for (std::int32_t pid : ancestors) {
    ProcessRecord& record = snapshot.processes.at(pid);
    if (!record.listeners.empty()) continue;
    FileDescriptor directory = openProcess(proc.get(), pid);
    if (!directory) continue;
    // The pid may have been reused since the basic read; only the same process
    // lends its path and arguments.
    std::optional<ProcessRecord> again = readBasicRecord(directory.get(), pid);
    if (!again || again->startTime != record.startTime) continue;
    record.executablePath = readRepairedPath(directory.get(), "exe");
    record.arguments = readArguments(directory.get());
  }

  snapshot.takenAt = std::chrono::system_clock::now();
  return snapshot;
}

ProcessSnapshot LinuxProcessTable::sessionSnapshot() const {
  ProcessSnapshot snapshot;
  const ProcClock& clock = procClock();
  // Taken out while the snapshot runs: a second snapshot at the same time
  // reads everything itself rather than waiting.
  std::unordered_map<std::int32_t, KnownProgram> known;
  {
    std::lock_guard lock(knownLock_);
    known.swap(known_);
  }
  std::unordered_map<std::int32_t, KnownProgram> seen;
  readProcesses(snapshot, [&](int directory, const ProcStat& stat, ProcessRecord& record) {
    if (record.uid != snapshot.currentUID || stat.kernelThread) return;
    KnownProgram program;
    auto found = known.find(record.pid);
    if (found != known.end() && found->second.startTicks == stat.startTicks && found->second.name == stat.name &&
        found->second.reusesLeft > 0) {
      program = std::move(found->second);
      --program.reusesLeft;
    } else {
      program = {stat.startTicks, stat.name, readRepairedPath(directory, "exe"), readArguments(directory),
                 programReuses};
      // A process caught inside an exec already has the new program's name
      // but not yet its arguments: none read are read again next time.
      if (program.arguments.empty()) program.reusesLeft = 0;
    }
    record.executablePath = program.executablePath;
    record.arguments = program.arguments;
    record.cwd = readRepairedPath(directory, "cwd");
    record.cpuTimeNanos = clock.nanoseconds(stat.userTicks + stat.systemTicks);
    // A session tile shows its memory, and the helpers card adds theirs up.
    record.residentBytes =
        stat.residentPages ? std::optional(*stat.residentPages * clock.pageSize) : readResidentBytes(directory, clock);
    seen.emplace(record.pid, std::move(program));
  });
  {
    std::lock_guard lock(knownLock_);
    known_.swap(seen);
  }
  snapshot.takenAt = std::chrono::system_clock::now();
  return snapshot;
}

std::optional<ProcessRecord> LinuxProcessTable::record(std::int32_t pid) const {
  if (pid <= 0) return std::nullopt;
  FileDescriptor proc = openProcRoot();
  if (!proc) return std::nullopt;
  FileDescriptor directory = openProcess(proc.get(), pid);
  if (!directory) return std::nullopt;
  return readBasicRecord(directory.get(), pid);
}

std::set<std::string> LinuxProcessTable::workingFolders() const {
  std::set<std::string> folders;
  forEachUserProcess([&](int directory, const ProcessRecord&) {
    std::optional<std::string> folder = readRepairedPath(directory, "cwd");
    if (folder && *folder != "/") folders.insert(std::move(*folder));
  });
  return folders;
}

std::vector<std::vector<std::string>> LinuxProcessTable::commandLines() const {
  std::vector<std::vector<std::string>> lines;
  forEachUserProcess([&](int directory, const ProcessRecord&) {
    std::vector<std::string> line;
    if (std::optional<std::string> executable = readRepairedPath(directory, "exe")) {
      line.push_back(std::move(*executable));
    }
    std::vector<std::string> arguments = readArguments(directory);
    line.insert(line.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    lines.push_back(std::move(line));
  });
  return lines;
}

}  // namespace lanternwick
