/*
 * Turns a delay in seconds and an action into a handle, either over a QTimer or over a map ordered
 * by due time that is walked by hand. Both kinds treat a negative delay as zero and tie the action
 * to its context object through a QPointer or Qt parenthood. In the virtual kind the handle and
 * the map share one entry, so cancelling only marks it and the walk discards it later.
 */
#include "Lanternwick/Model/Clock.hpp"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace lanternwick {

namespace {

class TimerCall final : public ScheduledCall {
 public:
  TimerCall(double seconds, QObject* context, std::function<void()> action) : timer_(new QTimer(context)) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, [timer = timer_, action = std::move(action)] {
      // Comes before the action, which may destroy the context and, with it, this child timer.
      timer->deleteLater();
      action();
    });
    timer_->start(static_cast<int>(std::llround(std::max(0.0, seconds) * 1000)));
  }
  void cancel() override {
    if (timer_) {
      timer_->stop();
      timer_->deleteLater();
    }
    timer_.clear();
  }
  bool isPending() const override { return timer_ && timer_->isActive(); }

 private:
  QPointer<QTimer> timer_;
};

}  // namespace

std::shared_ptr<ScheduledCall> EventLoopScheduler::schedule(double seconds, QObject* context,
                                                            std::function<void()> action) {
  return std::make_shared<TimerCall>(seconds, context, std::move(action));
}

struct ManualClock::Entry {
  QPointer<QObject> context;
  std::function<void()> action;
  bool live = true;
};

class ManualClock::Call final : public ScheduledCall {
 public:
  explicit Call(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
  void cancel() override { entry_->live = false; }
  bool isPending() const override { return entry_->live; }

 private:
  std::shared_ptr<Entry> entry_;
};

ManualClock::ManualClock(Date start) : now_(start) {}

std::shared_ptr<ScheduledCall> ManualClock::schedule(double seconds, QObject* context, std::function<void()> action) {
  auto entry = std::make_shared<Entry>(Entry{context, std::move(action)});
  const auto offset = std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
  // The order number breaks ties: two calls due at 5 s with orders 0 and 1 fire in that order.
  due_.emplace(std::pair{now_ + offset, nextOrder_++}, entry);
  return std::make_shared<Call>(entry);
}

void ManualClock::advance(double seconds) {
  const Date end = now_ + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
  // Calls scheduled by a firing call join the walk when they fall due in time.
  while (!due_.empty() && due_.begin()->first.first <= end) {
    // Taken out before it runs, so the action can schedule more calls while the node keeps this
    // entry alive.
    auto node = due_.extract(due_.begin());
    // The action sees its own due time as now: a call that reschedules itself every 4 s fires at 4
    // and 8 during advance(10).
    now_ = std::max(now_, node.key().first);
    auto& entry = *node.mapped();
    if (!entry.live || !entry.context) continue;
    entry.live = false;
    entry.action();
  }
  now_ = std::max(now_, end);
}

std::size_t ManualClock::pendingCount() const {
  std::size_t count = 0;
  // Cancelled entries stay in the map until their time comes, so its size would count too many.
  for (const auto& [key, entry] : due_) count += entry->live && entry->context ? 1 : 0;
  return count;
}

}  // namespace lanternwick
