/*
 * Checks the functions that turn settings, a rule pack, a doctor report or build information into
 * what the settings screen shows, and those that apply an edit. No running model is needed: each
 * test passes plain values and compares what comes back. The editing functions return changed
 * settings for the caller to store, and folder functions take the home folder as an argument, so
 * the results don't depend on the machine's own. Refused input gives an empty optional, not an
 * error.
 */
#include "Lanternwick/Model/Settings/SettingsPresenter.hpp"
#include "Lanternwick/Model/Testing/ModelFakes.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// Sets only what these tests read. The version matters as well as the ports, since the rule pack
// text further down prints it.
RulePack packWithPorts(std::vector<std::int64_t> ports) {
  RulePack pack;
  pack.version = "1.1.0";
  pack.defaults.protectedPorts = std::move(ports);
  return pack;
}

// Spaces and tabs around the number are dropped, and one leading plus sign is allowed. What is
// left must be digits giving 1 to 65535, and the port must not be protected already.
TEST(SettingsPresenterTests, PortFieldAcceptsOnlyANewPortInRange) {
  const RulePack pack = packWithPorts({5432, 6379});
  AppSettings settings;
  settings.extraProtectedPorts = {9000};
  struct Case {
    std::string typed;
    bool withPack;
    std::optional<std::int64_t> port;
  };
  // A line break is not trimmed, unlike a tab. The 20-digit numbers don't fit in 64 bits and must
  // be refused, not wrapped or cut to something in range. The last case repeats an accepted number
  // without a pack, where nothing can be added because the defaults to compare with are unknown.
  const Case cases[] = {
      {" 8080\t", true, 8080},
      {"+8080", true, 8080},
      {"\t 1 ", true, 1},
      {"65535", true, 65535},
      {"", true, std::nullopt},
      {" \t ", true, std::nullopt},
      {"0", true, std::nullopt},
      {"65536", true, std::nullopt},
      {"-1", true, std::nullopt},
      {"-0", true, std::nullopt},
      {"80a", true, std::nullopt},
      {"8 080", true, std::nullopt},
      {"+-80", true, std::nullopt},
      {"++80", true, std::nullopt},
      {"\n8080", true, std::nullopt},
      {"0x50", true, std::nullopt},
      {"99999999999999999999", true, std::nullopt},
      {"-99999999999999999999", true, std::nullopt},
      {"5432", true, std::nullopt},  // a pack default
      {"9000", true, std::nullopt},  // added before
      {"8080", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"" + (c.withPack ? "" : " without a pack"));
    const RulePack* loaded = c.withPack ? &pack : nullptr;
    EXPECT_EQ(portToAdd(c.typed, loaded, settings), c.port);
    // The check for whether adding is possible has to agree with the parsing, or the screen could
    // offer an add that does nothing.
    EXPECT_EQ(canAddPort(c.typed, loaded, settings), c.port.has_value());
  }
}

TEST(SettingsPresenterTests, ChipsAreAscendingWithDefaultsLocked) {
  AppSettings settings;
  settings.extraProtectedPorts = {8080, 6379, 8080, 3};
  // Defaults and extras are merged, sorted and stripped of duplicates. 6379 is in both lists and
  // comes out once, locked, so the pack's claim wins; 8080 was stored twice and gives one chip.
  EXPECT_EQ(portChips(packWithPorts({6379, 5432}), settings),
            (std::vector<PortChip>{{3, false}, {5432, true}, {6379, true}, {8080, false}}));
  // Both copies of 8080 go, so its chip can't come back. The others keep their stored order, as
  // sorting is only for the chips.
  EXPECT_EQ(withoutPort(settings, 8080).extraProtectedPorts, (std::vector<std::int64_t>{6379, 3}));
  EXPECT_EQ(withPort({}, 8080).extraProtectedPorts, std::vector<std::int64_t>{8080});
}

// The port is written as plain digits with no grouping, so 65535 has no separator in any of the
// three texts.
TEST(SettingsPresenterTests, AChipSaysItsPortAndWhatRemovingItDoes) {
  struct Case {
    std::int64_t port;
    PortChipTexts texts;
  };
  const Case cases[] = {
      {1, {"1", "Remove 1", "Remove port 1"}},
      {8080, {"8080", "Remove 8080", "Remove port 8080"}},
      {65535, {"65535", "Remove 65535", "Remove port 65535"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(portChipTexts(c.port), c.texts);
  }
}

TEST(SettingsPresenterTests, ProjectCountFollowsTheReport) {
  DoctorReport report;
  // From these, "~" counts the first four, since the home folder is itself a project and the last
  // lies elsewhere. "~/Code" counts two: "/home/a/Codes/w" begins with the same letters but isn't
  // inside that folder.
  report.projects = {"/home/a", "/home/a/Code/x", "/home/a/Code/y/z", "/home/a/Codes/w", "/srv/code/app"};
  struct Case {
    std::string name;
    std::string folder;
    bool withReport;
    std::string text;
  };
  const Case cases[] = {
      {"no report yet", "~/Code", false, ""},
      {"home counts itself and everything under it", "~", true, "4 projects"},
      {"a sibling that shares the prefix doesn't count", "~/Code", true, "2 projects"},
      {"written out in full", "/home/a/Code", true, "2 projects"},
      {"a trailing slash names the same folder", "/home/a/Codes/", true, "1 project"},
      {"outside the home", "/srv/code", true, "1 project"},
      {"nothing under it", "/opt", true, "0 projects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a report the text is empty, which is not the same as "0 projects" for a report that
    // found none there.
    EXPECT_EQ(projectCountText(c.folder, c.withReport ? std::optional(report) : std::nullopt, "/home/a"), c.text);
  }
  EXPECT_EQ(projectCountText(12), "12 projects");
  EXPECT_EQ(projectCountText(1), "1 project");
  EXPECT_EQ(projectCountText(0), "0 projects");
}

// A picked path is tidied ("." parts and extra slashes go) and its home part becomes "~" before it
// is compared with the stored folders. So "/home/a/Code" is refused because "~/Code" is there.
// "/home/ab" stays whole, because the home folder must match as a complete path part.
TEST(SettingsPresenterTests, PickedFoldersAreStoredShortAndOnce) {
  AppSettings settings;
  settings.watchedFolders = {"~/Code", "/srv/code"};
  struct Case {
    std::string picked;
    std::optional<std::string> added;
  };
  const Case cases[] = {
      {"/home/a/Projects/", "~/Projects"},
      {"/home/a/./Projects//", "~/Projects"},
      {"/home/a", "~"},
      {"/home/ab", "/home/ab"},
      {"/home/a/Code", std::nullopt},
      {"/srv/code/", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    const auto changed = withPickedFolder(settings, c.picked, "/home/a");
    // Stops the test on a mismatch, so the expected folder read below is known to be present.
    ASSERT_EQ(changed.has_value(), c.added.has_value());
    if (changed) {
      EXPECT_EQ(changed->watchedFolders.back(), *c.added);
    }
  }
  // A folder stored twice is removed entirely by one call.
  settings.watchedFolders = {"~/Code", "/srv/code", "~/Code"};
  EXPECT_EQ(withoutFolder(settings, "~/Code").watchedFolders, std::vector<std::string>{"/srv/code"});
  EXPECT_EQ(withHiddenSuggestion(settings, "~/x").dismissedSuggestions, std::vector<std::string>{"~/x"});
}

TEST(SettingsPresenterTests, VersionAndRulePackTexts) {
  RulePack pack = packWithPorts({});
  // Only the number of rules is shown, so 42 default-made ones will do.
  pack.rules.resize(42);
  EXPECT_EQ(rulePackDetail(pack), "1.1.0 \u00b7 42 rules");

  FakeBuildInfo build;
  EXPECT_EQ(appVersionText(build), "0.1.0 (1)");
  build.keys = {{"CFBundleShortVersionString", "2.3.0"}, {"CFBundleVersion", "87"}};
  EXPECT_EQ(appVersionText(build), "2.3.0 (87)");
}

TEST(SettingsPresenterTests, PrivacyRowOnlyForAWebAddress) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"not a url", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:x", std::nullopt},
      {"https:///no-host", std::nullopt},
      {"https://lanternwick.example/privacy", "https://lanternwick.example/privacy"},
      {"http://lanternwick.example/p", "http://lanternwick.example/p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(missing)"));
    FakeBuildInfo build;
    // A missing value leaves the key out altogether, which tests something different from a key
    // holding an empty text.
    if (c.value) build.keys["LWPrivacyURL"] = *c.value;
    EXPECT_EQ(privacyURL(build), c.url);
  }
}

TEST(SettingsPresenterTests, ShortcutLabelsAndCaps) {
  struct Case {
    HotKeyChoice choice;
    std::string label;
    std::vector<std::string> caps;
  };
  // The label is the caps joined by plus signs, except for "off", which has a label but no caps to
  // draw.
  const Case cases[] = {
      {HotKeyChoice::off, "Off", {}},
      {HotKeyChoice::controlOptionCommandA, "Ctrl+Alt+Super+A", {"Ctrl", "Alt", "Super", "A"}},
      {HotKeyChoice::optionCommandA, "Alt+Super+A", {"Alt", "Super", "A"}},
      {HotKeyChoice::controlOptionSpace, "Ctrl+Alt+Space", {"Ctrl", "Alt", "Space"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(hotKeyLabel(c.choice), c.label);
    EXPECT_EQ(hotKeyCaps(c.choice), c.caps);
  }
}

}  // namespace
}  // namespace lanternwick
