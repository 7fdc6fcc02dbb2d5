/*
 * Keeps a list of actions as JSON lines in one file. Writing goes from `append` through
 * `encodedLine`, reading from `read` through `decodedLine`, so the keys and the date form on the
 * two sides must change together. The lock covers appends only; `read` takes none and works on the
 * contents as loaded at that moment.
 */
#include "LanternwickKit/System/ActionLog.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Document/PathCoding.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace lanternwick {

namespace {

// Texts that name files keep their bytes through the path coding.
std::optional<std::string> stringMember(const Value& object, std::string_view key) {
  const Node* member = object.lookup(key);
  if (member == nullptr || member->value.stringValue() == nullptr) return std::nullopt;
  return pathFromStoredText(*member->value.stringValue());
}

std::optional<ActionLog::Entry> decodedLine(std::string_view line) {
  auto node = JSONParser{}.parse(line);
  if (!node || !node->value.isObject()) return std::nullopt;
  const Value& object = node->value;
  auto date = stringMember(object, "date");
  auto action = stringMember(object, "action");
  auto target = stringMember(object, "target");
  auto detail = stringMember(object, "detail");
  auto outcome = stringMember(object, "outcome");
  // All five members must be there, but an empty text counts as there: a line whose detail is ""
  // still decodes, one without the key doesn't.
  if (!date || !action || !target || !detail || !outcome) return std::nullopt;
  auto parsedDate = parseISODate(*date, {.fraction = false, .offset = false});
  if (!parsedDate) return std::nullopt;
  return ActionLog::Entry{*parsedDate, *action, *target, *detail, *outcome};
}

}  // namespace

ActionLog::ActionLog(std::string path) : path_(std::move(path)) {}

std::string ActionLog::appLogPath() { return stateFolder() + "/actions.jsonl"; }

std::string ActionLog::encodedLine(const Entry& entry) {
  return writeJSON(makeObject({{"date", Value::string(isoDateText(entry.date))},
                               {"action", Value::string(entry.action)},
                               {"target", Value::string(storedPathText(entry.target))},
                               {"detail", Value::string(storedPathText(entry.detail))},
                               {"outcome", Value::string(storedPathText(entry.outcome))}}),
                   JSONStyle::compact);
}

void ActionLog::append(const Entry& entry) {
  const std::string line = encodedLine(entry) + "\n";
  std::lock_guard guard(lock_);
  (void)createFolders(parentFolder(path_));
  // With O_NOFOLLOW a symbolic link in the log's place makes the open fail, and the entry is
  // dropped rather than written to the link's target. The mode counts only when this call creates
  // the file.
  auto file = openAt(AT_FDCWD, path_, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
  if (!file) return;
  // A log left readable by others (by hand, or by an older version) becomes private again.
  (void)::fchmod(file->get(), stateFileMode);
  // One write for the whole line: with O_APPEND it lands at the end in one
  // piece, even beside a writer that doesn't share this lock.
  (void)writeSome(file->get(), line);
}

std::vector<ActionLog::Entry> ActionLog::read() const {
  std::vector<Entry> entries;
  auto contents = readFile(path_);
  // Tested over the whole file: one invalid byte anywhere gives no entries at all, not just one
  // skipped line.
  if (!contents || !isValidUTF8(*contents)) return entries;
  std::string_view text = *contents;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty()) {
      if (auto entry = decodedLine(line)) entries.push_back(std::move(*entry));
    }
    // The last line may lack its line feed, and `substr` has then taken all that was left. Without
    // this break, `end + 1` would wrap to 0, nothing would be removed and the loop would never
    // end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return entries;
}

}  // namespace lanternwick
