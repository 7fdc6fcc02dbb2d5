#pragma once

// The history of every agent configuration file the app has seen or is about
// to change: each version a plain-text copy of the whole file, written once
// and never changed, plus one record in "index.json", which lists every
// version. A copy whose text equals one already kept is a hard link to it, so
// the same text is stored once. The copies saved on their own (a scan's
// "First saved", "Changed", "After ... updated") are kept within a size limit:
// a project's count against it, its newest included, and go before any of the
// user's own; a copy saved before a change the app made, and the newest copy
// of each of the user's own files, are never dropped.
//
// The copies hold API keys: the folder is 0700 and every file in it 0600.
// One shared instance per process; every operation may be called from any
// thread.

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/PathCoding.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

// The error of the history, the fixes and the sharing: one sentence.
struct HistoryError {
  std::string message;

  bool operator==(const HistoryError&) const = default;
};

// How much of the history one project's automatic copies may take: a project
// can hold any number of files, and one project must not fill the history.
struct HistoryProjectLimits {
  int64_t size = 20 * 1'048'576;
  int64_t copies = 400;

  bool operator==(const HistoryProjectLimits&) const = default;
};

// A file the history keeps, and the project folder it was found in (none for
// a file of the user's own, or one whose project is told from its path).
struct HistoryFile {
  std::string path;
  std::optional<std::string> projectRoot;

  // A path alone is a file with no project found for it.
  HistoryFile(std::string filePath, std::optional<std::string> foundIn = std::nullopt)
      : path(std::move(filePath)), projectRoot(std::move(foundIn)) {}

  bool operator==(const HistoryFile&) const = default;
};

class ConfigHistory {
 public:
  struct Version {
    std::string id;    // a random UUID, upper case; also the saved copy's name
    std::string path;  // the file's path as the caller gave it
    std::chrono::system_clock::time_point date;
    std::string hash;  // `contentHash` of the saved text
    std::string reason;
    TextMap<std::string> toolVersions;  // tool id to version text
    int64_t lines = 1;
    // The project the file belonged to when it was saved: the one it was
    // found in, or else `projectFolderHolding` then; none for a file of the
    // user's own, and in versions saved before it was recorded.
    std::optional<std::string> projectRoot;
    // The identity the project folder had then, when the project was the one
    // the file was found in; a restore writes into that folder, or into one
    // reached from the home folder without a link.
    std::optional<FolderIdentity> projectIdentity;

    bool operator==(const Version&) const = default;
  };

  using TextReader = std::function<std::optional<std::string>(const std::string& path)>;

  // Files larger than this are never copied (a file of exactly this size is).
  static constexpr int64_t maximumFileSize = 4'194'304;
  // A project's file larger than this is not copied by a scan: a project can
  // hold any number of large files its tools read.
  static constexpr int64_t maximumProjectSnapshotSize = 1'048'576;
  // The size of all copies a scan's saving keeps the history within.
  static constexpr int64_t defaultSizeLimit = 200 * 1'048'576;

  // Loads "index.json" from the folder; one that is missing or does not
  // decode gives an empty history, silently. Creates nothing.
  explicit ConfigHistory(std::string directory);

  ConfigHistory(const ConfigHistory&) = delete;
  ConfigHistory& operator=(const ConfigHistory&) = delete;

  const std::string& directory() const { return directory_; }

  // A file's current text: nothing when it cannot be looked at or read, is
  // larger than `maximumFileSize`, or is not valid UTF-8.
  static std::optional<std::string> readText(const std::string& path);

  // Saves the file's current content as a new version, even when it equals
  // the newest one; nothing when the text cannot be read or the copy written.
  // A project's file (`projectRoot`, the project it was found in, or else
  // the one `projectFolderHolding` tells) is read through the project's
  // folders opened one by one without following a link (`readProjectFile`),
  // so a folder the project swaps for a link can't put a file of the user's
  // in the copy; `walk` says how the project folder itself is reached.
  std::optional<Version> save(const std::string& path, const std::string& reason,
                              const TextMap<std::string>& toolVersions,
                              const std::optional<std::string>& projectRoot = std::nullopt,
                              const ProjectWalk& walk = {});

  // Saves a version of each file whose content differs from its newest saved
  // version, with the reason "First saved", "After <tool> updated to
  // <version>" (one of `updatedTools`) or "Changed"; a project's file over
  // `maximumProjectSnapshotSize` is passed over, and so is a project's file
  // with no version yet when the project's copies leave no room for it in
  // `projectLimits`, and any project's file past those limits within one
  // scan. Then drops copies saved this way, oldest first and each file's
  // newest last: a project's until it is within `projectLimits`, then
  // projects' until all copies take at most `sizeLimit` bytes, and the
  // user's own (never their newest) only while they alone take more: the
  // user's versions never make room for a project's. Returns the versions
  // saved, in the order of the paths. Snapshots and saves run one at a time,
  // so overlapping scans save a change once.
  std::vector<Version> snapshot(const std::vector<HistoryFile>& files, const TextMap<std::string>& toolVersions,
                                const TextMap<std::string>& updatedTools, const TextReader& reader,
                                int64_t sizeLimit = defaultSizeLimit, HistoryProjectLimits projectLimits = {});

  // Whether a version was saved by a scan rather than before a change.
  static bool isAutomatic(const Version& version);

  // The bytes the saved copies take, each stored text counted once.
  int64_t storedSize() const;

  // Writes the version's text back to its path, after saving the file's
  // current content ("Before restoring an earlier version"), then records the
  // restored content as a version of its own. A file the user made read-only
  // is refused and left alone, and so is a project's file that a link would
  // carry out of the project, or that is a dangling link
  // (`projectWriteDestination`), or below a folder of the project that is a
  // link now (`refuseLinkedProjectFolders`). The project is the one the
  // version was saved under; for a version that didn't record it,
  // `projectFolderHolding` of its path. The project folder is the one of the
  // saved identity, or else one reached from the home folder without
  // following a link (`ProjectWalk`); the file is read for the copy and
  // written through that same walk. A file that holds the version's text
  // already is left alone, and nothing is saved.
  [[nodiscard]] std::expected<void, HistoryError> restore(const Version& version);

  // Every version, newest first; equal dates keep the order they were added in.
  std::vector<Version> versions() const;
  std::vector<Version> versionsForPath(const std::string& path) const;

  // The newest version of the same path saved strictly earlier, or nothing.
  std::optional<Version> previousVersion(const Version& version) const;

  // The text of the version's saved copy, or nothing when it is missing or unreadable.
  std::optional<std::string> savedText(const Version& version) const;

  // FNV-1a 64 of the UTF-8 bytes in lower-case hexadecimal, ":", the byte count.
  static std::string contentHash(std::string_view text);

  // Lines of a text as the line diff splits them: line feeds plus one.
  static int64_t lineCount(std::string_view text);

  // Rewrites "index.json" from the index; a failure is ignored (the next
  // change writes it again).
  void writeIndex();

  // The sentences of a restore.
  static constexpr std::string_view missingVersionSentence = "That saved version is missing.";
  static constexpr std::string_view noCopySentence = "Couldn't save a copy of the file first, so nothing was changed.";

 private:
  std::optional<Version> makeVersion(const std::string& path, std::string_view text, std::string reason,
                                     const TextMap<std::string>& toolVersions, std::optional<std::string> projectRoot,
                                     std::optional<FolderIdentity> projectIdentity);
  // Saves `text`, read from `path` already, as a version.
  std::optional<Version> saveText(const std::string& path, std::string_view text, const std::string& reason,
                                  const TextMap<std::string>& toolVersions, std::optional<std::string> projectRoot,
                                  std::optional<FolderIdentity> projectIdentity);
  // `restore` for a file of the user's own.
  std::expected<void, HistoryError> restoreUsersFile(const Version& version, const std::string& text);
  // Records the restored text as a version of its own.
  void recordRestore(const Version& version, std::string_view text, const std::optional<std::string>& projectRoot,
                     std::optional<FolderIdentity> projectIdentity);
  bool writeSavedCopy(const Version& version, std::string_view text);
  void append(const Version& version);
  // Takes automatic copies out of the index as `snapshot` tells; the ids
  // taken out, whose copies are removed once the index is written without
  // them.
  std::vector<std::string> trim(int64_t sizeLimit, const HistoryProjectLimits& projectLimits);
  // The bytes and the number of the copies of the project's versions.
  std::pair<int64_t, int64_t> projectUsage(const std::string& project) const;

  std::string directory_;
  mutable std::mutex lock_;  // guards index_
  std::vector<Version> index_;
  // One index writer at a time: each writer copies the index under `lock_`
  // while holding this one, so an older copy never lands after a newer one.
  std::mutex indexWriteLock_;
  // Held from reading a file's newest version to recording the new one.
  std::mutex savingLock_;
};

// A version's date as stored: seconds since the reference date, read back to
// whole microseconds (what a saved date holds), so a version read from the
// index equals the one that was saved.
struct HistoryDateCoding {
  static void decode(const DecodingNode& node, std::chrono::system_clock::time_point& out);
  static Value encode(std::chrono::system_clock::time_point date) { return ReferenceDateCoding::encode(date); }
};

// A folder's identity as stored: "<device>:<inode>" in decimal, which no
// JSON number would hold exactly for every inode.
struct FolderIdentityCoding {
  static void decode(const DecodingNode& node, FolderIdentity& out);
  static Value encode(const FolderIdentity& identity);
};

// The stored form of a version: one object with the seven keys every version
// has, and the project root and its identity when there are.
constexpr auto jsonFields(std::type_identity<ConfigHistory::Version>) {
  using Version = ConfigHistory::Version;
  return std::tuple{requiredKey("id", &Version::id),
                    codedKey<PathCoding>("path", &Version::path),
                    codedKey<HistoryDateCoding>("date", &Version::date),
                    requiredKey("hash", &Version::hash),
                    requiredKey("reason", &Version::reason),
                    requiredKey("toolVersions", &Version::toolVersions),
                    requiredKey("lines", &Version::lines),
                    optionalCodedKey<PathCoding>("projectRoot", &Version::projectRoot),
                    optionalCodedKey<FolderIdentityCoding>("projectFolder", &Version::projectIdentity)};
}

// The restored date as the user reads it: abbreviated date and short time,
// local time ("Dec 16, 2026 at 13:05").
std::string historyDateText(std::chrono::system_clock::time_point date);

}  // namespace lanternwick
