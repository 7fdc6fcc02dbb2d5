#pragma once

// The rule pack's pack-wide defaults: folders, ports and process names the
// services start from, package caches, model prices, the paths cleanup never
// touches, and the simulator and container commands.
//
// Commands are argument vectors: the first element names the program.

#include "RuleEngine/RulePack/JSONDecoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// Cached tool environments inside a package cache.
struct CachedEnvironmentSpec {
  std::string links;     // where the installed tools' links into the environments are
  std::string packages;  // where the environments are
  std::string title;
  std::optional<std::string> note;

  bool operator==(const CachedEnvironmentSpec&) const = default;
};

struct PackageCacheSpec {
  std::string id;
  std::string name;
  std::vector<std::string> paths;    // "~" for the home folder; empty when the pack gives none
  std::vector<std::string> command;  // the owning tool's clean command; empty: there is none
  std::optional<std::string> note;
  std::optional<std::string> source;
  std::optional<bool> trash;
  std::optional<std::string> category;  // a disk category name; absent or unknown: "packageCaches"
  std::optional<bool> risky;
  std::optional<std::vector<std::string>> blockIfRunning;
  std::optional<std::vector<std::string>> sizeCommand;
  std::optional<std::string> sizePattern;
  std::optional<std::string> busyNote;
  std::optional<CachedEnvironmentSpec> environments;

  bool operator==(const PackageCacheSpec&) const = default;
};

// The API price of one model family, per million tokens.
struct ModelPrice {
  std::string match;  // a regex searched case-insensitively in a model's name
  std::string name;
  double input = 0;
  double output = 0;
  std::optional<double> cacheRead;       // absent: 0.1 times input
  std::optional<double> cacheWrite;      // absent: 1.25 times input
  std::optional<double> cacheWriteLong;  // absent: 2 times input

  bool operator==(const ModelPrice&) const = default;
};

struct NeverTouchSpec {
  std::vector<std::string> paths;      // each "~/..." or "/..."
  std::vector<std::string> fileNames;  // globs without "/"

  bool operator==(const NeverTouchSpec&) const = default;
};

struct SimulatorSpec {
  std::vector<std::string> runtimes;       // lists the runtimes (JSON output)
  std::vector<std::string> deleteRuntime;  // "{id}" stands for the runtime
  std::vector<std::string> devices;        // lists the devices (JSON output)
  std::optional<std::vector<std::string>> deleteUnavailable;
  std::optional<std::vector<std::string>> blockIfRunning;
  std::optional<std::string> source;

  bool operator==(const SimulatorSpec&) const = default;
};

struct ContainerSpec {
  std::vector<std::string> list;   // one tab-separated line per running container
  std::vector<std::string> stop;   // "{id}" stands for the container
  std::vector<std::string> check;  // "{id}" stands for the container
  std::optional<std::string> createdFormat;
  std::optional<std::string> source;

  bool operator==(const ContainerSpec&) const = default;
};

struct PackDefaults {
  std::vector<std::string> watchedFolders;  // "~/" for the home folder
  std::vector<int64_t> protectedPorts;
  std::vector<std::string> devServerProcesses;
  std::vector<std::string> protectedProcesses;
  std::vector<std::string> buildOutputFolders;
  std::optional<std::vector<std::string>> protectedPathPrefixes;
  std::optional<std::vector<PackageCacheSpec>> packageCaches;
  std::optional<std::vector<ModelPrice>> modelPrices;
  std::optional<std::string> pricesChecked;
  std::optional<NeverTouchSpec> neverTouch;
  std::optional<SimulatorSpec> simulators;
  std::optional<ContainerSpec> containers;

  bool operator==(const PackDefaults&) const = default;
};

void decodeInto(const DecodingNode& node, CachedEnvironmentSpec& out);
void decodeInto(const DecodingNode& node, PackageCacheSpec& out);
void decodeInto(const DecodingNode& node, ModelPrice& out);
void decodeInto(const DecodingNode& node, NeverTouchSpec& out);
void decodeInto(const DecodingNode& node, SimulatorSpec& out);
void decodeInto(const DecodingNode& node, ContainerSpec& out);
void decodeInto(const DecodingNode& node, PackDefaults& out);

Value encodeJSON(const CachedEnvironmentSpec& environments);
Value encodeJSON(const PackageCacheSpec& cache);
Value encodeJSON(const ModelPrice& price);
Value encodeJSON(const NeverTouchSpec& neverTouch);
Value encodeJSON(const SimulatorSpec& simulators);
Value encodeJSON(const ContainerSpec& containers);
Value encodeJSON(const PackDefaults& defaults);

}  // namespace lanternwick
