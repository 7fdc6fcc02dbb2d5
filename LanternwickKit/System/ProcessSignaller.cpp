/*
 * Signals go through a pidfd instead of a pid: `pin` uses the number once to open the descriptor,
 * and sending and waiting then work on that descriptor alone.
 */
#include "LanternwickKit/System/ProcessSignaller.hpp"

#include "LanternwickKit/Platform/FileDescriptor.hpp"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lanternwick {

namespace {

class PidfdProcess final : public PinnedProcess {
 public:
  explicit PidfdProcess(int fd) : fd_(fd) {}

  int send(int signal) override {
    if (::syscall(SYS_pidfd_send_signal, fd_.get(), signal, nullptr, 0) == 0) return 0;
    return errno;
  }

  // A pidfd turns readable when its process ends (a zombie included).
  void waitForEnd(std::chrono::milliseconds limit) override {
    // Asks only for readability, and a wait broken off by a signal handler is started again.
    pollfd poller{fd_.get(), POLLIN, 0};
    while (::poll(&poller, 1, static_cast<int>(limit.count())) < 0 && errno == EINTR) {
    }
  }

 private:
  FileDescriptor fd_;
};

}  // namespace

std::expected<std::unique_ptr<PinnedProcess>, int> LinuxProcessSignaller::pin(std::int32_t pid) const {
  // Zero and negative numbers name no single process, so they get the answer for a missing one.
  if (pid <= 0) return std::unexpected(ESRCH);
  long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  if (fd < 0) return std::unexpected(errno);
  return std::make_unique<PidfdProcess>(static_cast<int>(fd));
}

}  // namespace lanternwick
