#pragma once

// How the GUI thread asks background work (a search, a cleanup) to stop. Set
// once, never reset: each run gets a new flag. Copies share one state, so a
// job holds its own copy and the model keeps the other.

#include <stop_token>

namespace lanternwick {

class StopFlag {
 public:
  void stop() { source_.request_stop(); }
  bool stopped() const { return source_.stop_requested(); }
  // For services that take a `std::function<bool()>` "should stop" question.
  auto question() const {
    return [token = source_.get_token()] {
      return token.stop_requested();
    };
  }
  // Flags compare by identity: two copies of one flag are equal.
  bool operator==(const StopFlag& other) const { return source_ == other.source_; }

 private:
  std::stop_source source_;
};

}  // namespace lanternwick
