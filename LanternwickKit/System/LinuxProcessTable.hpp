#pragma once

// The process table read from /proc. One instance is shared by every service
// and thread: the only state it keeps between calls is what session snapshots
// learnt of each process's program, under its own lock.
//
// A snapshot reads every process's stat and the owner of its /proc folder (its
// effective user); the descriptors of the current user's processes, kernel
// threads aside, are matched against the user's listening sockets. Only the
// processes that hold one are read in detail, and the processes above them get
// their executable and arguments.

#include "LanternwickKit/System/ProcessTable.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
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
};

}  // namespace lanternwick
