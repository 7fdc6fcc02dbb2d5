#include "LanternwickKit/Disk/RecentlyCleaned.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/RandomUUID.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lanternwick {
namespace {

struct StoredList {
  std::vector<RecentlyCleaned::Entry> entries;
};

constexpr auto jsonFields(std::type_identity<StoredList>) {
  return std::tuple{requiredKey("entries", &StoredList::entries)};
}

bool somethingAt(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A folder of the user's that nobody else may write to, and no link.
bool isPrivateFolder(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A trash of the user's own: the home trash, or a volume's "$topdir/.Trash-$uid"
// or "$topdir/.Trash/$uid" laid out as trashing makes it. A folder merely
// named so, anywhere else or someone else's, is anyone's to fill.
bool isUsersTrash(const std::string& trashFolder) {
  if (trashFolder == SystemTrash::homeTrashFolder()) return true;
  const std::string uid = std::to_string(::geteuid());
  const std::string name = lastPathComponent(trashFolder);
  std::string top = parentFolder(trashFolder);
  if (name == uid && lastPathComponent(top) == ".Trash") {
    struct stat shared = {};
    if (::lstat(top.c_str(), &shared) != 0 || !S_ISDIR(shared.st_mode) || (shared.st_mode & S_ISVTX) == 0) return false;
    top = parentFolder(top);
  } else if (name != ".Trash-" + uid) {
    return false;
  }
  if (!isPrivateFolder(trashFolder)) return false;
  // The top of a volume: "/" or a folder whose parent lies on another device.
  struct stat topInfo = {};
  struct stat above = {};
  if (::lstat(top.c_str(), &topInfo) != 0 || !S_ISDIR(topInfo.st_mode)) return false;
  if (top == "/") return true;
  return ::stat(parentFolder(top).c_str(), &above) == 0 && above.st_dev != topInfo.st_dev;
}

// A worktree whose record the cleanup pruned once it lay in the Trash comes
// back with a ".git" file naming a record that is gone, or another worktree's
// by now: git can't work in it, or would work on the wrong one. Its files are
// whole, so it becomes a plain folder: a note of the repository and branch
// takes the place of the ".git" file. The folder is opened without links, as
// the put back opened its parent, and nothing is replaced.
void makePlainWithoutItsRecord(const TrashedPath& path) {
  // Only a linked worktree's ".git" names a record in "<repository>/.git/worktrees".
  const std::optional<std::string> gitDir = GitService::resolveGitDir(path.original);
  if (!gitDir || lastPathComponent(parentFolder(*gitDir)) != "worktrees") return;
  auto folder = openFolderWithoutLinks(SystemTrash::withRealHome(path.original));
  if (!folder) return;
  auto dotGit = statAt(folder->get(), ".git", false);
  if (!dotGit || !S_ISREG(dotGit->st_mode)) return;
  // The record still names this folder: git works in it as before.
  if (auto named = readFile(*gitDir + "/gitdir", 4096)) {
    auto recorded = statAt(AT_FDCWD, std::string(trimmedWhiteSpace(*named)), false);
    if (recorded && recorded->st_dev == dotGit->st_dev && recorded->st_ino == dotGit->st_ino) return;
  }
  const std::string repository = path.worktreeRepository.value_or(parentFolder(parentFolder(parentFolder(*gitDir))));
  std::string note = "This folder was a git worktree of " + repository;
  if (path.worktreeBranch) note += " on the branch " + *path.worktreeBranch;
  note +=
      ". The cleanup that moved it to the Trash dropped git's record of it, so it was put back as a plain folder; "
      "its files are as they were.\n";
  auto written = openAt(folder->get(), std::string(RecentlyCleaned::plainWorktreeNote),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (!written || !writeAll(written->get(), note, RecentlyCleaned::plainWorktreeNote)) return;
  (void)removeAt(folder->get(), ".git");
}

}  // namespace

std::string RecentlyCleaned::standardLocation() { return stateFolder() + "/recently-cleaned.json"; }

RecentlyCleaned::RecentlyCleaned(std::string location) : location_(std::move(location)), entries_(load(location_)) {}

std::vector<RecentlyCleaned::Entry> RecentlyCleaned::entries() const {
  std::lock_guard guard(lock_);
  return entries_;
}

std::vector<RecentlyCleaned::Entry> RecentlyCleaned::load(const std::string& location) {
  auto contents = readFile(location);
  if (!contents) return {};
  auto root = JSONParser{}.parse(*contents);
  if (!root) return {};
  auto list = decodeJSON<StoredList>(*root);
  if (!list) return {};
  return std::move(list->entries);
}

void RecentlyCleaned::save(const std::string& location, const std::vector<Entry>& entries) {
  (void)createFolders(parentFolder(location));
  (void)writeStateFileAtomically(location, writeJSON(encodeJSON(StoredList{entries})));
}

void RecentlyCleaned::record(const std::vector<CleanupResult>& results, bool automatic, Date now) {
  std::vector<Entry> added;
  for (const CleanupResult& result : results) {
    if (!result.freedSpace()) continue;
    const DiskItem& item = result.item;
    added.push_back(Entry{randomUUIDText(), now, item.title, item.subtitle, item.category, item.toolID, item.bytes,
                          automatic, result.moved.empty(), result.moved, std::nullopt});
  }
  const Date oldest = now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(keepDays * 86400));
  std::lock_guard guard(lock_);
  entries_.insert(entries_.begin(), added.begin(), added.end());
  std::erase_if(entries_, [&](const Entry& entry) { return entry.date < oldest; });
  if (entries_.size() > maxEntries) entries_.resize(maxEntries);
  save(location_, entries_);
}

RecentlyCleaned::State RecentlyCleaned::state(const Entry& entry) {
  if (entry.putBackAt) return State::putBack;
  if (entry.permanent) return State::permanent;
  std::size_t present = 0;
  for (const TrashedPath& path : entry.moved) {
    if (path.isStillTrashed()) ++present;
  }
  if (present == entry.moved.size()) return State::inTrash;
  return present == 0 ? State::gone : State::partlyInTrash;
}

RecentlyCleaned::PutBackOutcome RecentlyCleaned::putBack(const std::string& id, Date now) {
  std::optional<Entry> entry;
  {
    std::lock_guard guard(lock_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (found != entries_.end()) entry = *found;
  }
  if (!entry) return {PutBackOutcome::Kind::failed, "It's no longer in the list."};
  if (entry->permanent) {
    return {PutBackOutcome::Kind::failed, "It was removed for good, so there's nothing in the Trash to put back."};
  }

  std::vector<std::string> problems;
  std::size_t putBackCount = 0;
  for (const TrashedPath& path : entry->moved) {
    const std::string name = lastPathComponent(path.original);
    // Only an item of the user's own Trash that the Trash itself says came
    // from `original`, and that is still what the cleanup put there, is
    // moved: the stored file is no authority on what may be moved where.
    std::optional<SystemTrash::Entry> trashEntry = SystemTrash::entryForTrashedPath(path.trashed);
    if (!trashEntry || trashEntry->trashedPath() != path.trashed || !isUsersTrash(trashEntry->trashFolder) ||
        trashEntry->originalPath != path.original || !path.isStillTrashed()) {
      problems.push_back(name + " isn't in the Trash any more.");
      continue;
    }
    const std::string somethingNew = "Something new is at " + name + "'s old place, so it stayed in the Trash.";
    if (somethingAt(path.original)) {
      problems.push_back(somethingNew);
      continue;
    }
    if (auto moved = SystemTrash::moveBack(*trashEntry); !moved) {
      using Kind = SystemTrash::PutBackFailure::Kind;
      switch (moved.error().kind) {
        case Kind::occupied: problems.push_back(somethingNew); break;
        case Kind::notInTrash: problems.push_back(name + " isn't in the Trash any more."); break;
        case Kind::linkAbove:
          problems.push_back("A folder above " + name + "'s old place is a link now, so it stayed in the Trash.");
          break;
        case Kind::otherVolume:
        case Kind::other: problems.push_back(name + ": " + errorText(moved.error().errorNumber) + "."); break;
      }
      continue;
    }
    if (entry->category == DiskCategory::worktrees || path.worktreeRepository) makePlainWithoutItsRecord(path);
    ++putBackCount;
  }

  std::string joined;
  for (const std::string& problem : problems) joined += (joined.empty() ? "" : " ") + problem;
  if (putBackCount == 0) {
    if (problems.empty()) return {PutBackOutcome::Kind::done, {}};
    return {PutBackOutcome::Kind::failed, joined};
  }
  {
    std::lock_guard guard(lock_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (found != entries_.end()) found->putBackAt = now;
    save(location_, entries_);
  }
  if (problems.empty()) return {PutBackOutcome::Kind::done, {}};
  return {PutBackOutcome::Kind::partly, joined};
}

}  // namespace lanternwick
