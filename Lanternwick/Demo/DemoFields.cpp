#include "Lanternwick/Demo/DemoFields.hpp"

#include "LanternwickKit/System/AppSettings.hpp"

#include <array>

namespace lanternwick {
namespace {

// Settings and held jobs first: they shape every load after them.
constexpr auto fields = std::to_array<DemoField>({
    {"settings", &readSettings},
    {"buildKeys", &readBuildKeys},
    {"hold", &readHold},
    {"servers", &readServers},
    {"lastError", &readLastError},
    {"report", &readReport},
    {"configFiles", &readConfigFiles},
    {"fixableFindings", &readFixableFindings},
    {"recentFixes", &readRecentFixes},
    {"toolUpdates", &readToolUpdates},
    {"pricesChecked", &readPricesChecked},
    {"liveSessions", &readLiveSessions},
    {"transcriptSummaries", &readTranscriptSummaries},
    {"usageProgress", &readUsageProgress},
    // The scan ticks its defaults; a selection given replaces them.
    {"diskReport", &readDiskReport},
    {"diskSelection", &readDiskSelection},
    {"freedHistory", &readFreedHistory},
    {"cleanupItems", &readCleanupItems},
    {"cleanupOutcomes", &readCleanupOutcomes},
    {"cleanupCurrent", &readCleanupCurrent},
    {"cleanupStopRequested", &readCleanupStopRequested},
    {"isCleaning", &readIsCleaning},
    {"cleanupResults", &readCleanupResults},
    {"recentlyCleaned", &readRecentlyCleaned},
    {"trashFiles", &readTrashFiles},
    {"containers", &readContainers},
    {"freeSpace", &readFreeSpace},
    {"allSuggestions", &readAllSuggestions},
    {"rulePackStatus", &readRulePackStatus},
    {"historyVersions", &readHistoryVersions},
    {"packError", &readPackError},
    // The lookup asks about the worktrees the scan found.
    {"worktrees", &readWorktrees},
    {"staleWorktrees", &readStaleWorktrees},
    {"pullRequests", &readPullRequests},
    // The inventory comes with a check of its own, after the report's.
    {"inventory", &readInventory},
    {"mcpResults", &readMcpResults},
});

}  // namespace

std::span<const DemoField> demoFields() { return fields; }

void readSettings(const DecodingNode& value, DemoSetup& setup) {
  AppSettings settings;
  decodeInto(value, settings);
  setup.options.storedSettings = std::move(settings);
}

void readHold(const DecodingNode& value, DemoSetup& setup) {
  std::vector<std::string> kinds;
  decodeInto(value, kinds);
  setup.steps.push_back([kinds](ModelHarness& harness) {
    for (const std::string& kind : kinds) harness.services().hold(kind);
  });
}

}  // namespace lanternwick
