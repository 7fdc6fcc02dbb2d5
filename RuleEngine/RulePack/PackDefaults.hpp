#pragma once

// The rule pack's pack-wide defaults: folders, ports and process names the
// services start from, package caches, model prices, the paths cleanup never
// touches, and the simulator and container commands.
//
// Commands are argument vectors: the first element names the program.

#include "RuleEngine/Document/JSONRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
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

constexpr auto jsonFields(std::type_identity<CachedEnvironmentSpec>) {
  return std::tuple{
      requiredKey("links", &CachedEnvironmentSpec::links),
      requiredKey("packages", &CachedEnvironmentSpec::packages),
      requiredKey("title", &CachedEnvironmentSpec::title),
      optionalKey("note", &CachedEnvironmentSpec::note),
  };
}

constexpr auto jsonFields(std::type_identity<PackageCacheSpec>) {
  return std::tuple{
      requiredKey("id", &PackageCacheSpec::id),
      requiredKey("name", &PackageCacheSpec::name),
      keyOrEmpty("paths", &PackageCacheSpec::paths),
      keyOrEmpty("command", &PackageCacheSpec::command),
      optionalKey("note", &PackageCacheSpec::note),
      optionalKey("source", &PackageCacheSpec::source),
      optionalKey("trash", &PackageCacheSpec::trash),
      optionalKey("category", &PackageCacheSpec::category),
      optionalKey("risky", &PackageCacheSpec::risky),
      optionalKey("blockIfRunning", &PackageCacheSpec::blockIfRunning),
      optionalKey("sizeCommand", &PackageCacheSpec::sizeCommand),
      optionalKey("sizePattern", &PackageCacheSpec::sizePattern),
      optionalKey("busyNote", &PackageCacheSpec::busyNote),
      optionalKey("environments", &PackageCacheSpec::environments),
  };
}

constexpr auto jsonFields(std::type_identity<ModelPrice>) {
  return std::tuple{
      requiredKey("match", &ModelPrice::match),
      requiredKey("name", &ModelPrice::name),
      requiredKey("input", &ModelPrice::input),
      requiredKey("output", &ModelPrice::output),
      optionalKey("cacheRead", &ModelPrice::cacheRead),
      optionalKey("cacheWrite", &ModelPrice::cacheWrite),
      optionalKey("cacheWriteLong", &ModelPrice::cacheWriteLong),
  };
}

constexpr auto jsonFields(std::type_identity<NeverTouchSpec>) {
  return std::tuple{
      requiredKey("paths", &NeverTouchSpec::paths),
      requiredKey("fileNames", &NeverTouchSpec::fileNames),
  };
}

constexpr auto jsonFields(std::type_identity<SimulatorSpec>) {
  return std::tuple{
      requiredKey("runtimes", &SimulatorSpec::runtimes),
      requiredKey("deleteRuntime", &SimulatorSpec::deleteRuntime),
      requiredKey("devices", &SimulatorSpec::devices),
      optionalKey("deleteUnavailable", &SimulatorSpec::deleteUnavailable),
      optionalKey("blockIfRunning", &SimulatorSpec::blockIfRunning),
      optionalKey("source", &SimulatorSpec::source),
  };
}

constexpr auto jsonFields(std::type_identity<ContainerSpec>) {
  return std::tuple{
      requiredKey("list", &ContainerSpec::list),     requiredKey("stop", &ContainerSpec::stop),
      requiredKey("check", &ContainerSpec::check),   optionalKey("createdFormat", &ContainerSpec::createdFormat),
      optionalKey("source", &ContainerSpec::source),
  };
}

constexpr auto jsonFields(std::type_identity<PackDefaults>) {
  return std::tuple{
      requiredKey("watchedFolders", &PackDefaults::watchedFolders),
      requiredKey("protectedPorts", &PackDefaults::protectedPorts),
      requiredKey("devServerProcesses", &PackDefaults::devServerProcesses),
      requiredKey("protectedProcesses", &PackDefaults::protectedProcesses),
      requiredKey("buildOutputFolders", &PackDefaults::buildOutputFolders),
      optionalKey("protectedPathPrefixes", &PackDefaults::protectedPathPrefixes),
      optionalKey("packageCaches", &PackDefaults::packageCaches),
      optionalKey("modelPrices", &PackDefaults::modelPrices),
      optionalKey("pricesChecked", &PackDefaults::pricesChecked),
      optionalKey("neverTouch", &PackDefaults::neverTouch),
      optionalKey("simulators", &PackDefaults::simulators),
      optionalKey("containers", &PackDefaults::containers),
  };
}

}  // namespace lanternwick
