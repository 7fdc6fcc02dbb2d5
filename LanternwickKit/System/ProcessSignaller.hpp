#pragma once

// How a stop reaches a process: a handle that pins one process, so a signal
// sent through it can only reach that process, never a later one that was
// given the same pid. `LinuxProcessSignaller` uses pidfds; tests hand in
// their own.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>

namespace lanternwick {

class PinnedProcess {
 public:
  virtual ~PinnedProcess() = default;

  // 0 when sent, else the error number (ESRCH: the process has ended).
  virtual int send(int signal) = 0;

  // Waits up to `limit`, returning early once the process has ended.
  virtual void waitForEnd(std::chrono::milliseconds limit) = 0;
};

class ProcessSignaller {
 public:
  virtual ~ProcessSignaller() = default;

  // The process that holds `pid` now, pinned; the error number when it can't
  // be (ESRCH: there is none).
  [[nodiscard]] virtual std::expected<std::unique_ptr<PinnedProcess>, int> pin(std::int32_t pid) const = 0;
};

class LinuxProcessSignaller final : public ProcessSignaller {
 public:
  [[nodiscard]] std::expected<std::unique_ptr<PinnedProcess>, int> pin(std::int32_t pid) const override;
};

}  // namespace lanternwick
