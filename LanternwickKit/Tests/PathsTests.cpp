/*
 * Checks the small platform helpers: filtering PATH, finding the home and XDG folders, converting
 * dates to and from seconds since 2001, wording error numbers and looking up build settings. The
 * folder helpers read the environment when called, so those tests set a variable through a scoped
 * object first and call the helper while it is alive. The other helpers get their input as
 * arguments, and edge values such as NaN or an unknown key are passed in directly.
 */
#include "LanternwickKit/Platform/BuildSettings.hpp"
#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "LanternwickKit/Platform/StartingPlace.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <optional>

namespace lanternwick {
namespace {

// Started from a project with "node_modules/.bin" on its PATH, the app keeps
// only the absolute folders, in their order.
TEST(PathsTests, TheAppsPathKeepsOnlyAbsoluteEntries) {
  struct Case {
    const char* name;
    const char* path;
    const char* kept;
  };
  // An empty entry counts as relative: "::/usr/bin::/bin:" splits into six entries, of which two
  // are kept and joined by a single colon. When nothing absolute is left the result is empty, with
  // no default path put in.
  const Case cases[] = {
      {"all absolute", "/usr/local/bin:/usr/bin:/bin", "/usr/local/bin:/usr/bin:/bin"},
      {"relative ones dropped", "node_modules/.bin:/usr/bin:./bin:bin:/bin", "/usr/bin:/bin"},
      {"empty entries mean the current folder", "::/usr/bin::/bin:", "/usr/bin:/bin"},
      {"nothing absolute", ".:node_modules/.bin", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(absolutePathVariable(c.path), c.kept);
  }
}

TEST(PathsTests, HomeFolderIsHOMEWithoutTrailingSlash) {
  ScopedVariable home("HOME", "/tmp/someone/");
  EXPECT_EQ(homeFolder(), "/tmp/someone");
}

TEST(PathsTests, RelativeOrMissingHOMEFallsBackToThePasswordDatabase) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  // Copied at once, because getpwuid returns a pointer to storage that a later call may overwrite,
  // and homeFolder may make such a call.
  std::string expected = entry->pw_dir;
  // The last value unsets HOME altogether, which must give the same answer as a relative or empty
  // one.
  for (std::optional<std::string> value :
       {std::optional<std::string>("relative/home"), std::optional<std::string>(""), std::optional<std::string>()}) {
    SCOPED_TRACE(value.value_or("(unset)"));
    ScopedVariable home("HOME", value);
    EXPECT_EQ(homeFolder(), expected);
  }
}

TEST(PathsTests, XDGFoldersIgnoreRelativeValues) {
  // Fixes the base of the default folders for the whole test; each case below sets only its own
  // XDG variable.
  ScopedVariable home("HOME", "/home/user");
  struct Case {
    const char* name;
    const char* variable;
    std::optional<std::string> value;
    std::string (*folder)();
    std::string expected;
  };
  // A relative or empty value is treated as if the variable were unset: "data" gives
  // /home/user/.local/share and is not joined to any folder. An absolute value loses its trailing
  // slash. The last three add the app's own folder to the base, and the state folder follows
  // XDG_DATA_HOME.
  const Case cases[] = {
      {"data unset", "XDG_DATA_HOME", std::nullopt, dataHome, "/home/user/.local/share"},
      {"data absolute", "XDG_DATA_HOME", "/srv/data/", dataHome, "/srv/data"},
      {"data relative", "XDG_DATA_HOME", "data", dataHome, "/home/user/.local/share"},
      {"data empty", "XDG_DATA_HOME", "", dataHome, "/home/user/.local/share"},
      {"cache unset", "XDG_CACHE_HOME", std::nullopt, cacheHome, "/home/user/.cache"},
      {"cache absolute", "XDG_CACHE_HOME", "/var/cache/u", cacheHome, "/var/cache/u"},
      {"cache relative", "XDG_CACHE_HOME", ".cache", cacheHome, "/home/user/.cache"},
      {"config unset", "XDG_CONFIG_HOME", std::nullopt, configHome, "/home/user/.config"},
      {"config absolute", "XDG_CONFIG_HOME", "/etc/u", configHome, "/etc/u"},
      {"config relative", "XDG_CONFIG_HOME", "cfg", configHome, "/home/user/.config"},
      {"state folder", "XDG_DATA_HOME", "/d", stateFolder, "/d/Lanternwick"},
      {"cache folder", "XDG_CACHE_HOME", std::nullopt, cacheFolder, "/home/user/.cache/Lanternwick"},
      {"config folder", "XDG_CONFIG_HOME", "x/y", configFolder, "/home/user/.config/Lanternwick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable variable(c.variable, c.value);
    EXPECT_EQ(c.folder(), c.expected);
  }
}

TEST(PathsTests, ReferenceDatesCountFromTheStartOf2001) {
  using namespace std::chrono;
  auto start2001 = sys_days(year(2001) / January / 1);
  EXPECT_EQ(secondsSinceReferenceDate(start2001), 0.0);
  // From 1970 to 2001 there are 31 years with 8 leap days, 11323 days of 86400 seconds, which
  // makes 978307200.
  EXPECT_EQ(secondsSinceReferenceDate(sys_days(year(1970) / January / 1)), -978307200.0);
  // Half a second is exact in binary floating point, so comparing for equality works here in both
  // directions.
  EXPECT_EQ(secondsSinceReferenceDate(start2001 + days(1) + milliseconds(500)), 86400.5);
  EXPECT_EQ(dateFromReferenceSeconds(86400.5), start2001 + days(1) + milliseconds(500));
  // Turning NaN or an out-of-range double into an integer is undefined in C++, so these inputs
  // need handling before the conversion. NaN becomes the reference date itself, and huge values
  // become dates far off in their own direction.
  EXPECT_EQ(dateFromReferenceSeconds(std::nan("")), start2001);
  EXPECT_GT(dateFromReferenceSeconds(1e300), sys_days(year(2200) / January / 1));
  EXPECT_LT(dateFromReferenceSeconds(-INFINITY), sys_days(year(1800) / January / 1));
}

TEST(PathsTests, ErrorTextWordsTheErrorNumber) {
  EXPECT_EQ(errorText(ENOENT), "No such file or directory");
  EXPECT_EQ(errorText(EACCES), "Permission denied");
  // A number the system has no name for must still give some text; the wording is left open.
  EXPECT_FALSE(errorText(99999).empty());
}

TEST(PathsTests, BuildSettingsAnswerTheSixKeys) {
  ASSERT_TRUE(buildSetting("CFBundleShortVersionString").has_value());
  // Only the short version must have content. For the other five keys an empty value passes, as
  // long as the key is known.
  EXPECT_FALSE(buildSetting("CFBundleShortVersionString")->empty());
  EXPECT_TRUE(buildSetting("CFBundleVersion").has_value());
  EXPECT_TRUE(buildSetting("LWRulePackURL").has_value());
  EXPECT_TRUE(buildSetting("LWRulePackPublicKey").has_value());
  EXPECT_TRUE(buildSetting("LWAppGroup").has_value());
  EXPECT_TRUE(buildSetting("LWPrivacyURL").has_value());
  // An unknown key gives no value at all, which callers can tell apart from a known key with an
  // empty value.
  EXPECT_EQ(buildSetting("CFBundleIdentifier"), std::nullopt);
}

}  // namespace
}  // namespace lanternwick
