#pragma once

// Futures of an action's answer (a failure sentence, a dialog text) that
// comes only after later steps on the GUI thread, built on `Tasks::apply`.

#include "Lanternwick/Model/Tasks.hpp"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <type_traits>
#include <utility>

namespace lanternwick {

// A future that already holds `value`.
template <typename R>
QFuture<R> readyAnswer(R value) {
  QPromise<R> promise;
  promise.start();
  promise.addResult(std::move(value));
  promise.finish();
  return promise.future();
}

// Once `future` finished, `step(result)` (or `step()`) runs on `context`'s
// thread and gives a `QFuture<R>`; its value is the answer. Dropped with
// `context`: the answer is then cancelled.
template <typename R, typename T, typename Step>
QFuture<R> answerAfter(QFuture<T> future, QObject* context, Step step) {
  auto promise = std::make_shared<QPromise<R>>();
  QFuture<R> answer = promise->future();
  promise->start();
  auto deliver = [promise](R value) {
    promise->addResult(std::move(value));
    promise->finish();
  };
  if constexpr (std::is_void_v<T>) {
    Tasks::apply(future, context, [context, step = std::move(step), deliver]() mutable {
      return Tasks::apply(step(), context, deliver);
    });
  } else {
    Tasks::apply(future, context, [context, step = std::move(step), deliver](T value) mutable {
      return Tasks::apply(step(std::move(value)), context, deliver);
    });
  }
  return answer;
}

}  // namespace lanternwick
