#pragma once

// Turns what a simulator tool prints (the rule pack names its commands) into
// disk items: one per runtime that may be deleted, and one for every
// simulator whose runtime is gone. Pure functions of their inputs; the scan
// runs the listing commands and the cleanup runs the delete commands. No
// simulator tool exists on Linux, so here the listing finds no program and
// makes nothing; the parsers serve packs that carry simulator commands.

#include "LanternwickKit/Disk/DiskItem.hpp"
#include "RuleEngine/RulePack/PackDefaults.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick::Simulators {

struct Runtime {
  std::string id;                 // the value the delete command needs
  std::string runtimeIdentifier;  // the type devices name their runtime by
  std::string platform;           // from the identifier: "iOS", "visionOS"
  std::string version;            // as printed; may be empty
  int64_t bytes = 0;
  std::optional<Date> lastUsed;
  bool deletable = false;

  bool operator==(const Runtime&) const = default;
};

struct Device {
  std::string name;
  std::string runtimeIdentifier;
  bool booted = false;
  bool available = true;  // false once the device's runtime is gone
  std::optional<std::string> folder;

  bool operator==(const Device&) const = default;
};

// The platform a runtime identifier names: the last "."-part up to its first
// "-", with "xrOS" read as "visionOS".
std::string platformOf(std::string_view runtimeIdentifier);

// The runtimes of the runtime listing, platforms in descending order of their
// names, each platform's newest version first. Anything but a JSON object
// gives none; a member without a "runtimeIdentifier" string is skipped.
std::vector<Runtime> parseRuntimes(std::string_view output);

// The devices of the device listing, runtime after runtime. Output without a
// "devices" object gives none.
std::vector<Device> parseDevices(std::string_view output);

// One item per deletable runtime with bytes, in the order of `runtimes` (as
// `parseRuntimes` sorted them); each platform's newest runtime is risky.
std::vector<DiskItem> runtimeItems(const std::vector<Runtime>& runtimes, const std::vector<Device>& devices,
                                   const SimulatorSpec& spec);

// The item for every simulator whose runtime is gone, when the pack can delete
// them and their folders (sized by `folderSize`) hold more than 1 MB.
std::optional<DiskItem> unavailableItem(const std::vector<Device>& devices, const SimulatorSpec& spec,
                                        const std::function<int64_t(const std::string&)>& folderSize);

// True when the device listing holds a booted device of exactly this runtime;
// false for unreadable output.
bool hasBootedDevice(std::string_view runtimeIdentifier, std::string_view devicesOutput);

}  // namespace lanternwick::Simulators
