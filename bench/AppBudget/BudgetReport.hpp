#pragma once

// What the two programs AppBudgetBenchmark starts tell it, one "key=value"
// line each on standard output: the moment the first window was painted
// (CLOCK_MONOTONIC, comparable with the starter's clock), resident sizes and
// CPU times.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace lanternwick::budget {

inline std::int64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The process's resident size now, in kB (VmRSS).
inline long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// User and system CPU time of this process and the children it waited for, in seconds.
inline double cpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

inline void report(const char* key, double value) {
  std::printf("%s=%.6f\n", key, value);
  std::fflush(stdout);
}

// Calls `painted` once, right after the first paint of any window has been
// drawn and flushed (the paint event's handling, children included, ends
// before a zero timer fires).
class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(std::function<void()> painted) : painted_(std::move(painted)) { qApp->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      seen_ = true;
      const std::int64_t paintStarted = monotonicNanoseconds();
      QTimer::singleShot(0, this, [this, paintStarted] {
        report("paint_started_ns", static_cast<double>(paintStarted));
        report("painted_ns", static_cast<double>(monotonicNanoseconds()));
        qApp->removeEventFilter(this);
        painted_();
      });
    }
    return false;
  }

 private:
  std::function<void()> painted_;
  bool seen_ = false;
};

}  // namespace lanternwick::budget
