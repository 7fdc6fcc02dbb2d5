#pragma once

// The one way the model runs work off the GUI thread.
//
//   Tasks::apply(tasks.run(Priority::utility, [copy] { return work(copy); }), area,
//                [area](Result result) { area->store(std::move(result)); });
//
// `run` hands a job to one of three pools and gives its future; `apply` takes
// the result back on the GUI thread and is dropped, result and all, when the
// area is gone first. (Qt 6.4's `QFuture::then(context, …)` reads the context
// from the worker thread, which races with the context's destruction; a
// watcher owned by the context can't.)
//
// A job captures copies and services that lock themselves, never `this`, a
// widget or a reference to model state, and never waits on its own pool.
// Nothing on the GUI thread waits for a job.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace lanternwick {

enum class Priority {
  userInitiated,  // what the user just asked for
  utility,        // loops and scans; its threads run at a lower nice value
  blocking,       // work that waits on a child process (stops, MCP checks, gh, docker, git prune)
};

class Tasks {
 public:
  // Three pools of its own.
  Tasks();
  // Pools someone else owns (tests hand in small ones).
  Tasks(QThreadPool& userInitiated, QThreadPool& utility, QThreadPool& blocking);
  ~Tasks();

  Tasks(const Tasks&) = delete;
  Tasks& operator=(const Tasks&) = delete;

  template <typename Job>
  auto run(Priority priority, Job job) -> QFuture<std::invoke_result_t<Job&>> {
    using Result = std::invoke_result_t<Job&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    const bool lowered = priority == Priority::utility;
    pool(priority).start([promise, job = std::move(job), lowered]() mutable {
      if (lowered) lowerThisThreadsPriority();
      if constexpr (std::is_void_v<Result>) {
        job();
      } else {
        promise->addResult(job());
      }
      promise->finish();
    });
    return future;
  }

  // Calls `continuation(result)` (or `continuation()` for a void future) on
  // `context`'s thread once the future has finished, unless `context` is
  // destroyed first. The returned future finishes after the continuation ran
  // (and, when the continuation returns a `QFuture<void>`, after that one
  // finished too), and is cancelled when it was dropped.
  template <typename T, typename Continuation>
  static QFuture<void> apply(QFuture<T> future, QObject* context, Continuation continuation) {
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> result = done->future();
    done->start();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, future, done, context, continuation = std::move(continuation)]() mutable {
                       watcher->deleteLater();
                       if constexpr (std::is_void_v<T>) {
                         finishAfter(done, context, continuation);
                       } else if (future.isValid() && future.resultCount() > 0) {
                         finishAfter(done, context, [&] { return continuation(future.takeResult()); });
                       } else {
                         done->finish();
                       }
                     });
    watcher->setFuture(future);
    return result;
  }

  // A future that has already finished.
  static QFuture<void> finished() { return QtFuture::makeReadyFuture(); }

  QThreadPool& pool(Priority priority);

  // Whether every pool is empty; waits up to `milliseconds` for that. For
  // tests and the screen kit, never the app's GUI thread.
  bool waitForIdle(int milliseconds);

  static void lowerThisThreadsPriority();

 private:
  template <typename Step>
  static void finishAfter(const std::shared_ptr<QPromise<void>>& done, QObject* context, Step&& step) {
    if constexpr (std::is_same_v<std::invoke_result_t<Step&>, QFuture<void>>) {
      QFuture<void> inner = step();
      apply(inner, context, [done] { done->finish(); });
    } else {
      step();
      done->finish();
    }
  }

  std::unique_ptr<QThreadPool> ownedPools_[3];
  QThreadPool* pools_[3];
};

}  // namespace lanternwick
