/*
 * Answers questions from the test's maps, and each question is logged before its lookup. The mutex
 * guards the log alone, not the maps, so a test fills those before it lets checks run on several
 * threads.
 */
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"

namespace lanternwick {

FileStatus RecordingFacts::fileStatus(std::string_view path) const {
  record("fileStatus", path);
  const auto found = files.find(path);
  return found == files.end() ? FileStatus::missing() : found->second;
}

bool RecordingFacts::isOnPath(std::string_view command) const {
  record("isOnPath", command);
  return commandsOnPath.contains(command);
}

GitFileStatus RecordingFacts::gitStatus(std::string_view path) const {
  record("gitStatus", path);
  const auto found = git.find(path);
  return found == git.end() ? GitFileStatus::notInRepository() : found->second;
}

// Hands back a copy made under the lock, so questions asked later can't alter it.
std::vector<RecordingFacts::Call> RecordingFacts::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingFacts::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void RecordingFacts::record(std::string_view operation, std::string_view argument) const {
  std::lock_guard lock(mutex_);
  calls_.push_back(Call{std::string(operation), std::string(argument)});
}

}  // namespace lanternwick
