// Feeds arbitrary bytes to the readers of the settings and of the state files
// the app keeps between runs (a user may edit them, a crash may cut them, an
// older or newer build may have written them). The first byte picks the file;
// the rest is its content. Beyond not crashing, it checks that whatever one of
// them reads from a UTF-8 file is saved and read back unchanged, so a file
// that loads once keeps loading the same. (Bytes that are not UTF-8 are read
// as they are and written repaired, so those files are only read.)

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Disk/FreedSpaceHistory.hpp"
#include "LanternwickKit/Disk/RecentlyCleaned.hpp"
#include "LanternwickKit/Disk/SizeCache.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "LanternwickKit/System/ActionLog.hpp"
#include "LanternwickKit/System/AppSettings.hpp"
#include "LanternwickKit/System/SettingsStore.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzFiles.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

// Whether what is read must also survive a save and a second reading.
bool roundTrips = true;

void appSettings(std::string_view text) {
  auto document = JSONParser{.allowComments = false}.parse(text);
  if (!document) return;
  std::optional<AppSettings> settings = AppSettings::fromJSON(document->value);
  check(settings.has_value() == document->value.isObject());
  if (!settings) return;
  std::optional<AppSettings> again = AppSettings::fromJSON(settings->jsonValue());
  if (roundTrips) check(again.has_value() && *again == *settings);
}

void userDefaults(std::string_view text) {
  const ScratchFolder& scratch = scratchFolder();
  const std::string path = scratch.write("defaults.json", text);
  std::optional<AppSettings> loaded;
  {
    UserDefaults defaults(path);
    (void)defaults.value("Lanternwick.settings");
    (void)defaults.string("key");
    (void)defaults.number("key");
    (void)defaults.boolean("key");
    loaded = SettingsStore(defaults).load();
    if (!loaded || !roundTrips) return;
    SettingsStore(defaults).save(*loaded);
  }
  UserDefaults reopened(path);
  check(SettingsStore(reopened).load() == loaded);
}

void recentlyCleaned(std::string_view text) {
  const ScratchFolder& scratch = scratchFolder();
  const std::string path = scratch.write("recently-cleaned.json", text);
  std::vector<RecentlyCleaned::Entry> entries = RecentlyCleaned::load(path);
  (void)RecentlyCleaned(path).entries();
  if (entries.empty() || !roundTrips) return;
  const std::string copy = scratch.path() + "/recently-cleaned-2.json";
  RecentlyCleaned::save(copy, entries);
  check(RecentlyCleaned::load(copy) == entries);
}

void freedSpace(std::string_view text) {
  const ScratchFolder& scratch = scratchFolder();
  const std::string path = scratch.write("freed-space.json", text);
  FreedSpaceHistory history = FreedSpaceHistory::load(path);
  (void)history.total();
  if (!roundTrips) return;
  const std::string copy = scratch.path() + "/freed-space-2.json";
  history.save(copy);
  check(FreedSpaceHistory::load(copy) == history);
}

void actionLog(std::string_view text) {
  const ScratchFolder& scratch = scratchFolder();
  const std::string path = scratch.write("actions.jsonl", text);
  std::vector<ActionLog::Entry> entries = ActionLog(path).read();
  if (!roundTrips) return;
  std::string written;
  for (const auto& entry : entries) written += ActionLog::encodedLine(entry) + "\n";
  const std::string copy = scratch.write("actions-2.jsonl", written);
  check(ActionLog(copy).read() == entries);
}

void sizeCache(std::string_view text) {
  const std::string path = scratchFolder().write("sizes-3.json", text);
  SizeCache cache(path);
  cache.save();
}

void configHistory(std::string_view text) {
  const ScratchFolder& scratch = scratchFolder();
  scratch.write("history/index.json", text);
  ConfigHistory history(scratch.path() + "/history");
  for (const auto& version : history.versions()) (void)history.versionsForPath(version.path);
}

void sessionsCache(std::string_view text) {
  const ScratchFolder& scratch = scratchFolder();
  const std::string path = scratch.write("sessions.json", text);
  SessionStore store(RulePack{}, scratch.path() + "/home", path);
  (void)store.cachedEntries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  roundTrips = isValidUTF8(text);
  scratchFolder().clear();
  switch (data[0] % 8) {
    case 0: appSettings(text); break;
    case 1: userDefaults(text); break;
    case 2: recentlyCleaned(text); break;
    case 3: freedSpace(text); break;
    case 4: actionLog(text); break;
    case 5: sizeCache(text); break;
    case 6: configHistory(text); break;
    default: sessionsCache(text); break;
  }
  return 0;
}
