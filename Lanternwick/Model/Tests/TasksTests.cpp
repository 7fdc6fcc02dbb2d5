/*
 * Exercises the background task runner, the hand-moved clock and the stop flag that the model's
 * jobs rely on. Jobs run on worker threads and their results come back through the Qt event loop,
 * so a test has to process events before it can see a result. The clock moves only when a test
 * advances it, which makes timed calls exact and free of real waiting.
 */
#include "Lanternwick/Model/Clock.hpp"
#include "Lanternwick/Model/StopFlag.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "Lanternwick/Model/Testing/ModelFakes.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>

namespace lanternwick {
namespace {

// Keeps the event loop turning for a fixed time, for checks that something does not arrive and so
// offers no event to wait for. The short sleep avoids a busy loop.
void deliverFor(int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
}

TEST(TasksTests, AResultReachesItsAreaOnTheGUIThread) {
  Tasks tasks;
  QObject area;
  std::optional<int> stored;
  Qt::HANDLE storedOn = nullptr;
  auto done = Tasks::apply(tasks.run(Priority::userInitiated, [] { return 42; }), &area, [&](int value) {
    stored = value;
    storedOn = QThread::currentThreadId();
  });
  while (!done.isFinished()) QCoreApplication::processEvents();
  EXPECT_EQ(stored, 42);
  EXPECT_EQ(storedOn, QThread::currentThreadId());
}

// The order matters: the gate is closed before the job starts, and the area is destroyed only once
// the job is known to be waiting inside it. The flag is shared with the callback, so it outlives
// whichever side finishes last.
TEST(TasksTests, AResultForAnAreaDestroyedMidJobIsDropped) {
  Tasks tasks;
  auto gate = std::make_shared<Gate>();
  gate->close();
  auto area = std::make_unique<QObject>();
  auto applied = std::make_shared<std::atomic<bool>>(false);
  auto job = tasks.run(Priority::utility, [gate] {
    gate->wait();
    return std::string(1000, 'x');
  });
  auto done = Tasks::apply(job, area.get(), [applied](std::string) { *applied = true; });
  ASSERT_TRUE(gate->waitForWaiting(1));
  area.reset();
  gate->open();
  job.waitForFinished();
  deliverFor(50);
  EXPECT_FALSE(*applied);
  EXPECT_TRUE(done.isCanceled());
}

// On Linux the nice value belongs to the thread, so each job asks about its own thread id.
TEST(TasksTests, UtilityThreadsRunAtALowerNiceValue) {
  Tasks tasks;
  auto nice = tasks.run(Priority::utility, [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); });
  auto plain =
      tasks.run(Priority::userInitiated, [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); });
  // Ten nicer than the app, never past the least priority, whatever the app
  // started with (the suite may run under "nice -n 19").
  EXPECT_EQ(nice.result(), std::min(19, plain.result() + 10));
  EXPECT_GE(nice.result(), plain.result());
}

TEST(TasksTests, AOneShotFiresWhenItsTimeComesUnlessCancelled) {
  ManualClock clock(Date{});
  QObject context;
  int fired = 0;
  auto call = clock.schedule(1800, &context, [&] { ++fired; });
  clock.advance(1799);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(call->isPending());
  clock.advance(1);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(call->isPending());

  auto cancelled = clock.schedule(1800, &context, [&] { ++fired; });
  cancelled->cancel();
  clock.advance(3600);
  EXPECT_EQ(fired, 1);

  auto orphan = std::make_unique<QObject>();
  // A delay of 0 still waits for the next advance, which leaves room to destroy the context first.
  clock.schedule(0, orphan.get(), [&] { ++fired; });
  orphan.reset();
  clock.advance(0);
  EXPECT_EQ(fired, 1) << "a call whose context is gone is dropped";
}

TEST(TasksTests, CallsFireInTimeOrderAndSeeTheirOwnTime) {
  ManualClock clock(Date{});
  QObject context;
  std::vector<std::pair<int, double>> fired;
  auto seconds = [&] {
    return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
  };
  // Scheduled before the earlier call to show that due time decides the order. The returned handle
  // is dropped, which does not cancel the call.
  clock.schedule(3, &context, [&] { fired.emplace_back(3, seconds()); });
  clock.schedule(1, &context, [&] {
    fired.emplace_back(1, seconds());
    clock.schedule(1, &context, [&] { fired.emplace_back(2, seconds()); });  // re-armed loop
  });
  clock.advance(10);
  // The inner call is made at second 1 and falls due at second 2, so it fires within the same
  // advance, ahead of the one at 3.
  EXPECT_EQ(fired, (std::vector<std::pair<int, double>>{{1, 1.0}, {2, 2.0}, {3, 3.0}}));
  EXPECT_EQ(seconds(), 10.0);
}

TEST(TasksTests, AStopFlagStaysStoppedAndCopiesShareIt) {
  StopFlag flag;
  StopFlag copy = flag;
  // The question is taken before the stop, yet it must report a stop made later through the copy.
  auto question = flag.question();
  EXPECT_FALSE(question());
  copy.stop();
  EXPECT_TRUE(flag.stopped());
  EXPECT_TRUE(question());
  EXPECT_EQ(flag, copy);
  EXPECT_FALSE(flag == StopFlag{});
}

}  // namespace
}  // namespace lanternwick
