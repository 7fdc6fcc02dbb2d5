/*
 * Keeps dated copies of configuration files in one folder, as a JSON index of versions and one
 * text file per version, and writes a chosen copy back on request. Saving runs in a fixed order:
 * the copy goes to disk, its record joins the index in memory, then the index is written. Versions
 * with the same text share one stored file through hard links, so sizes are counted by device and
 * inode. `savingLock_` keeps `saveText` and `snapshot` apart, `indexWriteLock_` orders the index
 * writes, and `lock_` guards the index in memory; they are taken in that order.
 */
#include "LanternwickKit/Config/ConfigHistory.hpp"

#include "LanternwickKit/Config/LineDiff.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace lanternwick {

namespace {

// The name isn't in UUID form, so no version id that passes `isUUIDText` can stand for the index.
constexpr std::string_view indexName = "index.json";

// `getrandom` may be interrupted by a signal or return fewer bytes than asked, hence the loop. On
// any other error `std::random_device` fills the bytes still missing.
std::string newUUID() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::random_device device;
      for (; filled < bytes.size(); ++filled) bytes[filled] = static_cast<unsigned char>(device());
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  // The masks keep the random low bits and set only the fixed high ones: 0xAB in byte 6 becomes
  // 0x4B, and 0xFF in byte 8 becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // variant 1
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    // Two digits a byte with hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12
    // digits, 36 characters in all, which is the form `isUUIDText` accepts.
    if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
    text += digits[bytes[index] >> 4];
    text += digits[bytes[index] & 0x0f];
  }
  return text;
}

// The index may name any id; only one of our own form is ever opened as a
// file name, so an edited index cannot point a read outside the folder.
bool isUUIDText(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t index = 0; index < id.size(); ++index) {
    const char c = id[index];
    const bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
    // The cast is needed because `isxdigit` is undefined for negative values, which a plain `char`
    // above 127 can be. What passes holds no "/" and no ".", so it is a single plain file name.
    if (hyphen ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The result points into `index`, or is null when the path has no version. A caller that passes
// `index_` must hold `lock_` for as long as it uses the pointer.
const ConfigHistory::Version* newestOf(const std::vector<ConfigHistory::Version>& index, const std::string& path) {
  const ConfigHistory::Version* newest = nullptr;
  for (const auto& version : index) {
    if (version.path != path) continue;
    if (newest == nullptr || version.date > newest->date) newest = &version;
  }
  return newest;
}

// Dates are stored as seconds in a double, which holds whole microseconds
// exactly enough to read back the same; a version read from the index then
// equals the one that was saved.
std::chrono::system_clock::time_point savingTime() {
  return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

// Rounds where `savingTime` floors: the stored double may come back a hair below its microsecond,
// and flooring it then would lose a whole one. On failure `out` is left as it was.
void HistoryDateCoding::decode(const DecodingNode& node, std::chrono::system_clock::time_point& out) {
  std::chrono::system_clock::time_point date;
  ReferenceDateCoding::decode(node, date);
  if (!node.failed()) out = std::chrono::round<std::chrono::microseconds>(date);
}

// Reads the "device:inode" text that `encode` writes, such as "2049:131". `out` is set only once
// both numbers have been read, so a failure never leaves half an identity.
void FolderIdentityCoding::decode(const DecodingNode& node, FolderIdentity& out) {
  const OptionalView<std::string_view> text = node.value().stringValue();
  if (!text) {
    node.fail("expected a string");
    return;
  }
  const std::string_view value = *text;
  const std::size_t colon = value.find(':');
  FolderIdentity identity;
  auto number = [](std::string_view digits, uint64_t& into) {
    // The largest 64-bit number has 20 digits; a 20-digit number above it is caught as an overflow
    // by `from_chars`. Parsing must also stop at the very end, so "12x" fails.
    if (digits.empty() || digits.size() > 20) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), into);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  if (colon == std::string_view::npos || !number(value.substr(0, colon), identity.device) ||
      !number(value.substr(colon + 1), identity.inode)) {
    node.fail("expected a folder identity");
    return;
  }
  out = identity;
}

Value FolderIdentityCoding::encode(const FolderIdentity& identity) {
  return Value::string(std::to_string(identity.device) + ":" + std::to_string(identity.inode));
}

// Month names come from a table, so the text doesn't change with the locale, while the time is the
// machine's local one. `tm_mon` counts from 0 and `tm_year` from 1900. The text is empty when the
// conversion fails.
std::string historyDateText(std::chrono::system_clock::time_point date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  struct tm local = {};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s %d, %d at %02d:%02d", months[local.tm_mon % 12], local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  return buffer;
}

// An index that is missing or can't be parsed or decoded gives an empty history, not an error.
// Entries are taken over only after the whole list has decoded.
ConfigHistory::ConfigHistory(std::string directory) : directory_(std::move(directory)) {
  auto contents = readFile(directory_ + "/" + std::string(indexName));
  if (!contents) return;
  auto root = JSONParser{}.parse(*contents);
  if (!root) return;
  auto decoded = decodeJSON<std::vector<Version>>(*root);
  if (decoded) index_ = std::move(*decoded);
}

// A failed read and text that isn't valid UTF-8 look the same to the caller: either way there is
// no text to save or to compare.
std::optional<std::string> ConfigHistory::readText(const std::string& path) {
  auto contents = readFile(path, static_cast<std::size_t>(maximumFileSize));
  if (!contents || !isValidUTF8(*contents)) return std::nullopt;
  return std::move(*contents);
}

// 64-bit FNV-1a with the length appended, so empty text gives "cbf29ce484222325:0". The hashes are
// stored in the index, so any change to the steps or the format would make every unchanged file
// look changed. Bytes must be unsigned, as a negative `char` would flip the high bits too.
std::string ConfigHistory::contentHash(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%llx:%zu", static_cast<unsigned long long>(hash), text.size());
  return buffer;
}

int64_t ConfigHistory::lineCount(std::string_view text) {
  return static_cast<int64_t>(LineDiff::splitLines(text).size());
}

// Makes the copy and its record but doesn't touch the index; the caller appends the record and
// writes the index. The copy comes first, so a failed write yields no version without its text.
std::optional<ConfigHistory::Version> ConfigHistory::makeVersion(const std::string& path, std::string_view text,
                                                                 std::string reason,
                                                                 const TextMap<std::string>& toolVersions,
                                                                 std::optional<std::string> projectRoot,
                                                                 std::optional<FolderIdentity> projectIdentity) {
  Version version{newUUID(),         path,         savingTime(),    contentHash(text),
                  std::move(reason), toolVersions, lineCount(text), std::move(projectRoot),
                  projectIdentity};
  if (!writeSavedCopy(version, text)) return std::nullopt;
  return version;
}

// Each version gets a file name of its own even when the text is shared, so one can be deleted
// alone: unlinking a name leaves the data to the others.
bool ConfigHistory::writeSavedCopy(const Version& version, std::string_view text) {
  const std::string path = directory_ + "/" + version.id + ".txt";
  // A text kept already is linked, not written again; the kept copy is read
  // back to be sure, as the hash is no proof.
  std::vector<std::string> sameHash;
  {
    // The ids are collected under the lock and the files read after it is released, so slow reads
    // block nobody. A copy deleted in between merely fails to read or link, and the next is tried.
    std::lock_guard guard(lock_);
    for (const Version& kept : index_) {
      if (kept.hash == version.hash && isUUIDText(kept.id)) sameHash.push_back(kept.id);
    }
  }
  for (const std::string& id : sameHash) {
    const std::string kept = directory_ + "/" + id + ".txt";
    auto keptText = readFile(kept, static_cast<std::size_t>(maximumFileSize));
    if (!keptText || *keptText != text) continue;
    // A failed link, as on a file system without hard links, is no error: after the last candidate
    // the text is written out in full.
    if (::linkat(AT_FDCWD, kept.c_str(), AT_FDCWD, path.c_str(), 0) == 0) return true;
  }
  if (!createFolders(directory_)) return false;
  // The folder may predate this version of the app, or have been made by
  // hand: it holds API keys, so only the user may enter it.
  struct stat info = {};
  if (::stat(directory_.c_str(), &info) == 0 && info.st_uid == ::geteuid() &&
      (info.st_mode & 07777) != stateFolderMode) {
    (void)::chmod(directory_.c_str(), stateFolderMode);
  }
  return writeStateFileAtomically(path, text).has_value();
}

// Changes memory only; without a `writeIndex` after it the version is gone at the next start.
void ConfigHistory::append(const Version& version) {
  std::lock_guard guard(lock_);
  index_.push_back(version);
}

void ConfigHistory::writeIndex() {
  // The index must be copied inside this lock. Were it copied before, a slow writer could put its
  // older copy over a newer index. `lock_` is held just for the copying, so readers don't wait for
  // the disk.
  std::lock_guard writing(indexWriteLock_);
  std::vector<Version> copy;
  {
    std::lock_guard guard(lock_);
    copy = index_;
  }
  const std::string text = writeJSON(encodeJSON(copy), JSONStyle::compact);
  (void)writeStateFileAtomically(directory_ + "/" + std::string(indexName), text);
}

std::optional<ConfigHistory::Version> ConfigHistory::save(const std::string& path, const std::string& reason,
                                                          const TextMap<std::string>& toolVersions,
                                                          const std::optional<std::string>& projectRoot,
                                                          const ProjectWalk& walk) {
  // A root given by the caller wins over one worked out from the path. With neither, the file
  // counts as the user's own and is read without the project checks.
  const std::optional<std::string> project = projectRoot ? projectRoot : projectFolderHolding(path);
  if (!project) {
    std::optional<std::string> text = readText(path);
    if (!text) return std::nullopt;
    return saveText(path, *text, reason, toolVersions, std::nullopt, std::nullopt);
  }
  auto read = readProjectFile(path, *project, walk, static_cast<std::size_t>(maximumFileSize));
  if (!read || !isValidUTF8(read->text)) return std::nullopt;
  // Only a project the file was found in is known to be the project: one
  // told from the path may sit below a folder the project made a link.
  std::optional<FolderIdentity> identity;
  if (projectRoot) identity = read->projectIdentity;
  return saveText(path, read->text, reason, toolVersions, project, identity);
}

std::optional<ConfigHistory::Version> ConfigHistory::saveText(const std::string& path, std::string_view text,
                                                              const std::string& reason,
                                                              const TextMap<std::string>& toolVersions,
                                                              std::optional<std::string> projectRoot,
                                                              std::optional<FolderIdentity> projectIdentity) {
  // Held from the copy to the written index, so no `snapshot` can trim the history halfway
  // through.
  std::lock_guard saving(savingLock_);
  std::optional<Version> version =
      makeVersion(path, text, reason, toolVersions, std::move(projectRoot), projectIdentity);
  if (!version) return std::nullopt;
  append(*version);
  writeIndex();
  return version;
}

// Saves each file whose text differs from its newest version, as far as the limits allow, then
// trims the history and writes the index once for the whole scan. A file the reader gives no text
// for is passed over.
std::vector<ConfigHistory::Version> ConfigHistory::snapshot(const std::vector<HistoryFile>& files,
                                                            const TextMap<std::string>& toolVersions,
                                                            const TextMap<std::string>& updatedTools,
                                                            const TextReader& reader, int64_t sizeLimit,
                                                            HistoryProjectLimits projectLimits) {
  std::lock_guard saving(savingLock_);
  // No project may take more than the whole history may, so the smaller limit counts.
  const int64_t projectSizeLimit = std::min(projectLimits.size, sizeLimit);
  // Each project's copies as the scan goes: what it held before, and what
  // the scan added.
  std::map<std::string, std::pair<int64_t, int64_t>> stored;
  std::map<std::string, std::pair<int64_t, int64_t>> added;
  std::optional<int64_t> storedTotal;
  int64_t addedTotal = 0;
  std::vector<Version> saved;
  // The identity of each project folder a file was found in, taken once.
  std::map<std::string, std::optional<FolderIdentity>> identities;
  // `O_NOFOLLOW` with `O_DIRECTORY` refuses a root that is itself a link, so its files are saved
  // without an identity. A failed attempt is remembered like a successful one.
  auto identityOf = [&](const std::string& root) {
    auto known = identities.find(root);
    if (known != identities.end()) return known->second;
    std::optional<FolderIdentity> identity;
    if (auto folder = openAt(AT_FDCWD, root, O_PATH | O_DIRECTORY | O_NOFOLLOW)) {
      if (auto info = statAt(folder->get(), "")) {
        identity = FolderIdentity{static_cast<uint64_t>(info->st_dev), static_cast<uint64_t>(info->st_ino)};
      }
    }
    identities.emplace(root, identity);
    return identity;
  };
  for (const HistoryFile& file : files) {
    const std::string& path = file.path;
    std::optional<std::string> text = reader(path);
    if (!text) continue;
    const auto size = static_cast<int64_t>(text->size());
    const std::optional<std::string> project = file.projectRoot ? file.projectRoot : projectFolderHolding(path);
    // Only files in a project have this cap; a user's own file is saved at whatever size the
    // reader returns.
    if (size > maximumProjectSnapshotSize && project) continue;
    const std::string hash = contentHash(*text);
    bool hasVersion = false;
    {
      std::lock_guard guard(lock_);
      const Version* newest = newestOf(index_, path);
      // Compared with the newest version only: a text that goes from A to B and back to A is saved
      // a third time, though that copy can link to the first.
      if (newest != nullptr && newest->hash == hash) continue;
      hasVersion = newest != nullptr;
    }
    if (project) {
      // A change of a file the history keeps is saved, older copies making
      // room; a file new to it only while the project has room, so a
      // project with more files than fit doesn't save and drop the same
      // ones scan after scan.
      auto& [addedSize, addedCopies] = added[*project];
      // What one scan adds must fit the project's limits by itself, changed files included. With a
      // limit of 100 bytes and 70 added, a file of 40 is skipped, while a later one of 25 still
      // fits.
      if (addedSize + size > projectSizeLimit || addedCopies + 1 > projectLimits.copies) continue;
      if (!hasVersion) {
        auto known = stored.find(*project);
        if (known == stored.end()) known = stored.emplace(*project, projectUsage(*project)).first;
        const auto& [heldSize, heldCopies] = known->second;
        if (heldSize + addedSize + size > projectSizeLimit || heldCopies + addedCopies + 1 > projectLimits.copies) {
          continue;
        }
        if (!storedTotal) storedTotal = storedSize();
        if (*storedTotal + addedTotal + size > sizeLimit) continue;
      }
      addedSize += size;
      addedCopies += 1;
      addedTotal += size;
    }
    // These words are more than a label: `isAutomatic` recognises them, and `trim` drops only what
    // it recognises. A new wording must be added there too.
    std::string reason = "First saved";
    if (hasVersion) {
      // Only the first tool in the map's order is named, even when several were updated.
      reason = updatedTools.empty()
                   ? std::string("Changed")
                   : "After " + updatedTools.begin()->first + " updated to " + updatedTools.begin()->second;
    }
    std::optional<FolderIdentity> identity;
    if (file.projectRoot) identity = identityOf(*file.projectRoot);
    std::optional<Version> version = makeVersion(path, *text, std::move(reason), toolVersions, project, identity);
    if (!version) continue;
    append(*version);
    saved.push_back(std::move(*version));
  }
  // The index is written before any copy is deleted. If the process stops in between, a copy
  // remains that no version names, not a version whose text is gone. Without a saved or dropped
  // version the index isn't written.
  const std::vector<std::string> dropped = trim(sizeLimit, projectLimits);
  if (!saved.empty() || !dropped.empty()) writeIndex();
  for (const std::string& id : dropped) {
    // An id read from an edited index can be any text, so it must pass the same test before a path
    // to delete is built from it.
    if (isUUIDText(id)) (void)::unlink((directory_ + "/" + id + ".txt").c_str());
  }
  return saved;
}

// Versions carry no field for this, so the reason's wording decides. "Changed" and "After x
// updated to 2" are automatic; "Before fixing: ..." isn't and is therefore never trimmed.
bool ConfigHistory::isAutomatic(const Version& version) {
  const std::string_view reason = version.reason;
  return reason == "First saved" || reason == "Changed" ||
         (reason.starts_with("After ") && reason.find(" updated to ") != std::string_view::npos);
}

namespace {

// Versions that link to the same stored text give the same device and inode.
struct StoredCopy {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
};

std::optional<StoredCopy> storedCopy(const std::string& directory, const std::string& id) {
  if (!isUUIDText(id)) return std::nullopt;
  struct stat info = {};
  // `lstat` doesn't follow links, so a link or folder lying under a copy's name isn't counted, and
  // neither is a missing copy.
  if (::lstat((directory + "/" + id + ".txt").c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return StoredCopy{info.st_dev, info.st_ino, static_cast<int64_t>(info.st_size)};
}

}  // namespace

// Three versions that share one text of 10 bytes add 10 to the total, not 30.
int64_t ConfigHistory::storedSize() const {
  std::vector<std::string> ids;
  {
    std::lock_guard guard(lock_);
    for (const Version& version : index_) ids.push_back(version.id);
  }
  std::set<std::pair<dev_t, ino_t>> counted;
  int64_t total = 0;
  for (const std::string& id : ids) {
    auto copy = storedCopy(directory_, id);
    if (copy && counted.emplace(copy->device, copy->inode).second) total += copy->size;
  }
  return total;
}

namespace {

// The bytes some versions' copies take, each stored text counted once however
// many versions share it: its bytes are freed with the last of them.
class CopyUsage {
 public:
  // Adding a 40-byte file twice gives 40 bytes and 2 copies. Removing it once leaves 40 bytes and
  // 1 copy; only the second removal frees the bytes.
  void add(std::pair<dev_t, ino_t> copy, int64_t size) {
    if (users_[copy]++ == 0) bytes_ += size;
    ++copies_;
  }
  // Each call needs an earlier `add` of the same file and size; otherwise the user count drops
  // below zero and the sums go wrong.
  void remove(std::pair<dev_t, ino_t> copy, int64_t size) {
    if (--users_[copy] == 0) bytes_ -= size;
    --copies_;
  }
  int64_t bytes() const { return bytes_; }
  int64_t copies() const { return copies_; }

 private:
  std::map<std::pair<dev_t, ino_t>, int> users_;
  int64_t bytes_ = 0;
  int64_t copies_ = 0;
};

// Must choose the project the way `snapshot` does, or copies would count against a different
// project from the one they were saved for.
std::optional<std::string> projectOf(const ConfigHistory::Version& version) {
  return version.projectRoot ? version.projectRoot : projectFolderHolding(version.path);
}

}  // namespace

std::pair<int64_t, int64_t> ConfigHistory::projectUsage(const std::string& project) const {
  std::vector<Version> index;
  {
    std::lock_guard guard(lock_);
    index = index_;
  }
  CopyUsage usage;
  for (const Version& version : index) {
    // Copies saved before a fix or a restore aren't automatic and take no room from the project,
    // in line with how `trim` counts.
    if (!isAutomatic(version) || projectOf(version) != project) continue;
    if (auto copy = storedCopy(directory_, version.id)) usage.add({copy->device, copy->inode}, copy->size);
  }
  return {usage.bytes(), usage.copies()};
}

// Works in three passes: each project down to its own limits, then all project copies until the
// whole history fits, then the copies of the user's own files. It removes the records from memory
// only; the caller must write the index and delete the files of the returned ids.
std::vector<std::string> ConfigHistory::trim(int64_t sizeLimit, const HistoryProjectLimits& projectLimits) {
  std::vector<Version> index;
  {
    std::lock_guard guard(lock_);
    index = index_;
  }
  // Within every limit however the copies are shared out: nothing to tell
  // apart, and no project to look up.
  {
    CopyUsage all;
    int64_t automatic = 0;
    for (const Version& version : index) {
      if (auto copy = storedCopy(directory_, version.id)) all.add({copy->device, copy->inode}, copy->size);
      automatic += isAutomatic(version) ? 1 : 0;
    }
    if (all.bytes() <= std::min(projectLimits.size, sizeLimit) && automatic <= projectLimits.copies) return {};
  }
  struct Entry {
    const Version* version;
    std::optional<std::string> project;
    std::optional<StoredCopy> copy;
    bool newest = false;
  };
  std::map<std::string, const Version*> newest;
  for (const Version& version : index) {
    auto& kept = newest[version.path];
    if (kept == nullptr || version.date >= kept->date) kept = &version;
  }
  CopyUsage total;
  CopyUsage own;
  std::map<std::string, CopyUsage> projects;  // their automatic copies
  std::vector<Entry> entries;
  for (const Version& version : index) {
    Entry entry{&version, projectOf(version), storedCopy(directory_, version.id), newest[version.path] == &version};
    if (entry.copy) {
      const std::pair key{entry.copy->device, entry.copy->inode};
      // `total` counts every copy and `own` every copy outside a project, including those that
      // can't be dropped, so either may stay above its limit after all the passes.
      total.add(key, entry.copy->size);
      if (!entry.project) own.add(key, entry.copy->size);
      if (entry.project && isAutomatic(version)) projects[*entry.project].add(key, entry.copy->size);
    }
    entries.push_back(std::move(entry));
  }

  // The automatic copies, each file's newest last and the oldest first.
  std::vector<const Entry*> candidates;
  // The pointers lead into `entries`, so this loop must wait until that vector has stopped
  // growing; a later `push_back` could move its elements.
  for (const Entry& entry : entries) {
    if (isAutomatic(*entry.version)) candidates.push_back(&entry);
  }
  // `false` sorts before `true`, so a file's superseded copies go first. If B's single copy is
  // older than both of A's, the order is A's older copy, B's copy, then A's newer one.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Entry* a, const Entry* b) {
    return std::tie(a->newest, a->version->date) < std::tie(b->newest, b->version->date);
  });

  std::set<std::string> dropped;
  // Marks the id and lowers the running sums, while the index stays as it is until all passes are
  // done. Candidates are all automatic, so each removal from `projects` matches an `add` above. A
  // version without a copy frees nothing.
  auto drop = [&](const Entry& entry) {
    dropped.insert(entry.version->id);
    if (!entry.copy) return;
    const std::pair key{entry.copy->device, entry.copy->inode};
    total.remove(key, entry.copy->size);
    if (!entry.project) own.remove(key, entry.copy->size);
    if (entry.project) projects[*entry.project].remove(key, entry.copy->size);
  };
  const int64_t projectSizeLimit = std::min(projectLimits.size, sizeLimit);
  for (const Entry* entry : candidates) {
    if (!entry->project) continue;
    // A reference to the live sums, so each drop counts for the next entry: with 4 copies and a
    // limit of 2, the first two in order go and the others stay.
    const CopyUsage& project = projects[*entry->project];
    if (project.bytes() > projectSizeLimit || project.copies() > projectLimits.copies) drop(*entry);
  }
  for (const Entry* entry : candidates) {
    if (total.bytes() <= sizeLimit) break;
    // An entry dropped in the first pass must be skipped, or its bytes would be taken off twice.
    // Dropping a shared copy frees nothing until its last user goes, so one step may not lower the
    // total.
    if (entry->project && !dropped.contains(entry->version->id)) drop(*entry);
  }
  for (const Entry* entry : candidates) {
    if (own.bytes() <= sizeLimit) break;
    // The newest automatic copy of a user's own file stays whatever its size. The earlier passes
    // drop only project copies, so no test for already dropped entries is needed.
    if (!entry->project && !entry->newest) drop(*entry);
  }
  if (dropped.empty()) return {};
  {
    std::lock_guard guard(lock_);
    // Erases by id from the live index instead of putting the working copy back, so versions
    // appended since that copy was taken stay.
    std::erase_if(index_, [&](const Version& version) { return dropped.contains(version.id); });
  }
  return std::vector<std::string>(dropped.begin(), dropped.end());
}

// Every refusal comes before the write, and what the file holds now is in the history before it is
// overwritten, so a restore can itself be undone.
std::expected<void, HistoryError> ConfigHistory::restore(const Version& version) {
  std::optional<std::string> text = savedText(version);
  if (!text) return std::unexpected(HistoryError{std::string(missingVersionSentence)});
  if (isReadOnlyForOwner(version.path)) return std::unexpected(HistoryError{readOnlySentence(version.path)});
  // A project's file may be a link the project committed: the restore stays
  // inside the project, and is refused before anything is saved or written.
  const std::optional<std::string> project =
      version.projectRoot ? version.projectRoot : projectFolderHolding(version.path);
  if (!project) return restoreUsersFile(version, *text);
  if (auto inside = projectWriteDestination(version.path, *project);
      !inside && inside.error().errorNumber == leavesProjectErrorNumber) {
    return std::unexpected(HistoryError{inside.error().message});
  }
  if (auto plain = refuseLinkedProjectFolders(version.path, *project); !plain) {
    return std::unexpected(HistoryError{plain.error().message});
  }

  // The project folder is the one saved, or one no link leads to, both for
  // the copy of what the file holds now and for the write.
  const ProjectWalk walk{version.projectIdentity, true, {}};
  // Stays in use when the file is gone and there is no read to take an identity from.
  std::optional<FolderIdentity> identity = version.projectIdentity;
  auto current = readProjectFile(version.path, *project, walk, static_cast<std::size_t>(maximumFileSize));
  if (current) {
    // The file holds that text already: writing it back would change nothing
    // and only add two versions of the same content.
    if (current->text == *text) return {};
    identity = current->projectIdentity;
    // A present text that can't be kept, because it isn't valid UTF-8 or saving it failed, stops
    // the restore; overwriting it would lose it for good.
    if (!isValidUTF8(current->text) ||
        !saveText(version.path, current->text, "Before restoring an earlier version", {}, project, identity)) {
      return std::unexpected(HistoryError{std::string(noCopySentence)});
    }
  } else if (current.error().errorNumber == leavesProjectErrorNumber) {
    return std::unexpected(HistoryError{current.error().message});
  } else if (current.error().errorNumber != ENOENT) {
    return std::unexpected(HistoryError{std::string(noCopySentence)});
  }

  // Reached once the present text is saved, or when the file doesn't exist, so a deleted file can
  // be brought back. Every other read error has already stopped the restore.
  if (auto written = writeProjectFileAtomically(version.path, *text, *project, walk); !written) {
    return std::unexpected(HistoryError{written.error().message});
  }
  recordRestore(version, *text, project, identity);
  return {};
}

std::expected<void, HistoryError> ConfigHistory::restoreUsersFile(const Version& version, const std::string& text) {
  // The file holds that text already: writing it back would change nothing
  // and only add two versions of the same content.
  if (readText(version.path) == text) return {};

  struct stat info = {};
  // A missing file or a dangling link has nothing to save and goes straight to the write. For
  // anything else a failed save ends the restore with the file untouched.
  if (::lstat(version.path.c_str(), &info) == 0 && ::stat(version.path.c_str(), &info) == 0) {
    if (!save(version.path, "Before restoring an earlier version", {})) {
      return std::unexpected(HistoryError{std::string(noCopySentence)});
    }
  }
  if (auto written = writeUserFileAtomically(version.path, text); !written) {
    return std::unexpected(HistoryError{written.error().message});
  }
  recordRestore(version, text, std::nullopt, std::nullopt);
  return {};
}

// Runs after the file is written, so a failure here doesn't undo or fail the restore; the history
// just lacks a version for it. The tool versions are those of the restored version, not of the
// present.
void ConfigHistory::recordRestore(const Version& version, std::string_view text,
                                  const std::optional<std::string>& projectRoot,
                                  std::optional<FolderIdentity> projectIdentity) {
  if (auto restored = makeVersion(version.path, text, "Restored the version from " + historyDateText(version.date),
                                  version.toolVersions, projectRoot, projectIdentity)) {
    append(*restored);
  }
  writeIndex();
}

std::vector<ConfigHistory::Version> ConfigHistory::versions() const {
  std::lock_guard guard(lock_);
  std::vector<Version> sorted = index_;
  // Newest first, which `previousVersion` relies on; versions of equal date keep their order in
  // the index.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Version& a, const Version& b) { return a.date > b.date; });
  return sorted;
}

std::vector<ConfigHistory::Version> ConfigHistory::versionsForPath(const std::string& path) const {
  std::vector<Version> all = versions();
  std::erase_if(all, [&](const Version& version) { return version.path != path; });
  return all;
}

std::optional<ConfigHistory::Version> ConfigHistory::previousVersion(const Version& version) const {
  // The list runs from newest to oldest, so the first strictly older entry is the nearest one.
  // Only the path and date of `version` matter: it may itself have been trimmed already.
  for (Version& candidate : versionsForPath(version.path)) {
    if (candidate.date < version.date) return std::move(candidate);
  }
  return std::nullopt;
}

// Gives nothing when the copy is gone or no longer valid UTF-8; `restore` then reports the version
// as missing and leaves the file alone.
std::optional<std::string> ConfigHistory::savedText(const Version& version) const {
  if (!isUUIDText(version.id)) return std::nullopt;
  auto contents = readFile(directory_ + "/" + version.id + ".txt");
  if (!contents || !isValidUTF8(*contents)) return std::nullopt;
  return std::move(*contents);
}

}  // namespace lanternwick
