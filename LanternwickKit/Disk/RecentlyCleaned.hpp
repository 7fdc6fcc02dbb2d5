#pragma once

// What cleanups removed in the last 60 days, with where each path lies in the
// Trash, kept in "recently-cleaned.json" in the state folder, and putting
// things back from there.
//
// One object per file, shared by the app: every change (recording a cleanup,
// marking a put back) goes by entry id under one lock and is saved at once,
// so a put back running in the background and a cleanup recorded meanwhile
// never lose each other's change. Moving paths back happens outside the lock.

#include "LanternwickKit/Disk/CleanupResult.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/PathCoding.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

class RecentlyCleaned {
 public:
  struct Entry {
    std::string id;  // upper-case UUID
    Date date;
    std::string title;
    std::string subtitle;
    DiskCategory category = DiskCategory::worktrees;
    std::optional<std::string> toolID;
    int64_t bytes = 0;
    bool automatic = false;
    bool permanent = false;  // nothing went to the Trash
    std::vector<TrashedPath> moved;
    std::optional<Date> putBackAt;

    bool operator==(const Entry&) const = default;
  };

  enum class State { inTrash, partlyInTrash, gone, putBack, permanent };

  struct PutBackOutcome {
    enum class Kind { partly, failed, done };
    Kind kind = Kind::done;
    std::string text;

    bool operator==(const PutBackOutcome&) const = default;
  };

  // The note a worktree put back as a plain folder holds in place of its
  // ".git" file, naming the repository and branch it was a worktree of.
  static constexpr std::string_view plainWorktreeNote = ".git-worktree-note";

  static constexpr double keepDays = 60;
  static constexpr std::size_t maxEntries = 400;

  // "<state folder>/recently-cleaned.json".
  static std::string standardLocation();

  // Reads the file at `location`; missing or damaged, the list starts empty.
  explicit RecentlyCleaned(std::string location);

  RecentlyCleaned(const RecentlyCleaned&) = delete;
  RecentlyCleaned& operator=(const RecentlyCleaned&) = delete;

  // The list, newest first.
  std::vector<Entry> entries() const;

  // Adds an entry for every result that freed space, in result order, in
  // front of the others; drops entries older than 60 days and keeps the
  // first 400; saves.
  void record(const std::vector<CleanupResult>& results, bool automatic, Date now);

  // Moves the entry's paths back where they came from, marks the entry and
  // saves. Never replaces anything; each problem becomes a sentence. A
  // worktree whose record git no longer has comes back as a plain folder.
  PutBackOutcome putBack(const std::string& id, Date now);

  // Where the entry's paths are now, worked out from the disk.
  static State state(const Entry& entry);

  // The file form: {"entries":[…]}, keys sorted, dates in seconds since 2001.
  static std::vector<Entry> load(const std::string& location);
  static void save(const std::string& location, const std::vector<Entry>& entries);

 private:
  std::string location_;
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

constexpr auto jsonFields(std::type_identity<RecentlyCleaned::Entry>) {
  using Entry = RecentlyCleaned::Entry;
  return std::tuple{requiredKey("automatic", &Entry::automatic),
                    requiredKey("bytes", &Entry::bytes),
                    requiredKey("category", &Entry::category),
                    codedKey<ReferenceDateCoding>("date", &Entry::date),
                    requiredKey("id", &Entry::id),
                    requiredKey("moved", &Entry::moved),
                    requiredKey("permanent", &Entry::permanent),
                    optionalCodedKey<ReferenceDateCoding>("putBackAt", &Entry::putBackAt),
                    codedKey<PathCoding>("subtitle", &Entry::subtitle),
                    codedKey<PathCoding>("title", &Entry::title),
                    optionalKey("toolID", &Entry::toolID)};
}

}  // namespace lanternwick
