// The disk's fixture keys: the report the scan finds, what is ticked, the
// freed-space history, and a cleanup as it stands (running or ended), each
// set on the model as its own action or scan would leave it.

#include "Lanternwick/Demo/DemoFields.hpp"
#include "LanternwickKit/Disk/DiskRecordCoding.hpp"
#include "LanternwickKit/Disk/FreedSpaceHistory.hpp"
#include "LanternwickKit/Disk/RecentlyCleaned.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <set>

namespace lanternwick {

// One outcome of a running cleanup, by its item's place in the run. In the
// program's namespace so the JSON coding finds its field list.
struct IndexedOutcome {
  std::int64_t index = 0;
  CleanupResult::Outcome outcome;
};

constexpr auto jsonFields(std::type_identity<IndexedOutcome>) {
  return std::tuple{requiredKey("index", &IndexedOutcome::index), requiredKey("outcome", &IndexedOutcome::outcome)};
}

namespace {

template <typename T, typename Apply>
void setLater(const DecodingNode& value, DemoSetup& setup, Apply apply) {
  T decoded{};
  decodeInto(value, decoded);
  setup.steps.push_back([decoded = std::move(decoded), apply](ModelHarness& harness) { apply(harness, decoded); });
}

// "~/…" in a fixture is the demo's own home, so files laid in its Trash
// are what the states are read from.
std::string inHome(const std::string& path, const std::string& home) {
  return path.starts_with("~/") ? home + path.substr(1) : path;
}

// Runs `prepare` on the home before the model starts, after what was there.
void prepareHome(DemoSetup& setup, std::function<void(const std::string&)> prepare) {
  auto before = std::move(setup.options.prepareHome);
  setup.options.prepareHome = [before = std::move(before), prepare = std::move(prepare)](const std::string& home) {
    if (before) before(home);
    prepare(home);
  };
}

}  // namespace

// The log the model opens from its state folder (beside the home).
void readRecentlyCleaned(const DecodingNode& value, DemoSetup& setup) {
  std::vector<RecentlyCleaned::Entry> entries;
  decodeInto(value, entries);
  prepareHome(setup, [entries](const std::string& home) mutable {
    for (RecentlyCleaned::Entry& entry : entries)
      for (TrashedPath& moved : entry.moved) {
        moved.original = inHome(moved.original, home);
        moved.trashed = inHome(moved.trashed, home);
      }
    QDir().mkpath(QString::fromStdString(home + "/../state"));
    RecentlyCleaned::save(home + "/../state/recently-cleaned.json", entries);
  });
}

// Files laid in the home before the model starts: what the Trash still holds.
void readTrashFiles(const DecodingNode& value, DemoSetup& setup) {
  std::vector<std::string> paths;
  decodeInto(value, paths);
  prepareHome(setup, [paths](const std::string& home) {
    for (const std::string& path : paths) {
      const QString file = QString::fromStdString(inHome(path, home));
      QDir().mkpath(QFileInfo(file).path());
      QFile(file).open(QIODevice::WriteOnly);
    }
  });
}

void readDiskReport(const DecodingNode& value, DemoSetup& setup) {
  setLater<DiskReport>(value, setup, [](ModelHarness& harness, const DiskReport& report) {
    harness.services().settings.diskScan = [report] {
      return report;
    };
    harness.model().scanDisk();
  });
}

void readDiskSelection(const DecodingNode& value, DemoSetup& setup) {
  setLater<std::vector<std::string>>(value, setup, [](ModelHarness& harness, const std::vector<std::string>& ids) {
    harness.model().disk().setDiskSelection({ids.begin(), ids.end()});
  });
}

void readFreedHistory(const DecodingNode& value, DemoSetup& setup) {
  setLater<FreedSpaceHistory>(value, setup, [](ModelHarness& harness, const FreedSpaceHistory& history) {
    harness.model().disk().setFreedHistory(history);
  });
}

void readCleanupItems(const DecodingNode& value, DemoSetup& setup) {
  setLater<std::vector<DiskItem>>(value, setup, [](ModelHarness& harness, const std::vector<DiskItem>& items) {
    harness.model().disk().setCleanupItems(items);
  });
}

void readCleanupOutcomes(const DecodingNode& value, DemoSetup& setup) {
  setLater<std::vector<IndexedOutcome>>(value, setup,
                                        [](ModelHarness& harness, const std::vector<IndexedOutcome>& outcomes) {
                                          std::map<std::int64_t, CleanupResult::Outcome> byIndex;
                                          for (const auto& [index, outcome] : outcomes) byIndex[index] = outcome;
                                          harness.model().disk().setCleanupOutcomes(std::move(byIndex));
                                        });
}

void readCleanupCurrent(const DecodingNode& value, DemoSetup& setup) {
  setLater<std::int64_t>(
      value, setup, [](ModelHarness& harness, std::int64_t index) { harness.model().disk().setCleanupCurrent(index); });
}

void readCleanupStopRequested(const DecodingNode& value, DemoSetup& setup) {
  setLater<bool>(value, setup,
                 [](ModelHarness& harness, bool stop) { harness.model().disk().setCleanupStopRequested(stop); });
}

// A cleanup shown as running: the model's own run would be held at a gate.
void readIsCleaning(const DecodingNode& value, DemoSetup& setup) {
  setLater<bool>(value, setup,
                 [](ModelHarness& harness, bool cleaning) { harness.model().disk().setIsCleaning(cleaning); });
}

void readCleanupResults(const DecodingNode& value, DemoSetup& setup) {
  setLater<std::vector<CleanupResult>>(value, setup,
                                       [](ModelHarness& harness, const std::vector<CleanupResult>& results) {
                                         harness.model().disk().setCleanupResults(results);
                                       });
}

}  // namespace lanternwick
