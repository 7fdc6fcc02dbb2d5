#pragma once

// The desktop's Trash as the freedesktop.org Trash rules lay it out, shared
// with file managers, `gio trash` and `trash-cli`:
//
//   <trash>/files/<name>             the item itself
//   <trash>/info/<name>.trashinfo    "[Trash Info]", Path= (percent-encoded),
//                                    DeletionDate= (local time)
//
// An item on the home folder's volume goes to the home trash,
// "<XDG data home>/Trash"; an item on another volume to that volume's top
// folder trash, "$topdir/.Trash/$uid" when ".Trash" is a sticky folder and not
// a link, else "$topdir/.Trash-$uid". A top folder trash is opened one folder
// at a time from the top folder, never through a link, and used only when the
// descriptor shows a folder of the user's that nobody else may write to; its
// info file and the item are then made relative to that descriptor, so
// anyone who can rename in ".Trash" can't redirect them. An item is only ever
// renamed, never copied and deleted: when its own volume has no trash that can
// be used, nothing moves and the caller gets a sentence saying so.
//
// A name is reserved by creating its ".trashinfo" exclusively, so two
// programs trashing items of the same name at once never share an entry;
// the second gets a numbered name ("notes.2.txt").

#include "LanternwickKit/System/Trasher.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class SystemTrash final : public Trasher {
 public:
  // One item lying in a trash.
  struct Entry {
    std::string trashFolder;   // the trash holding it ("…/Trash", "$topdir/.Trash-1000")
    std::string name;          // its name in "files" (and, with ".trashinfo", in "info")
    std::string originalPath;  // where it came from, absolute
    std::string deletionDate;  // as stored, "2026-12-16T13:05:09", local time

    bool operator==(const Entry&) const = default;

    std::string trashedPath() const { return trashFolder + "/files/" + name; }
    std::string infoPath() const { return trashFolder + "/info/" + name + ".trashinfo"; }
  };

  // Returns the path in the trash's "files" folder.
  [[nodiscard]] std::expected<std::optional<std::string>, TrashError> trash(const std::string& path) const override;
  [[nodiscard]] std::expected<std::optional<std::string>, TrashError> trashAt(int folder, const std::string& folderPath,
                                                                              const std::string& name) const override;

  // "<XDG data home>/Trash" (not created here).
  static std::string homeTrashFolder();

  // The entries of one trash, by name; entries whose info file does not read
  // as one, or whose item is gone, are left out. A missing trash has none.
  static std::vector<Entry> entries(const std::string& trashFolder);

  // The entry that the text of the info file of `name` in `trashFolder`
  // describes; nothing when it doesn't read as one (a text over
  // `infoSizeLimit` never does). Reads nothing from disk: `entries` and
  // `entryForTrashedPath` read the file and hand its text here.
  static std::optional<Entry> entryFromInfo(const std::string& trashFolder, const std::string& name,
                                            std::string_view text);
  static constexpr std::size_t infoSizeLimit = 65536;

  // The entry of an item by its path in a trash ("<trash>/files/<name>"), as
  // `trash` returned it; nothing when that is no trashed item.
  static std::optional<Entry> entryForTrashedPath(const std::string& trashedPath);

  // Why an item could not be put back; nothing moved.
  struct PutBackFailure {
    enum class Kind { notInTrash, occupied, linkAbove, otherVolume, other };
    Kind kind = Kind::other;
    int errorNumber = 0;

    bool operator==(const PutBackFailure&) const = default;
  };

  // Moves the item back where it came from (missing folders above it are
  // made), never over something that is there now, and removes its info
  // file. The move goes from the trash's open "files" folder to the old
  // place's folder opened without links (`linkAbove` when a folder on the
  // way, below the home folder, is a link).
  [[nodiscard]] static std::expected<void, PutBackFailure> moveBack(const Entry& entry);

  // The path with the home folder's part written without links: links at or
  // above the home folder are the system's layout (/home may be one), below
  // it none may lead a move elsewhere.
  static std::string withRealHome(const std::string& path);

  // `moveBack` with a sentence for each failure. Returns the restored path.
  [[nodiscard]] static std::expected<std::string, TrashError> putBack(const Entry& entry);

  // The "Path=" forms: every byte but unreserved ASCII and "/" as %XX, and back.
  static std::string percentEncoded(std::string_view path);
  static std::optional<std::string> percentDecoded(std::string_view text);

 private:
  // Moves `name` of the open folder, whose path without links is `folder`;
  // `givenPath` names the item in messages.
  static std::expected<std::optional<std::string>, TrashError> moveToTrash(int folderDescriptor,
                                                                           const std::string& folder,
                                                                           const std::string& name,
                                                                           const std::string& givenPath);
};

}  // namespace lanternwick
