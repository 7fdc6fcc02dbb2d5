/*
 * Pulls a folder path out of a session file's first bytes: a bounded read, UTF-8 repair, a pattern
 * match, then unescaping of slashes.
 */
#include "LanternwickKit/Config/RecordedWorkingFolder.hpp"

#include "LanternwickKit/Platform/ReadOnlyFile.hpp"
#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {
namespace {

std::optional<std::string> readStartOfRegularFile(const std::string& path, std::size_t limit) {
  std::expected<ReadOnlyFile, FileError> file = ReadOnlyFile::open(path);
  if (!file) return std::nullopt;
  std::string bytes(limit, '\0');
  std::size_t length = 0;
  while (length < limit) {
    std::size_t count = file->readAt(bytes.data() + length, limit - length, static_cast<off_t>(length));
    // A read may return fewer bytes than asked, so only a count of zero ends the loop early.
    if (count == 0) break;
    length += count;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::optional<std::string> recordedWorkingFolder(const std::string& path, const Regex& pattern, std::size_t byteLimit) {
  std::optional<std::string> bytes = readStartOfRegularFile(path, byteLimit);
  if (!bytes) return std::nullopt;
  // The cut at the limit can split a character; the match's offsets index this repaired text, not
  // the raw bytes.
  const std::string text = repairedUTF8(*bytes);
  std::optional<RegexMatch> match = pattern.firstMatch(text);
  if (!match || match->groups.empty() || !match->groups[0]) return std::nullopt;
  const auto [begin, end] = *match->groups[0];
  std::string folder;
  for (std::size_t index = begin; index < end; ++index) {
    // Drops only a backslash before a slash: "\/srv\/app" gives "/srv/app", while "\n" keeps both
    // characters.
    if (text[index] == '\\' && index + 1 < end && text[index + 1] == '/') continue;
    folder += text[index];
  }
  return folder;
}

}  // namespace lanternwick
