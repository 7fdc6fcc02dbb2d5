#pragma once

// The keys a demo fixture (demo.json) may hold. Each key is a model field by
// its name, read through its records' `jsonFields`; its reader either sets
// what the model starts with (stored settings, files in the home) or what
// the fakes answer, and adds the one model action that loads it:
//
//   void readServers(const DecodingNode& value, DemoSetup& setup) {
//     std::vector<DevServer> servers;
//     decodeInto(value, servers);
//     setup.steps.push_back([servers](ModelHarness& harness) {
//       harness.services().settings.portScan = [servers] { return servers; };
//       harness.model().servers().refreshServers();
//     });
//   }
//
// Steps run in the order of the table in DemoFields.cpp (a check before what
// reads its report), each followed by the model settling.

#include "Lanternwick/Model/Testing/ModelHarness.hpp"
#include "RuleEngine/Document/JSONDecoding.hpp"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace lanternwick {

struct DemoSetup {
  // What the model is made with.
  ModelHarness::Options options;
  // What runs once it is made, in the table's order.
  std::vector<std::function<void(ModelHarness&)>> steps;
};

using DemoFieldReader = void (*)(const DecodingNode& value, DemoSetup& setup);

struct DemoField {
  std::string_view key;
  DemoFieldReader read;
};

// Every key a fixture may hold, in the order their steps run.
std::span<const DemoField> demoFields();

// The readers, one file per area of the model (Demo/<Area>Demo.cpp).
void readSettings(const DecodingNode& value, DemoSetup& setup);
void readHold(const DecodingNode& value, DemoSetup& setup);
void readServers(const DecodingNode& value, DemoSetup& setup);
void readBuildKeys(const DecodingNode& value, DemoSetup& setup);
void readLastError(const DecodingNode& value, DemoSetup& setup);
void readReport(const DecodingNode& value, DemoSetup& setup);
void readConfigFiles(const DecodingNode& value, DemoSetup& setup);
void readFixableFindings(const DecodingNode& value, DemoSetup& setup);
void readRecentFixes(const DecodingNode& value, DemoSetup& setup);
void readToolUpdates(const DecodingNode& value, DemoSetup& setup);
void readPricesChecked(const DecodingNode& value, DemoSetup& setup);
void readLiveSessions(const DecodingNode& value, DemoSetup& setup);
void readTranscriptSummaries(const DecodingNode& value, DemoSetup& setup);
void readUsageProgress(const DecodingNode& value, DemoSetup& setup);
void readDiskReport(const DecodingNode& value, DemoSetup& setup);
void readDiskSelection(const DecodingNode& value, DemoSetup& setup);
void readFreedHistory(const DecodingNode& value, DemoSetup& setup);
void readCleanupItems(const DecodingNode& value, DemoSetup& setup);
void readCleanupOutcomes(const DecodingNode& value, DemoSetup& setup);
void readCleanupCurrent(const DecodingNode& value, DemoSetup& setup);
void readCleanupStopRequested(const DecodingNode& value, DemoSetup& setup);
void readIsCleaning(const DecodingNode& value, DemoSetup& setup);
void readCleanupResults(const DecodingNode& value, DemoSetup& setup);
void readRecentlyCleaned(const DecodingNode& value, DemoSetup& setup);
void readTrashFiles(const DecodingNode& value, DemoSetup& setup);
void readContainers(const DecodingNode& value, DemoSetup& setup);
void readFreeSpace(const DecodingNode& value, DemoSetup& setup);
void readAllSuggestions(const DecodingNode& value, DemoSetup& setup);
void readRulePackStatus(const DecodingNode& value, DemoSetup& setup);
void readHistoryVersions(const DecodingNode& value, DemoSetup& setup);
void readPackError(const DecodingNode& value, DemoSetup& setup);
void readWorktrees(const DecodingNode& value, DemoSetup& setup);
void readStaleWorktrees(const DecodingNode& value, DemoSetup& setup);
void readPullRequests(const DecodingNode& value, DemoSetup& setup);
void readInventory(const DecodingNode& value, DemoSetup& setup);
void readMcpResults(const DecodingNode& value, DemoSetup& setup);

}  // namespace lanternwick
