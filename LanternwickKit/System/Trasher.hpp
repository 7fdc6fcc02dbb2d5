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
  // The item's own volume has no Trash that can be used (nothing is ever
  // copied to another volume's Trash).
  bool noTrashOnVolume = false;

  bool operator==(const TrashError&) const = default;
};

class Trasher {
 public:
  virtual ~Trasher() = default;

  // Moves the item at an absolute path to the Trash. Returns where it now
  // lies (nothing when the implementation cannot tell); on failure nothing
  // has moved.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, TrashError> trash(const std::string& path) const = 0;

  // Moves the entry `name` of an open folder to the Trash, renaming it from
  // that very folder, so what was checked is what moves. `folderPath` is the
  // folder's path without links, for the Trash's record and the volume's top
  // folder. A trash without this step of its own moves the path.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, TrashError> trashAt(int folder,
                                                                                      const std::string& folderPath,
                                                                                      const std::string& name) const {
    (void)folder;
    return trash((folderPath == "/" ? std::string() : folderPath) + "/" + name);
  }
};

}  // namespace lanternwick
