#pragma once

// The seam between the services and the operating system's process list.
// `LinuxProcessTable` reads the real table, `EmptyProcessTable` reports nothing,
// and tests hand the services a table built from records.

#include "LanternwickKit/System/ProcessRecord.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;

  // Every process that can be read, with its basic fields (pid, parent, user,
  // name, start time). The current user's processes that listen on a TCP port
  // also carry their listeners, executable, working folder, arguments, the
  // environment variables named in `environmentNames`, CPU time and resident
  // memory; the parent chain of each of them, and every process of the user's
  // in their sessions, carries executable and arguments.
  // Never fails: what cannot be read is missing.
  virtual ProcessSnapshot snapshot(const std::set<std::string>& environmentNames) const = 0;

  // Every process with its basic fields, where each process of the current
  // user (kernel threads aside) also carries its executable, working folder,
  // arguments and CPU time, but no listeners or environment: what telling agent
  // sessions apart needs. A table whose snapshots hold every field already
  // (the default) answers with `snapshot({})`.
  virtual ProcessSnapshot sessionSnapshot() const { return snapshot({}); }

  // The basic fields of one process; none when it does not exist, has exited
  // or cannot be read.
  virtual std::optional<ProcessRecord> record(std::int32_t pid) const = 0;

  // The working folders of the current user's processes, "/" left out.
  virtual std::set<std::string> workingFolders() const = 0;

  // One list per process of the current user, in pid order: the executable path
  // (when readable) followed by the whole argument vector.
  virtual std::vector<std::vector<std::string>> commandLines() const = 0;
};

class EmptyProcessTable final : public ProcessTable {
 public:
  ProcessSnapshot snapshot(const std::set<std::string>& environmentNames) const override;
  std::optional<ProcessRecord> record(std::int32_t pid) const override;
  std::set<std::string> workingFolders() const override;
  std::vector<std::vector<std::string>> commandLines() const override;
};

}  // namespace lanternwick
