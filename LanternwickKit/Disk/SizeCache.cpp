#include "LanternwickKit/Disk/SizeCache.hpp"

#include "LanternwickKit/Disk/DirectorySize.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Document/PathCoding.hpp"
#include "RuleEngine/Text/PathText.hpp"

namespace lanternwick {
namespace {

// The stored map, keyed by the exact bytes of each path (two spellings of a
// name that look alike are different paths on Linux); empty when any part of
// the file is not as written by `save`.
std::map<std::string, SizeCache::Entry> readEntries(const std::string& location) {
  auto contents = readFile(location);
  if (!contents) return {};
  auto root = JSONParser{}.parse(*contents);
  if (!root || !root->value.isObject()) return {};
  std::map<std::string, SizeCache::Entry> entries;
  for (const Member& member : *root->value.objectMembers()) {
    auto entry = decodeJSON<SizeCache::Entry>(member.value);
    if (!entry) return {};
    std::optional<std::string> path = pathFromStoredText(member.key());
    if (!path) return {};
    entries.insert_or_assign(std::move(*path), std::move(*entry));
  }
  return entries;
}

}  // namespace

std::string SizeCache::standardLocation() { return cacheFolder() + "/sizes-3.json"; }

SizeCache::SizeCache() : SizeCache(standardLocation()) {}

SizeCache::SizeCache(std::optional<std::string> location) : location_(std::move(location)) {
  if (location_) entries_ = readEntries(*location_);
}

int64_t SizeCache::size(const std::string& path, const Reuse& reuse, unsigned walkers) {
  std::string signature = DirectorySize::signature(path);
  if (reuse.longestKept > std::chrono::seconds::zero()) {
    std::lock_guard guard(lock_);
    auto found = entries_.find(path);
    if (found != entries_.end() && found->second.signature == signature && found->second.measured <= reuse.now &&
        reuse.now - found->second.measured < reuse.longestKept) {
      return found->second.bytes;
    }
  }
  int64_t bytes = DirectorySize::size(path, walkers);
  std::lock_guard guard(lock_);
  // Whole seconds, as the file keeps them exactly: a time read back never
  // lies after the measurement.
  entries_.insert_or_assign(path,
                            Entry{std::move(signature), bytes, std::chrono::floor<std::chrono::seconds>(reuse.now)});
  dirty_ = true;
  return bytes;
}

void SizeCache::invalidate(const std::string& path) {
  std::lock_guard guard(lock_);
  entries_.erase(path);
  dirty_ = true;
}

void SizeCache::save() {
  if (!location_) return;
  Value::Object members;
  {
    std::lock_guard guard(lock_);
    if (!dirty_) return;
    dirty_ = false;
    members.reserve(entries_.size());
    for (const auto& [path, entry] : entries_) members.push_back(makeMember(storedPathText(path), encodeJSON(entry)));
  }
  (void)createFolders(parentFolder(*location_));
  (void)writeStateFileAtomically(*location_, writeJSON(Value::object(std::move(members))));
}

}  // namespace lanternwick
