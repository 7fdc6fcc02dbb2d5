#include "RuleEngine/Concurrency/Concurrently.hpp"

#include <system_error>
#include <thread>

namespace lanternwick {

KeptThreads& KeptThreads::shared() {
  // Never destroyed: a kept thread may still be waiting on it while the
  // program exits.
  static KeptThreads* const threads = new KeptThreads;
  return *threads;
}

void KeptThreads::run(std::function<void()> task, std::size_t copies) {
  if (copies == 0) return;
  std::size_t starting = 0;
  std::size_t waking = 0;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t copy = 1; copy < copies; ++copy) tasks_.push_back(task);
    tasks_.push_back(std::move(task));
    waking = std::min(waiting_, copies);
    starting = tasks_.size() > waiting_ ? std::min(tasks_.size() - waiting_, copies) : 0;
  }
  // Woken after the lock is let go, so that a woken thread doesn't wait for it.
  for (std::size_t thread = 0; thread < waking; ++thread) wake_.notify_one();
  for (std::size_t thread = 0; thread < starting; ++thread) {
    try {
      std::thread([this] { serve(); }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the caller runs a task itself.
      std::unique_lock lock(mutex_);
      if (tasks_.empty()) return;
      std::function<void()> waiting = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      waiting();
    }
  }
}

void KeptThreads::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++waiting_;
    const bool woken = wake_.wait_for(lock, idleLimit, [this] { return !tasks_.empty(); });
    --waiting_;
    if (!woken) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
}

}  // namespace lanternwick
