#pragma once

// Moving a file or folder to the Trash, from where the user (or put back)
// can bring it back. The one seam the cleanup and put back take, so tests can
// hand them a trash of their own.

#include <expected>
#include <optional>
#include <string>

namespace lanternwick {

struct TrashError {
  std::string message;  // one sentence naming the path and what was left alone

  bool operator==(const TrashError&) const = default;
};

class Trasher {
 public:
  virtual ~Trasher() = default;

  // Moves the item at an absolute path to the Trash. Returns where it now
  // lies (nothing when the implementation cannot tell); on failure nothing
  // has moved.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, TrashError> trash(const std::string& path) const = 0;
};

}  // namespace lanternwick
