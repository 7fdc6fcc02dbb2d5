/*
 * Keeps the answers to "where is this command" in a map for as long as the PATH folders look
 * unchanged. refresh() stats each folder into a fresh list of stamps and compares it with the last
 * one to decide whether the map survives; commandPath() fills the map between refreshes. One lock
 * guards the stamps, the map and the flag that allows keeping answers.
 */
#include "LanternwickKit/System/CommandLookups.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace lanternwick {

bool CommandLookups::FolderStamp::operator==(const FolderStamp& other) const {
  return folder == other.folder && present == other.present && device == other.device && inode == other.inode &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

void CommandLookups::refresh() {
  timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  bool settled = true;
  std::vector<FolderStamp> stamps;
  for (std::string& folder : facts_.pathDirectories()) {
    FolderStamp stamp{.folder = std::move(folder)};
    if (auto info = statAt(AT_FDCWD, stamp.folder)) {
      stamp.present = true;
      stamp.device = info->st_dev;
      stamp.inode = info->st_ino;
      stamp.modified = info->st_mtim;
      stamp.changed = info->st_ctim;
      // Compares whole seconds strictly: with 2 settle seconds, a folder modified at second 100 is
      // settled from second 103 on. An absent folder leaves the flag alone.
      settled = settled && info->st_mtim.tv_sec + settleSeconds_ < now.tv_sec;
    }
    stamps.push_back(std::move(stamp));
  }
  std::lock_guard guard(lock_);
  if (looked_ && settled && stamps == stamps_) return;
  stamps_ = std::move(stamps);
  answers_.clear();
  looked_ = settled;
}

std::optional<std::string> CommandLookups::commandPath(std::string_view command) const {
  std::string key(command);
  {
    std::lock_guard guard(lock_);
    if (!looked_) return facts_.commandPath(command);
    // A stored empty optional counts as found, so a missing command isn't searched for again.
    if (auto found = answers_.find(key); found != answers_.end()) return found->second;
  }
  std::optional<std::string> answer = facts_.commandPath(command);
  std::lock_guard guard(lock_);
  answers_.insert_or_assign(std::move(key), answer);
  return answer;
}

}  // namespace lanternwick
