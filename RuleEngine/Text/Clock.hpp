#pragma once

// Where "now" comes from. A service that compares against the current time
// takes a `Clock` in its options, so a test or the app's virtual time decides
// what "now" is and nothing reads the wall clock behind its back.

#include "RuleEngine/Text/Date.hpp"

#include <memory>

namespace lanternwick {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
};

// The wall clock.
class SystemClock final : public Clock {
 public:
  Date now() const override { return std::chrono::system_clock::now(); }
};

// A clock that always says the same time.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(Date date) : date_(date) {}
  Date now() const override { return date_; }

 private:
  Date date_;
};

// The wall clock, shared: it holds no state.
inline std::shared_ptr<const Clock> systemClock() {
  static const std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

inline std::shared_ptr<const Clock> fixedClock(Date date) { return std::make_shared<FixedClock>(date); }

}  // namespace lanternwick
