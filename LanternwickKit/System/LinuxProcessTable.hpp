#pragma once

// The process table read from /proc. One instance is shared by every service
// and thread: the only state it keeps between calls, under its own locks, is
// what the previous snapshots learnt (each process's program, which processes
// held the listening sockets), so that a refresh every few seconds reads only
// what may have changed.
//
// A snapshot reads every process's stat and the owner of its /proc folder (its
// effective user); the descriptors of the current user's processes, kernel
// threads aside, are matched against the user's listening sockets. Only the
// processes that hold one are read in detail, and the processes above them get
// their executable and arguments. While the set of listening sockets stays the
// same, a snapshot walks the descriptors only of the processes that held one
// last time and of the processes that are new since (a forked worker inherits
// its parent's socket), and walks every process's again every
// `fullListenerWalkEvery` snapshots (a socket handed over to a running process).

#include "LanternwickKit/System/ProcessTable.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace lanternwick {

class LinuxProcessTable final : public ProcessTable {
 public:
  ProcessSnapshot snapshot(const std::set<std::string>& environmentNames) const override;
  ProcessSnapshot sessionSnapshot() const override;
  std::optional<ProcessRecord> record(std::int32_t pid) const override;
  std::set<std::string> workingFolders() const override;
  std::vector<std::vector<std::string>> commandLines() const override;

  // The process ids in /proc, ascending.
  static std::vector<std::int32_t> allPIDs();

  // How many session snapshots reuse a process's executable and arguments
  // before they are read again.
  static constexpr int programReuses = 20;
  static constexpr int fullListenerWalkEvery = 10;

 private:
  // A process's executable and arguments as a session snapshot read them. A
  // live refresh every few seconds would otherwise read both of every process
  // of the user's each time, though they change only when the process runs
  // another program (exec gives it the new program's name) or renames itself
  // (a title set with prctl changes the name too); a program that rewrites its
  // arguments alone is seen after at most `programReuses` snapshots.
  struct KnownProgram {
    std::uint64_t startTicks = 0;
    std::string name;
    std::optional<std::string> executablePath;
    std::vector<std::string> arguments;
    int reusesLeft = 0;
  };
  mutable std::mutex knownLock_;
  mutable std::unordered_map<std::int32_t, KnownProgram> known_;

  // What the previous snapshot's descriptor walk found.
  struct ListenerWalk {
    std::set<std::uint64_t> sockets;                       // the inodes listened on then
    std::unordered_map<std::int32_t, std::uint64_t> seen;  // each walked-or-known process's start ticks
    std::set<std::int32_t> holders;                        // the processes that held one
    int walksUntilFull = 0;
  };
  mutable std::mutex walkLock_;
  mutable ListenerWalk lastWalk_;
};

}  // namespace lanternwick
