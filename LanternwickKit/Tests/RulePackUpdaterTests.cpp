/*
 * Runs the updater against a local server, with a pack and a signature that the tests serve
 * themselves. checkForUpdate is judged by its outcome and by what it leaves on disk, loadInstalled
 * by which pack it picks. Three versions play against each other: the bundled pack, a copy stored
 * by an earlier check, and the one on the feed. Each test gets a fresh fixture, so server, key and
 * folder aren't shared between tests.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/RulePackUpdater.hpp"
#include "LanternwickKit/Tests/Support/BuiltInPack.hpp"
#include "LanternwickKit/Tests/Support/LoopbackHTTPServer.hpp"
#include "LanternwickKit/Tests/Support/SigningKey.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace lanternwick {
namespace {

using Kind = RulePackUpdater::Outcome::Kind;
using Reply = LoopbackHTTPServer::Reply;

// Replaces the minimum app version as well as the pack version. With the default the built-in
// pack's own minimum is dropped, so it can't influence a case that is about something else.
RulePack packWithVersion(const std::string& version, std::optional<std::string> minAppVersion = std::nullopt) {
  RulePack pack = builtInPack();
  pack.version = version;
  pack.minAppVersion = std::move(minAppVersion);
  return pack;
}

// Signatures are made over this exact text, so the same string has to be both signed and served or
// stored.
std::string packText(const RulePack& pack) { return writeJSON(pack.jsonValue()); }

// Every file below a folder with its bytes.
std::map<std::string, std::string> contentsOf(const std::string& folder) {
  // Folders are recorded as "/" and unreadable files as "?", so a new empty folder also changes
  // the result. A folder that doesn't exist gives an empty map.
  std::map<std::string, std::string> contents;
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    contents[entry.path().string()] = entry.is_regular_file() ? readFile(entry.path().string()).value_or("?") : "/";
  }
  return contents;
}

class RulePackUpdaterTests : public ::testing::Test {
 protected:
  // The feed on the test's server, signed by the test's key, with the
  // signature file ending in a line feed as publishers' tools write it.
  void publish(const std::string& text) {
    // The signature covers the text exactly as served; the line feed is added only to the
    // signature file.
    server.route("/rulepack.json", Reply{200, text});
    server.route("/rulepack.json.sig", Reply{200, key.signatureBase64(text) + "\n"});
  }

  // Built anew on each call but with the same folder and key, so a second updater in a test finds
  // what the first one stored, as after a restart.
  RulePackUpdater::Configuration configuration() const {
    // A key pasted with line breaks around it is as good as a bare one.
    return {server.url("/rulepack.json"), "\n  " + key.publicKeyBase64() + "\n", SemVer{1, 2, 0}, folder / "RulePack"};
  }

  // Keeps requests to the test's server from going through a proxy set in the environment. As the
  // first member it is constructed before the server and destroyed after it.
  ScopedVariable noProxy{"no_proxy", std::string("127.0.0.1")};
  LoopbackHTTPServer server;
  SigningKey key;
  TemporaryFolder folder;
  // The baseline that a stored copy has to beat in loadInstalled.
  RulePack bundled = packWithVersion("1.1.0");
};

TEST_F(RulePackUpdaterTests, ANewerSignedPackIsStoredAndOfferedAtTheNextStart) {
  const std::string text = packText(packWithVersion("1.5.0"));
  publish(text);
  RulePackUpdater updater(configuration(), bundled);
  // Nothing is stored yet, so the bundled pack is used.
  EXPECT_EQ(updater.loadInstalled().version, "1.1.0");

  EXPECT_EQ(updater.checkForUpdate(), (RulePackUpdater::Outcome{Kind::updated, "1.5.0"}));
  // Pack and signature are stored byte for byte, including the signature's line feed, so the copy
  // can be verified again when it is loaded.
  EXPECT_EQ(readFile(folder / "RulePack/rulepack.json"), text);
  EXPECT_EQ(readFile(folder / "RulePack/rulepack.json.sig"), key.signatureBase64(text) + "\n");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/rulepack.json");
  EXPECT_EQ(requests[1].path, "/rulepack.json.sig");
  // The version in the header is the app version from configuration(), not that of a pack.
  for (const auto& request : requests) EXPECT_EQ(request.header("User-Agent"), "Lanternwick/1.2.0");

  // The next start.
  RulePackUpdater restarted(configuration(), bundled);
  EXPECT_EQ(restarted.loadInstalled(), packWithVersion("1.5.0"));
  // The feed still serves 1.5.0, equal to the stored copy, so there is nothing to update.
  EXPECT_EQ(restarted.checkForUpdate(), (RulePackUpdater::Outcome{Kind::upToDate, "1.5.0"}));
  // A newer app whose own pack is newer still uses its own.
  RulePackUpdater upgraded(configuration(), packWithVersion("2.0.0"));
  EXPECT_EQ(upgraded.loadInstalled().version, "2.0.0");
}

TEST_F(RulePackUpdaterTests, ChecksThatFailOrFindNothingNewerChangeNothingOnDisk) {
  // A copy from an earlier check is in place; every case must leave it as it is.
  const std::string stored = packText(packWithVersion("1.3.0"));
  // The stored copy is 1.3.0, between the bundled 1.1.0 and the 1.6.0 that most cases offer. The
  // snapshot is taken after both files are written and is compared again after each case.
  ASSERT_TRUE(createFolders(folder / "RulePack"));
  ASSERT_TRUE(writeFileAtomically(folder / "RulePack/rulepack.json", stored));
  ASSERT_TRUE(writeFileAtomically(folder / "RulePack/rulepack.json.sig", key.signatureBase64(stored)));
  const auto before = contentsOf(folder.path());

  RulePack invalid = packWithVersion("1.6.0");
  // The loop signs this pack correctly, so the failure comes from validation and not from the
  // signature.
  invalid.schemaVersion = 2;
  const std::string newer = packText(packWithVersion("1.6.0"));
  struct Case {
    const char* name;
    std::string pack;
    // Empty: the test's key signs this case's own pack text, so the signature matches.
    std::string signature;
    int packStatus;
    int signatureStatus;
    std::string publicKey;  // empty: the test's key
    RulePackUpdater::Outcome outcome;
  };
  // The case with 1.2.9 is newer than the bundled pack but older than the stored 1.3.0. Its
  // outcome names 1.3.0, although loadInstalled isn't called first, so checkForUpdate takes the
  // stored copy into account by itself.
  const Case cases[] = {
      {"signed by another key",
       newer,
       SigningKey().signatureBase64(newer),
       200,
       200,
       "",
       {Kind::failed, "The rule pack's signature doesn't match"}},
      {"one byte more than was signed",
       newer + " ",
       key.signatureBase64(newer),
       200,
       200,
       "",
       {Kind::failed, "The rule pack's signature doesn't match"}},
      {"signature that is not Base64",
       newer,
       "not base64!",
       200,
       200,
       "",
       {Kind::failed, "The rule pack's signature doesn't match"}},
      {"key that is not Base64",
       newer,
       key.signatureBase64(newer),
       200,
       200,
       "%%%",
       {Kind::failed, "The rule pack's signature doesn't match"}},
      {"older than the stored copy", packText(packWithVersion("1.2.9")), "", 200, 200, "", {Kind::upToDate, "1.3.0"}},
      {"same version", stored, "", 200, 200, "", {Kind::upToDate, "1.3.0"}},
      {"needs a newer app",
       packText(packWithVersion("1.6.0", "9.0.0")),
       "",
       200,
       200,
       "",
       {Kind::failed, "This rule pack needs Lanternwick 9.0.0 or later"}},
      {"invalid",
       packText(invalid),
       "",
       200,
       200,
       "",
       {Kind::failed, "The rule pack has problems:\n- Pack schema version 2 is newer than this app supports (1)"}},
      {"server error on the pack", newer, "", 500, 200, "", {Kind::failed, "The server answered 500"}},
      {"no signature published", newer, "", 200, 404, "", {Kind::failed, "The server answered 404"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/rulepack.json", Reply{c.packStatus, c.pack});
    server.route("/rulepack.json.sig",
                 Reply{c.signatureStatus, c.signature.empty() ? key.signatureBase64(c.pack) : c.signature});
    auto settings = configuration();
    // Replaces only the key in the settings; the feed still serves what the case describes.
    if (!c.publicKey.empty()) settings.publicKey = c.publicKey;
    RulePackUpdater updater(settings, bundled);
    EXPECT_EQ(updater.checkForUpdate(), c.outcome);
    EXPECT_EQ(contentsOf(folder.path()), before);
  }
}

TEST_F(RulePackUpdaterTests, AFeedThatNeverAnswersTimesOutAndChangesNothing) {
  server.route("/rulepack.json", Reply{.neverAnswer = true});
  const auto settings = configuration();
  // The app's own download with a shorter limit, so the test needn't wait 20 seconds.
  RulePackUpdater updater(settings, bundled, [&settings](const std::string& address) {
    return RulePackUpdater::download(settings, address, std::chrono::seconds(1));
  });
  EXPECT_EQ(updater.checkForUpdate(),
            (RulePackUpdater::Outcome{Kind::failed, "No answer from " + settings.feedURL + " within 1 second."}));
  // Not even the folder may be created when the download fails.
  EXPECT_FALSE(std::filesystem::exists(folder / "RulePack"));
}

TEST_F(RulePackUpdaterTests, AStoredCopyIsUsedOnlyWhileItVerifiesAndIsNewer) {
  const std::string newer = packText(packWithVersion("1.4.0"));
  struct Case {
    const char* name;
    std::optional<std::string> pack;
    std::optional<std::string> signature;
    std::string used;
  };
  // Each case but the first breaks one condition and falls back to the bundled 1.1.0. The added
  // line feed no longer fits the signature. The 1.0.5 and "banana" packs are signed correctly, so
  // they are turned down for their version alone.
  const Case cases[] = {
      {"verified and newer", newer, key.signatureBase64(newer), "1.4.0"},
      {"signature missing", newer, std::nullopt, "1.1.0"},
      {"pack missing", std::nullopt, key.signatureBase64(newer), "1.1.0"},
      {"changed after signing", newer + "\n", key.signatureBase64(newer), "1.1.0"},
      {"older than the built-in pack", packText(packWithVersion("1.0.5")),
       key.signatureBase64(packText(packWithVersion("1.0.5"))), "1.1.0"},
      {"version that isn't one", packText(packWithVersion("banana")),
       key.signatureBase64(packText(packWithVersion("banana"))), "1.1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so a file that a case leaves out is really absent.
    TemporaryFolder state;
    auto settings = configuration();
    settings.directory = state.path();
    if (c.pack) {
      ASSERT_TRUE(writeFileAtomically(state / "rulepack.json", *c.pack));
    }
    if (c.signature) {
      ASSERT_TRUE(writeFileAtomically(state / "rulepack.json.sig", *c.signature));
    }
    EXPECT_EQ(RulePackUpdater(settings, bundled).loadInstalled().version, c.used);
  }
}

}  // namespace
}  // namespace lanternwick
