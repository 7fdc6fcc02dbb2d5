#pragma once

// The program's one threading model. The app's task pools call services; a
// service fans out only through `forEachConcurrently` or `mapConcurrently`,
// and runs work beside its caller only through `startTask`. Only the kept
// threads below, the file watcher and the size walk own threads of their own.
//
// Bounded fan-out: a fixed number of threads drain one shared index, so a
// long list never starts more than that many commands (git, gh) at once, and
// work that only computes (the rules of one evaluation) keeps to the cores.
// Each index writes its result to its own place, so what the caller gathers
// afterwards doesn't depend on which thread ran what.
//
// The helping threads are kept between fan-outs (`KeptThreads`): a check
// fans out several times, and starting and ending threads each time cost
// about as much as the work of a small fan-out.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace lanternwick {

// Threads that wait for tasks and run them; one more starts whenever a task
// finds none waiting, and one that has waited `idleLimit` for a task ends.
// Any thread may hand tasks in; a task must not wait for a task handed in
// after it (fan-outs never do: the caller drains the index too).
class KeptThreads {
 public:
  static constexpr std::chrono::seconds idleLimit{30};

  // The one set of kept threads of the program.
  static KeptThreads& shared();

  // Runs `copies` copies of `task`, each on a kept thread, soon.
  void run(std::function<void()> task, std::size_t copies = 1);

  // Runs `task` on a kept thread; its result (or what it threw) comes
  // through the future.
  template <class Task>
  auto start(Task task) -> std::future<decltype(task())> {
    auto packaged = std::make_shared<std::packaged_task<decltype(task())()>>(std::move(task));
    std::future<decltype(task())> result = packaged->get_future();
    run([packaged] { (*packaged)(); });
    return result;
  }

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::size_t waiting_ = 0;  // threads waiting for a task
};

// Calls `work(index)` once for every index from 0 to count - 1, on up to
// `width` threads (the caller's among them), and returns when all are done.
// `work` must be safe to call from several threads at once. What `work`
// throws first reaches the caller, after every index has been called.
template <class Work>
void forEachConcurrently(std::size_t count, std::size_t width, const Work& work) {
  const std::size_t threads = std::min(count, std::max<std::size_t>(width, 1));
  if (threads <= 1) {
    for (std::size_t index = 0; index < count; ++index) work(index);
    return;
  }
  // A helper may only get to start after the caller has returned: it then
  // finds no index left and never touches `work`, but the shared state must
  // still be there.
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
  };
  auto shared = std::make_shared<Shared>();
  const Work* pointer = &work;
  auto drain = [shared, pointer, count] {
    for (std::size_t index = shared->next++; index < count; index = shared->next++) {
      try {
        (*pointer)(index);
      } catch (...) {
        std::lock_guard lock(shared->failureMutex);
        if (!shared->failure) shared->failure = std::current_exception();
      }
      if (shared->done.fetch_add(1) + 1 == count) shared->done.notify_all();
    }
  };
  KeptThreads::shared().run(drain, threads - 1);
  drain();
  for (std::size_t seen = shared->done.load(); seen != count; seen = shared->done.load()) shared->done.wait(seen);
  std::lock_guard lock(shared->failureMutex);
  if (shared->failure) std::rethrow_exception(shared->failure);
}

// Calls `function(input)` for every input on up to `width` threads (the
// caller's among them) and returns the results in the order of the inputs,
// whichever thread finished first. What `function` throws first reaches the
// caller, after every input has been called.
template <class Input, class Function>
auto mapConcurrently(const std::vector<Input>& inputs, std::size_t width, const Function& function)
    -> std::vector<std::invoke_result_t<const Function&, const Input&>> {
  using Result = std::invoke_result_t<const Function&, const Input&>;
  // Slots, so that a result needs no default value.
  std::vector<std::optional<Result>> slots(inputs.size());
  forEachConcurrently(inputs.size(), width, [&](std::size_t index) { slots[index].emplace(function(inputs[index])); });
  std::vector<Result> results;
  results.reserve(slots.size());
  for (std::optional<Result>& slot : slots) results.push_back(std::move(*slot));
  return results;
}

// The future of a task started beside its caller, which waits for the task
// when it goes: a task may then use what the caller holds, however the
// caller leaves (a return, an exception).
template <class Result>
class StartedTask {
 public:
  explicit StartedTask(std::future<Result> future) : future_(std::move(future)) {}
  StartedTask(StartedTask&&) noexcept = default;
  StartedTask& operator=(StartedTask&& other) noexcept {
    wait();
    future_ = std::move(other.future_);
    return *this;
  }
  ~StartedTask() { wait(); }

  // The task's result, or what it threw; once.
  Result get() { return future_.get(); }
  void wait() const {
    if (future_.valid()) future_.wait();
  }
  bool valid() const { return future_.valid(); }

 private:
  std::future<Result> future_;
};

// Runs `task` on a kept thread; see `StartedTask`.
template <class Task>
auto startTask(Task task) -> StartedTask<decltype(task())> {
  return StartedTask<decltype(task())>(KeptThreads::shared().start(std::move(task)));
}

}  // namespace lanternwick
