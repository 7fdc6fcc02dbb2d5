/*
 * Parses the JSON listings of runtimes and devices into plain records, then builds removable disk
 * items from those records. The parsers answer unusable output with empty lists and fill missing
 * values with defaults, so the item builders have no error path. Runtimes and devices are joined
 * by the runtime identifier, which the device listing uses as its member keys. `runtimeItems`
 * depends on the order `parseRuntimes` sorts into, because it takes the first runtime it meets of
 * a platform for the newest. No state is kept between calls.
 */
#include "LanternwickKit/Disk/Simulators.hpp"

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace lanternwick::Simulators {
namespace {

// A result here is known to hold an object, which lets both parsers read its members without
// checking the type again.
std::optional<Node> parseObject(std::string_view output) {
  auto root = JSONParser{}.parse(output);
  if (!root || !root->value.isObject()) return std::nullopt;
  return std::move(*root);
}

OptionalView<std::string_view> stringMember(const Value& object, std::string_view key) {
  const Node* node = object.lookup(key);
  return node ? node->value.stringValue() : OptionalView<std::string_view>();
}

std::optional<bool> boolMember(const Value& object, std::string_view key) {
  const Node* node = object.lookup(key);
  return node ? node->value.boolValue() : std::nullopt;
}

// The integer part of a JSON number, 0 when it is missing or beyond 64 bits.
int64_t integerMember(const Value& object, std::string_view key) {
  const Node* node = object.lookup(key);
  std::optional<double> number = node ? node->value.numberValue() : std::nullopt;
  if (!number) return 0;
  double whole = std::trunc(*number);
  // Written as a negated range so that NaN, which fails both comparisons, also gives 0. The upper
  // bound is excluded because 2^63 is one more than int64_t can hold, and casting it would be
  // undefined.
  if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return 0;
  return static_cast<int64_t>(whole);
}

// A version text with no readable version in it compares as a default SemVer, so sorting still
// works when the listing left the version out.
SemVer versionOf(const Runtime& runtime) { return SemVer::firstVersion(runtime.version).value_or(SemVer{}); }

std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so a replacement that itself contains `from` isn't
  // expanded again. `from` must not be empty, since an empty text is found at any position and the
  // loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string platformOf(std::string_view runtimeIdentifier) {
  // Without a "." `rfind` gives npos, and npos + 1 wraps to 0, so the whole identifier is kept.
  // For example "a.b.iOS-17-2" gives "iOS-17-2" here and "iOS" on the next line.
  std::string_view last = runtimeIdentifier.substr(runtimeIdentifier.rfind('.') + 1);
  std::string_view platform = last.substr(0, last.find('-'));
  if (platform == "xrOS") return "visionOS";
  return std::string(platform);
}

std::vector<Runtime> parseRuntimes(std::string_view output) {
  auto root = parseObject(output);
  if (!root) return {};
  std::vector<Runtime> runtimes;
  for (const Member& member : *root->value.objectMembers()) {
    const Value& object = member.value.value;
    const OptionalView<std::string_view> identifier = stringMember(object, "runtimeIdentifier");
    if (!identifier) continue;
    Runtime runtime;
    const OptionalView<std::string_view> id = stringMember(object, "identifier");
    // Falls back to the member's key when the object has no "identifier" of its own.
    runtime.id = id ? std::string(*id) : std::string(member.key());
    runtime.runtimeIdentifier = *identifier;
    runtime.platform = platformOf(*identifier);
    if (const OptionalView<std::string_view> version = stringMember(object, "version")) runtime.version = *version;
    runtime.bytes = integerMember(object, "sizeBytes");
    if (const OptionalView<std::string_view> lastUsed = stringMember(object, "lastUsedAt"))
      runtime.lastUsed = parseISODate(*lastUsed, {.fraction = false});
    // A runtime that doesn't say it may be deleted counts as undeletable, so `runtimeItems` offers
    // no removal for it.
    runtime.deletable = boolMember(object, "deletable").value_or(false);
    runtimes.push_back(std::move(runtime));
  }
  // Names compare by bytes, so "visionOS" comes before "iOS". Versions compare as numbers, which
  // puts 17.10 ahead of 17.2, and equal ones keep the order of the listing.
  std::stable_sort(runtimes.begin(), runtimes.end(), [](const Runtime& a, const Runtime& b) {
    if (a.platform != b.platform) return a.platform > b.platform;
    return versionOf(a) > versionOf(b);
  });
  return runtimes;
}

std::vector<Device> parseDevices(std::string_view output) {
  auto root = parseObject(output);
  if (!root) return {};
  const Node* byRuntime = root->value.lookup("devices");
  if (!byRuntime || !byRuntime->value.isObject()) return {};
  std::vector<Device> devices;
  for (const Member& runtime : *byRuntime->value.objectMembers()) {
    const OptionalView<Value::Elements> elements = runtime.value.value.arrayElements();
    if (!elements) continue;
    // One element that isn't an object drops this runtime's whole list; the other runtimes are
    // still read.
    if (!std::all_of(elements->begin(), elements->end(), [](const Node& node) { return node.value.isObject(); })) {
      continue;
    }
    for (const Node& element : *elements) {
      const Value& object = element.value;
      Device device;
      const OptionalView<std::string_view> name = stringMember(object, "name");
      device.name = name ? *name : "Simulator";
      device.runtimeIdentifier = runtime.key();
      const OptionalView<std::string_view> state = stringMember(object, "state");
      device.booted = state && *state == "Booted";
      // A missing flag counts as available, so only a device the listing marks as unavailable
      // reaches `unavailableItem`.
      device.available = boolMember(object, "isAvailable").value_or(true);
      if (const OptionalView<std::string_view> dataPath = stringMember(object, "dataPath")) {
        std::string_view folder = *dataPath;
        // Drops the 5 characters of "/data", so ".../X/data" becomes ".../X" and the size later
        // covers the device's whole folder, not just its data.
        if (folder.ends_with("/data")) folder.remove_suffix(5);
        device.folder = std::string(folder);
      }
      devices.push_back(std::move(device));
    }
  }
  return devices;
}

std::vector<DiskItem> runtimeItems(const std::vector<Runtime>& runtimes, const std::vector<Device>& devices,
                                   const SimulatorSpec& spec) {
  std::vector<DiskItem> items;
  std::vector<std::string> platformsSeen;
  for (const Runtime& runtime : runtimes) {
    // Decided before the filter: an undeletable newest runtime still makes
    // every older one of its platform an older one.
    const bool newest = std::find(platformsSeen.begin(), platformsSeen.end(), runtime.platform) == platformsSeen.end();
    if (newest) platformsSeen.push_back(runtime.platform);
    // Runtimes without a known size end here too, as `integerMember` reads a missing size as 0.
    if (!runtime.deletable || runtime.bytes <= 0) continue;

    int64_t deviceCount = 0;
    std::optional<std::string> blockedReason;
    for (const Device& device : devices) {
      if (device.runtimeIdentifier != runtime.runtimeIdentifier) continue;
      ++deviceCount;
      // The first booted device gives the reason; later ones are still counted for the note below.
      if (device.booted && !blockedReason)
        blockedReason = device.name + " is running on it. Shut it down to remove this.";
    }

    std::vector<std::string> notes;
    if (newest) {
      notes.push_back("The newest " + runtime.platform + " runtime. Xcode needs it to run " + runtime.platform +
                      " simulators, and getting it back is a big download.");
    } else {
      notes.push_back("An older " + runtime.platform + " runtime. Xcode downloads it again if a project needs it.");
    }
    if (deviceCount == 1) {
      notes.emplace_back("Removes the 1 simulator that uses it, and its apps and data.");
    } else if (deviceCount > 1) {
      notes.push_back("Removes the " + std::to_string(deviceCount) +
                      " simulators that use it, and their apps and data.");
    }
    // Built in place: moving a temporary made from a long literal reads to
    // g++ 12 as a read past the short-string buffer (-Warray-bounds).
    notes.emplace_back("Removed with Xcode's own tool. This can't be put back.");

    std::vector<std::string> arguments;
    arguments.reserve(spec.deleteRuntime.size());
    // "{id}" is filled in within each argument separately, so an id with spaces stays inside its
    // argument.
    for (const std::string& argument : spec.deleteRuntime)
      arguments.push_back(replacingAll(argument, "{id}", runtime.id));

    DiskItem item = DiskItem::make("simulator-runtime:" + runtime.id, DiskCategory::devTools,
                                   runtime.platform + " " + runtime.version + " simulator runtime",
                                   "Runtime " + runtime.id, runtime.bytes, runtime.lastUsed,
                                   newest ? DiskItem::Safety::risky : DiskItem::Safety::review, false, std::move(notes),
                                   Removal::command(std::move(arguments)), std::move(blockedReason), std::nullopt);
    item.blockingProcesses = spec.blockIfRunning.value_or(std::vector<std::string>{});
    // `blockedReason` only reflects the listing passed in. This check carries the runtime
    // identifier along, which `hasBootedDevice` can match against a later listing.
    item.inUseCheck = BootedSimulatorCheck{runtime.runtimeIdentifier, spec.devices};
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<DiskItem> unavailableItem(const std::vector<Device>& devices, const SimulatorSpec& spec,
                                        const std::function<int64_t(const std::string&)>& folderSize) {
  if (!spec.deleteUnavailable) return std::nullopt;
  int64_t count = 0;
  int64_t bytes = 0;
  for (const Device& device : devices) {
    if (device.available) continue;
    ++count;
    // A device without a folder is counted but adds no bytes.
    if (device.folder) bytes += folderSize(*device.folder);
  }
  // The size must exceed the limit: exactly 1,000,000 bytes gives no item, and neither do devices
  // that all lack a folder, however many there are.
  if (count == 0 || bytes <= 1'000'000) return std::nullopt;

  std::string subtitle;
  // The joined text is only for display; the removal gets the arguments as a list, so their
  // boundaries are kept.
  for (const std::string& argument : *spec.deleteUnavailable) {
    if (!subtitle.empty()) subtitle += ' ';
    subtitle += argument;
  }
  std::vector<std::string> notes{
      std::to_string(count) + (count == 1 ? " simulator whose runtime is gone, so it can't start."
                                          : " simulators whose runtime is gone, so they can't start."),
      "Removed with Xcode's own tool."};
  return DiskItem::make("simulators:unavailable", DiskCategory::devTools, "Simulators Xcode can't use",
                        std::move(subtitle), bytes, std::nullopt, DiskItem::Safety::safe, true, std::move(notes),
                        Removal::command(*spec.deleteUnavailable), std::nullopt, std::nullopt);
}

bool hasBootedDevice(std::string_view runtimeIdentifier, std::string_view devicesOutput) {
  // Unusable output parses to an empty list, so the loop doesn't run and the answer is false.
  for (const Device& device : parseDevices(devicesOutput)) {
    if (device.booted && device.runtimeIdentifier == runtimeIdentifier) return true;
  }
  return false;
}

}  // namespace lanternwick::Simulators
