#include "RuleEngine/Engine/Concurrently.hpp"

#include <system_error>
#include <thread>

namespace lanternwick {

KeptThreads& KeptThreads::shared() {
  // Never destroyed: a kept thread may still be waiting on it while the
  // program exits.
  static KeptThreads* const threads = new KeptThreads;
  return *threads;
}

void KeptThreads::run(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (waiting_ >= tasks_.size()) {
      wake_.notify_one();
      return;
    }
  }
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
