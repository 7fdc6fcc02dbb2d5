#pragma once

// Values that are costly to make and never change once made (compiled
// patterns, compiled globs), kept by a text key and shared by every thread.
// Past `limit` keys the table starts again, so a process that meets ever new
// keys doesn't grow without end.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lanternwick {

template <class Value, std::size_t limit>
class KeptValues {
 public:
  std::shared_ptr<const Value> find(const std::string& key) {
    std::lock_guard guard(lock_);
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
  }

  void keep(std::string key, std::shared_ptr<const Value> value) {
    std::lock_guard guard(lock_);
    if (entries_.size() >= limit) entries_.clear();
    entries_.emplace(std::move(key), std::move(value));
  }

 private:
  std::mutex lock_;
  std::unordered_map<std::string, std::shared_ptr<const Value>> entries_;
};

}  // namespace lanternwick
