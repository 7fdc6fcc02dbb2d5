#include "Lanternwick/Model/Tasks.hpp"

#include <QDeadlineTimer>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace lanternwick {

namespace {

// The nice value a utility thread takes: Qt's thread priorities change
// nothing under Linux's normal scheduler, the nice value of the thread does.
constexpr int utilityNiceValue = 10;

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
  // With PRIO_PROCESS and a thread id, Linux sets the nice value of that one
  // thread. Failing leaves the thread as it was, which is harmless.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), utilityNiceValue);
}

}  // namespace lanternwick
