/*
 * Sorts the items by how they leave the disk, keeps a count and a byte total for each way, and
 * joins one phrase per way in use into a sentence.
 */
#include "LanternwickKit/Disk/CleanupSummary.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"

namespace lanternwick::CleanupSummary {

std::string describe(const std::vector<DiskItem>& items) {
  int64_t trashBytes = 0, worktreeBytes = 0, commandBytes = 0;
  int64_t trashCount = 0, worktreeCount = 0, commandCount = 0;
  for (const DiskItem& item : items) {
    if (std::holds_alternative<Removal::GitWorktree>(item.removal.kind)) {
      ++worktreeCount;
      worktreeBytes += item.bytes;
    } else if (std::holds_alternative<Removal::Command>(item.removal.kind)) {
      ++commandCount;
      commandBytes += item.bytes;
    } else {
      // Plain paths, changed worktrees and environments all land here, the same split as
      // Removal::goesToTrash; a new permanent kind would need its own branch above.
      ++trashCount;
      trashBytes += item.bytes;
    }
  }

  std::vector<std::string> phrases;
  // The count decides, not the bytes, so a selection of zero-byte items still gets its phrase.
  if (trashCount > 0) phrases.push_back("move " + formatBytes(trashBytes) + " to the Trash");
  if (worktreeCount > 0) {
    phrases.push_back("remove " + std::to_string(worktreeCount) + (worktreeCount == 1 ? " worktree" : " worktrees") +
                      " (" + formatBytes(worktreeBytes) + ")");
  }
  if (commandCount > 0) {
    phrases.push_back("clear " + std::to_string(commandCount) + (commandCount == 1 ? " cache" : " caches") + " (" +
                      formatBytes(commandBytes) + ")");
  }

  std::string summary;
  switch (phrases.size()) {
    case 0: return "Nothing selected";
    case 1: summary = phrases[0]; break;
    case 2: summary = phrases[0] + " and " + phrases[1]; break;
    // At most three phrases exist, so this is exactly three; a fourth would be dropped silently.
    default: summary = phrases[0] + ", " + phrases[1] + ", and " + phrases[2]; break;
  }
  summary[0] = static_cast<char>(summary[0] - 'a' + 'A');  // every phrase begins with a lower-case letter
  return summary;
}

}  // namespace lanternwick::CleanupSummary
