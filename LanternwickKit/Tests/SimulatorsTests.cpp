/*
 * Feeds hand-written JSON and records to the Simulators functions and compares the answers with
 * complete expected values. JSON text goes through parseRuntimes, parseDevices and
 * hasBootedDevice; Runtime and Device records, together with the command lines in a SimulatorSpec,
 * go into runtimeItems and unavailableItem, which turn them into DiskItem rows. The tests share no
 * state: specWith supplies made-up command lines, and folder sizes come from a map instead of the
 * disk. Lists are compared element by element, so the order of results is checked along with their
 * contents.
 */
#include "LanternwickKit/Disk/Simulators.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <gtest/gtest.h>

#include <map>

namespace lanternwick {
namespace {

using Simulators::Device;
using Simulators::Runtime;

// 1709296200, used throughout, is 2024-03-01 12:30:00 UTC: midnight that day is 1709251200, plus
// 45000 seconds for twelve and a half hours.
Date utc(int64_t secondsSinceEpoch) { return Date(std::chrono::seconds(secondsSinceEpoch)); }

// The delete command holds {id} inside a longer argument and twice in another one, so the expected
// removal shows that each occurrence is filled in. For the id W10 the last two arguments become
// --runtime=W10 and W10W10.
SimulatorSpec specWith(std::optional<std::vector<std::string>> deleteUnavailable) {
  return SimulatorSpec{
      {"simtool", "runtime", "list", "-j"},  {"simtool", "runtime", "delete", "--runtime={id}", "{id}{id}"},
      {"simtool", "list", "devices", "-j"},  std::move(deleteUnavailable),
      std::vector<std::string>{"Simulator"}, std::nullopt};
}

// The identifier is put together first because the return statement moves platform and version
// away. It keeps the dot of the version, so watchOS 10.2 gives rt.watchOS-10.2.
Runtime runtime(std::string id, std::string platform, std::string version, int64_t bytes, bool deletable) {
  std::string identifier = "rt." + platform + "-" + version;
  return Runtime{std::move(id), identifier, std::move(platform), std::move(version), bytes, std::nullopt, deletable};
}

// The sort runs by platform name downwards (watchOS, visionOS, plain, iOS) and within a platform
// by version downwards, with an empty version last.
TEST(SimulatorsTests, ParseRuntimesReadsEachMemberAndSortsNewestFirstPerPlatform) {
  // A1 and A3 name the same instant, as 13:30 at +01:00 is 12:30 UTC. A4 lacks a runtimeIdentifier
  // and A7 isn't an object, so neither gives a runtime, while the other entries survive members of
  // the wrong type.
  const std::string output = R"json({
    "A1": {"runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.iOS-16-4", "identifier": "ID-164",
           "version": "16.4", "sizeBytes": 7000000000.9, "deletable": true,
           "lastUsedAt": "2024-03-01T12:30:00Z"},
    "A2": {"runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.watchOS-10-2", "version": "10.2",
           "sizeBytes": 3000, "deletable": false, "lastUsedAt": "2024-03-01T12:30:00.5Z"},
    "A3": {"runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.iOS-17-2", "identifier": "ID-172",
           "version": "17.2", "sizeBytes": "big", "deletable": "yes", "lastUsedAt": "2024-03-01T13:30:00+01:00"},
    "A4": {"identifier": "no-runtime-identifier", "version": "1.0"},
    "A5": {"runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.xrOS-1-0", "identifier": 5},
    "A6": {"runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.iOS-x", "version": ""},
    "A7": "not an object",
    "A8": {"runtimeIdentifier": "plain", "version": "beta 2.1 (21A5)", "sizeBytes": 1e30}
  })json";
  // The id is the "identifier" member, or the entry's key when that is missing or not a string, as
  // for A2 and A5. A size loses its fraction (7000000000.9 gives 7000000000) and becomes 0 when it
  // is text or too big for 64 bits, such as 1e30. A deletable value of "yes" counts as false, and
  // a date with a fraction of a second is dropped.
  const std::vector<Runtime> expected{
      {"A2", "com.apple.CoreSimulator.SimRuntime.watchOS-10-2", "watchOS", "10.2", 3000, std::nullopt, false},
      {"A5", "com.apple.CoreSimulator.SimRuntime.xrOS-1-0", "visionOS", "", 0, std::nullopt, false},
      {"A8", "plain", "plain", "beta 2.1 (21A5)", 0, std::nullopt, false},
      {"ID-172", "com.apple.CoreSimulator.SimRuntime.iOS-17-2", "iOS", "17.2", 0, utc(1709296200), false},
      {"ID-164", "com.apple.CoreSimulator.SimRuntime.iOS-16-4", "iOS", "16.4", 7'000'000'000, utc(1709296200), true},
      {"A6", "com.apple.CoreSimulator.SimRuntime.iOS-x", "iOS", "", 0, std::nullopt, false},
  };
  EXPECT_EQ(Simulators::parseRuntimes(output), expected);

  // Text that can't be parsed and JSON of another shape both give an empty list, so a caller can't
  // tell them from a tool that lists no runtimes.
  for (std::string_view unreadable : {"", "[]", "not json", "{\"a\": ", "null"}) {
    EXPECT_TRUE(Simulators::parseRuntimes(unreadable).empty()) << unreadable;
  }
}

TEST(SimulatorsTests, PlatformsAndDatesAreReadStrictly) {
  // The platform is what follows the last dot, up to the first hyphen:
  // com.apple.CoreSimulator.SimRuntime.iOS-17-2 gives iOS. A missing dot or hyphen is fine, and
  // xrOS is renamed to visionOS.
  const std::map<std::string, std::string> platforms{
      {"com.apple.CoreSimulator.SimRuntime.iOS-17-2", "iOS"},
      {"com.apple.CoreSimulator.SimRuntime.xrOS-1-0", "visionOS"},
      {"com.apple.CoreSimulator.SimRuntime.tvOS", "tvOS"},
      {"watchOS-10", "watchOS"},
      {"", ""},
  };
  for (const auto& [identifier, platform] : platforms) EXPECT_EQ(Simulators::platformOf(identifier), platform);

  // The first three spell one instant: 14:30 less two hours and 10:00 plus two and a half are both
  // 12:30 UTC. An offset may leave out its colon but not a leading zero, and a text without any
  // zone is refused. The 29th of February exists in 2024 but not in 2023, so the day is checked
  // against the calendar.
  const std::map<std::string, std::optional<Date>> dates{
      {"2024-03-01T12:30:00Z", utc(1709296200)},
      {"2024-03-01T14:30:00+02:00", utc(1709296200)},
      {"2024-03-01T10:00:00-0230", utc(1709296200)},
      {"2024-02-29T00:00:00Z", utc(1709164800)},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-03-01T12:30:00.5Z", std::nullopt},
      {"2024-03-01 12:30:00Z", std::nullopt},
      {"2024-03-01T12:30:00", std::nullopt},
      {"2024-03-01T24:00:00Z", std::nullopt},
      {"2024-03-01T12:30:00+2:00", std::nullopt},
      {"2024-03-01", std::nullopt},
  };
  // With fraction off, a time that has a fraction is refused rather than rounded, which is why A2
  // above has no date of last use.
  for (const auto& [text, date] : dates) EXPECT_EQ(parseISODate(text, {.fraction = false}), date) << text;
}

TEST(SimulatorsTests, ParseDevicesReadsEveryRuntimesArray) {
  // A single element that isn't an object drops its whole array, so "Skipped" is lost along with
  // the 3 beside it. The other arrays are still read.
  const std::string output = R"({"devices": {
    "rt.iOS-17-2": [
      {"name": "Phone", "state": "Booted", "isAvailable": true, "dataPath": "/sim/A/data"},
      {"state": "booted", "dataPath": "/sim/B/data/"},
      {"name": 7, "state": "Shutdown", "isAvailable": false, "dataPath": "/sim/C"}
    ],
    "rt.gone": [{"name": "Old", "isAvailable": false}],
    "rt.mixed": [{"name": "Skipped"}, 3],
    "rt.object": {"name": "Not an array"}
  }})";
  // Only the exact state "Booted" counts as running, and a missing isAvailable means available. A
  // missing or non-text name becomes "Simulator". The folder is dataPath without a final /data, so
  // /sim/A/data gives /sim/A, but a trailing slash keeps the path as it was.
  const std::vector<Device> expected{
      {"Phone", "rt.iOS-17-2", true, true, "/sim/A"},
      {"Simulator", "rt.iOS-17-2", false, true, "/sim/B/data/"},
      {"Simulator", "rt.iOS-17-2", false, false, "/sim/C"},
      {"Old", "rt.gone", false, false, std::nullopt},
  };
  EXPECT_EQ(Simulators::parseDevices(output), expected);
  for (std::string_view unreadable : {"{}", "{\"devices\": []}", "[]", "garbage"}) {
    EXPECT_TRUE(Simulators::parseDevices(unreadable).empty()) << unreadable;
  }

  // The answer is for one runtime: the booted Phone doesn't make rt.gone or the unlisted
  // rt.iOS-17-0 count as in use. Output that can't be read gives false.
  EXPECT_TRUE(Simulators::hasBootedDevice("rt.iOS-17-2", output));
  EXPECT_FALSE(Simulators::hasBootedDevice("rt.iOS-17-0", output));
  EXPECT_FALSE(Simulators::hasBootedDevice("rt.gone", output));
  EXPECT_FALSE(Simulators::hasBootedDevice("rt.iOS-17-2", "not json"));
}

TEST(SimulatorsTests, RuntimeItemsMarkEachPlatformsNewestAndCountItsDevices) {
  // Sorted as parseRuntimes sorts them: the newest watchOS can't be deleted,
  // yet still keeps the older one from counting as newest.
  const std::vector<Runtime> runtimes{
      runtime("W11", "watchOS", "11.0", 5000, false), runtime("W10", "watchOS", "10.2", 4000, true),
      runtime("I17", "iOS", "17.2", 9000, true),      runtime("I16", "iOS", "16.4", 0, true),
      runtime("I15", "iOS", "15.0", 2000, true),
  };
  // Three devices use iOS 17.2 and one uses iOS 15.0. Two of the three are running, yet the
  // blocked reason names just the first, Phone B.
  const std::vector<Device> devices{
      {"Phone A", runtimes[2].runtimeIdentifier, false, true, std::nullopt},
      {"Phone B", runtimes[2].runtimeIdentifier, true, true, std::nullopt},
      {"Phone C", runtimes[2].runtimeIdentifier, true, true, std::nullopt},
      {"Old Phone", runtimes[4].runtimeIdentifier, false, false, "/sim/x"},
  };
  const SimulatorSpec spec = specWith(std::nullopt);
  const std::vector<DiskItem> items = Simulators::runtimeItems(runtimes, devices, spec);
  // Five runtimes give three items: W11 isn't deletable and I16 has a size of 0. This has to stop
  // the test on a mismatch, since the loop below uses the same index into the expected array.
  ASSERT_EQ(items.size(), 3u);

  struct Expected {
    std::string id, title, subtitle;
    DiskItem::Safety safety;
    std::vector<std::string> notes;
    std::optional<std::string> blockedReason;
    std::vector<std::string> removal;
    std::string runtimeIdentifier;
  };
  // The items keep the order of the runtimes. The note about devices is left out when there are
  // none, as for watchOS 10.2, and its wording changes between one and several.
  const Expected expected[] = {
      {"simulator-runtime:W10",
       "watchOS 10.2 simulator runtime",
       "Runtime W10",
       DiskItem::Safety::review,
       {"An older watchOS runtime. Xcode downloads it again if a project needs it.",
        "Removed with Xcode's own tool. This can't be put back."},
       std::nullopt,
       {"simtool", "runtime", "delete", "--runtime=W10", "W10W10"},
       "rt.watchOS-10.2"},
      {"simulator-runtime:I17",
       "iOS 17.2 simulator runtime",
       "Runtime I17",
       DiskItem::Safety::risky,
       {"The newest iOS runtime. Xcode needs it to run iOS simulators, and getting it back is a big download.",
        "Removes the 3 simulators that use it, and their apps and data.",
        "Removed with Xcode's own tool. This can't be put back."},
       "Phone B is running on it. Shut it down to remove this.",
       {"simtool", "runtime", "delete", "--runtime=I17", "I17I17"},
       "rt.iOS-17.2"},
      {"simulator-runtime:I15",
       "iOS 15.0 simulator runtime",
       "Runtime I15",
       DiskItem::Safety::review,
       {"An older iOS runtime. Xcode downloads it again if a project needs it.",
        "Removes the 1 simulator that uses it, and its apps and data.",
        "Removed with Xcode's own tool. This can't be put back."},
       std::nullopt,
       {"simtool", "runtime", "delete", "--runtime=I15", "I15I15"},
       "rt.iOS-15.0"},
  };
  for (std::size_t index = 0; index < items.size(); ++index) {
    const DiskItem& item = items[index];
    const Expected& want = expected[index];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(item.id, want.id);
    EXPECT_EQ(item.category, DiskCategory::devTools);
    EXPECT_EQ(item.title, want.title);
    EXPECT_EQ(item.subtitle, want.subtitle);
    EXPECT_EQ(item.safety, want.safety);
    EXPECT_EQ(item.notes, want.notes);
    EXPECT_EQ(item.blockedReason, want.blockedReason);
    EXPECT_FALSE(item.selectedByDefault);
    EXPECT_EQ(item.removal, Removal::command(want.removal));
    EXPECT_EQ(item.blockingProcesses, std::vector<std::string>{"Simulator"});
    // The check carries the runtime's identifier and the command that lists devices, in addition
    // to the blockedReason worked out from the devices passed in.
    EXPECT_EQ(item.inUseCheck, InUseCheck(BootedSimulatorCheck{want.runtimeIdentifier, spec.devices}));
    EXPECT_FALSE(item.toolID);
  }
  EXPECT_EQ(items[1].bytes, 9000);
}

// The limit is 1'000'000 bytes and has to be exceeded: 600'000 + 400'000 gives no item, while
// 600'000 + 400'001 does.
TEST(SimulatorsTests, UnavailableItemNeedsTheDeleteCommandAndMoreThanOneMegabyte) {
  const std::map<std::string, int64_t> folderBytes{
      {"/sim/a", 600'000}, {"/sim/b", 400'000}, {"/sim/c", 400'001}, {"/sim/ok", 50'000'000}};
  // A path not in the map makes at() throw, so a lookup of an unexpected folder fails the test
  // instead of adding 0.
  auto folderSize = [&](const std::string& path) {
    return folderBytes.at(path);
  };
  auto gone = [](std::optional<std::string> folder) {
    return Device{"Old", "rt.gone", false, false, std::move(folder)};
  };
  // Its 50'000'000 bytes would lift the sum over the limit if a usable device were counted by
  // mistake.
  const Device usable{"New", "rt.here", false, true, "/sim/ok"};

  // A case without bytes expects no item at all, and its firstNote is then not looked at.
  struct Case {
    std::string name;
    std::vector<Device> devices;
    std::optional<std::vector<std::string>> deleteUnavailable;
    std::optional<int64_t> bytes;
    std::string firstNote;
  };
  // The same command serves as input and as expected removal; joined by spaces it is also the
  // subtitle.
  const std::vector<std::string> command{"simtool", "delete", "unavailable"};
  // In the second case a device without a folder adds nothing to the size but still counts in the
  // note, hence 3 simulators for two measured folders.
  const Case cases[] = {
      {"exactly one megabyte", {gone("/sim/a"), gone("/sim/b"), usable}, command, std::nullopt, ""},
      {"one byte more",
       {gone("/sim/a"), gone("/sim/c"), gone(std::nullopt), usable},
       command,
       1'000'001,
       "3 simulators whose runtime is gone, so they can't start."},
      {"one device", {gone("/sim/ok")}, command, 50'000'000, "1 simulator whose runtime is gone, so it can't start."},
      {"no delete command", {gone("/sim/ok")}, std::nullopt, std::nullopt, ""},
      {"only usable devices", {usable}, command, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = Simulators::unavailableItem(c.devices, specWith(c.deleteUnavailable), folderSize);
    ASSERT_EQ(item.has_value(), c.bytes.has_value());
    if (!item) continue;
    EXPECT_EQ(item->id, "simulators:unavailable");
    EXPECT_EQ(item->title, "Simulators Xcode can't use");
    EXPECT_EQ(item->subtitle, "simtool delete unavailable");
    EXPECT_EQ(item->bytes, *c.bytes);
    EXPECT_EQ(item->safety, DiskItem::Safety::safe);
    // Unlike a runtime item, this one starts out selected and has neither an in-use check nor
    // blocking processes, even though the spec names "Simulator".
    EXPECT_TRUE(item->selectedByDefault);
    EXPECT_EQ(item->notes, (std::vector<std::string>{c.firstNote, "Removed with Xcode's own tool."}));
    EXPECT_EQ(item->removal, Removal::command(command));
    EXPECT_FALSE(item->lastUsed);
    EXPECT_FALSE(item->inUseCheck);
    EXPECT_TRUE(item->blockingProcesses.empty());
  }
}

}  // namespace
}  // namespace lanternwick
