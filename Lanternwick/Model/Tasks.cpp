#include "Lanternwick/Model/Tasks.hpp"

#include <QDeadlineTimer>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lanternwick {

namespace {

// How much nicer a utility thread is than the thread that starts it: Qt's
// thread priorities change nothing under Linux's normal scheduler, the nice
// value of the thread does. It is added to the thread's own value, since an
// absolute value would raise the threads of an app started nicer than that
// (and does, for a privileged user).
constexpr int utilityNiceIncrement = 10;
constexpr int niceLimit = 19;

}  // namespace

Tasks::Tasks() {
  const int cores = std::max(2, QThread::idealThreadCount());
  const int widths[3] = {cores, std::max(2, cores / 2), 16};
  for (int index = 0; index < 3; ++index) {
    ownedPools_[index] = std::make_unique<QThreadPool>();
    ownedPools_[index]->setMaxThreadCount(widths[index]);
    ownedPools_[index]->setExpiryTimeout(30'000);
    pools_[index] = ownedPools_[index].get();
  }
}

Tasks::Tasks(QThreadPool& userInitiated, QThreadPool& utility, QThreadPool& blocking)
    : pools_{&userInitiated, &utility, &blocking} {}

Tasks::~Tasks() {
  // Jobs hold copies and shared services only, so they may finish after the
  // model; the pools we own still wait for them, so no thread outlives main.
  for (auto& pool : ownedPools_)
    if (pool) pool->waitForDone();
}

QThreadPool& Tasks::pool(Priority priority) { return *pools_[static_cast<int>(priority)]; }

bool Tasks::waitForIdle(int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  for (auto* pool : pools_)
    if (!pool->waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())))) return false;
  return true;
}

void Tasks::lowerThisThreadsPriority() {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  // With PRIO_PROCESS and a thread id, Linux reads and sets the nice value of
  // that one thread. Failing leaves the thread as it was, which is harmless.
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);  // -1 is a nice value too: errno tells
  if (errno != 0) return;
  (void)setpriority(PRIO_PROCESS, thread, std::min(niceLimit, current + utilityNiceIncrement));
}

}  // namespace lanternwick
