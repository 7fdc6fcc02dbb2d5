#pragma once

// Time for the model: every "now" and every timer goes through a `Clock` and
// a `Scheduler` handed in at construction, so tests and the screen kit run
// the model on virtual time and nothing reads the wall clock behind their back.

#include "RuleEngine/Text/Clock.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace lanternwick {

// A one-shot, cancellable timer. Letting go of the handle doesn't cancel it;
// `cancel` does, and a cancelled or fired handle stays inert.
class ScheduledCall {
 public:
  virtual ~ScheduledCall() = default;
  virtual void cancel() = 0;
  virtual bool isPending() const = 0;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Runs `action` on the GUI thread `seconds` from now (at the next turn of
  // the event loop for 0). The action is dropped when `context` is gone first.
  virtual std::shared_ptr<ScheduledCall> schedule(double seconds, QObject* context, std::function<void()> action) = 0;
};

// QTimer-backed timers on the GUI thread.
class EventLoopScheduler final : public Scheduler {
 public:
  std::shared_ptr<ScheduledCall> schedule(double seconds, QObject* context, std::function<void()> action) override;
};

// Virtual time: `now` moves only with `advance`, which fires every call that
// falls due on the way, in time order (equal times in the order scheduled).
// A call scheduled for 0 s fires at the next `advance`, even `advance(0)`, so
// nothing runs inside the call that schedules it.
class ManualClock final : public Clock, public Scheduler {
 public:
  explicit ManualClock(Date start);
  Date now() const override { return now_; }
  std::shared_ptr<ScheduledCall> schedule(double seconds, QObject* context, std::function<void()> action) override;

  void advance(double seconds);
  std::size_t pendingCount() const;

 private:
  struct Entry;
  class Call;
  Date now_;
  std::uint64_t nextOrder_ = 0;
  std::multimap<std::pair<Date, std::uint64_t>, std::shared_ptr<Entry>> due_;
};

}  // namespace lanternwick
