#include "LanternwickKit/Platform/UserDefaults.hpp"

#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lanternwick {

std::string UserDefaults::standardFilePath() { return configFolder() + "/defaults.json"; }

UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) {
  auto contents = readFile(filePath_, fileSizeLimit);
  if (!contents) {
    keepUnreadableFile_ = contents.error().errorNumber != ENOENT;
    return;
  }
  auto root = JSONParser{}.parse(*contents);
  auto members = root ? root->value.objectMembers() : OptionalView<Value::Members>();
  if (!members) {
    keepUnreadableFile_ = true;
    return;
  }
  // A repeated key keeps its last value, as a JSON reader would.
  for (const Member& member : *members) values_.insert_or_assign(std::string(member.key()), member.value.value);
  // The file is the app's own: one left readable by others (by hand, or by
  // an older version) is made private now, since a value that doesn't change
  // is never written again.
  if (const int descriptor = ::open(filePath_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      descriptor >= 0) {
    struct stat info = {};
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
      (void)::fchmod(descriptor, info.st_mode & 0700);
    }
    ::close(descriptor);
  }
}

std::optional<Value> UserDefaults::value(std::string_view key) const {
  std::lock_guard guard(lock_);
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  auto stored = value(key);
  if (!stored || !stored->isString()) return std::nullopt;
  return std::string(*stored->stringValue());
}

std::optional<double> UserDefaults::number(std::string_view key) const {
  auto stored = value(key);
  return stored ? stored->numberValue() : std::nullopt;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
  auto stored = value(key);
  return stored ? stored->boolValue() : std::nullopt;
}

std::expected<void, FileError> UserDefaults::setValue(std::string_view key, Value value) {
  std::lock_guard guard(lock_);
  // Compared as written: a value read from the file carries positions that
  // an equal one made in memory doesn't.
  if (auto found = values_.find(key); found != values_.end() && writeJSON(found->second) == writeJSON(value)) return {};
  values_.insert_or_assign(std::string(key), std::move(value));
  return writeLocked();
}

std::size_t UserDefaults::fileWrites() const {
  std::lock_guard guard(lock_);
  return fileWrites_;
}

std::expected<void, FileError> UserDefaults::setString(std::string_view key, std::string text) {
  return setValue(key, Value::string(std::move(text)));
}

std::expected<void, FileError> UserDefaults::setNumber(std::string_view key, double number) {
  return setValue(key, Value::number(number));
}

std::expected<void, FileError> UserDefaults::setBoolean(std::string_view key, bool flag) {
  return setValue(key, Value::boolean(flag));
}

std::expected<void, FileError> UserDefaults::removeValue(std::string_view key) {
  std::lock_guard guard(lock_);
  auto found = values_.find(key);
  if (found == values_.end()) return {};
  values_.erase(found);
  return writeLocked();
}

// Written under the lock, so two changes from different threads reach the
// file in the order they were made and the last write holds every key.
std::expected<void, FileError> UserDefaults::writeLocked() {
  if (auto folder = createFolders(parentFolder(filePath_)); !folder) return std::unexpected(folder.error());
  struct stat info = {};
  // A link in the file's place is no file of ours to keep: the write refuses it.
  if (keepUnreadableFile_ && ::lstat(filePath_.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    ::rename(filePath_.c_str(), (filePath_ + ".unreadable").c_str());
    keepUnreadableFile_ = false;
  }
  Value::Object members;
  members.reserve(values_.size());
  for (const auto& [key, stored] : values_) members.push_back(makeMember(key, stored));
  ++fileWrites_;
  // The file is the app's own: it becomes private even if it was made readable.
  return writeStateFileAtomically(filePath_, writeJSON(Value::object(std::move(members)), JSONStyle::pretty));
}

}  // namespace lanternwick
