/*
 * Checks which paths `Protection` refuses to touch and the exact sentence it gives for each
 * refusal. Each test builds a `Protection` from a list of protected paths, a list of secret file
 * name patterns and a home folder, then compares its answers with a table of expected ones. The
 * sentence constants and the two small builders below supply the expected text, so a change of
 * wording in `Protection` must be repeated there. One test makes real folders and links on disk,
 * because its answers depend on where the links lead; the others use paths that need not exist.
 */
#include "LanternwickKit/Disk/Protection.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

// Expected for the home folder, for each folder above it up to "/", and also for an empty path.
const std::string homeSentence = "Lanternwick never removes your home folder or anything that holds it.";
const std::string secretSentence = "It looks like a file with keys or passwords, so Lanternwick left it alone.";
// Expected for a relative path, a literal "~/" path, and a path whose last part is "." or "..".
const std::string unclearSentence = "It isn't a full path to one file or folder, so Lanternwick left it alone.";

// For a path that is a protected entry or lies below it. `shown` is the entry as the user reads
// it: with "~" when it is under the home folder, otherwise in full, and without a final "/".
std::string inside(const std::string& shown) {
  return shown + " holds sign-ins or keys, so Lanternwick never touches it.";
}
// The opposite direction: the path lies above a protected entry, so removing it would take the
// entry along.
std::string holds(const std::string& shown) {
  return "It holds " + shown + ", which has sign-ins or keys, so Lanternwick left it alone.";
}

struct Case {
  std::string path;
  // `std::nullopt` means that `Protection` has no objection to the path.
  std::optional<std::string> expected;
};

void expectReasons(const Protection& protection, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The trace names the path because a failing row is reported from the same line as the others;
    // EXPECT rather than ASSERT lets the remaining rows run.
    SCOPED_TRACE("path \"" + c.path + "\"");
    EXPECT_EQ(protection.reason(c.path), c.expected);
  }
}

TEST(ProtectionTests, RefusesTheHomeFolderTheNeverTouchPathsAndSecretLookingFiles) {
  // The entries mix final slashes, a bare "~" and a pattern with an unclosed bracket. That pattern
  // must not disturb its neighbours: ".env" comes after it and still matches below.
  const Protection protection(
      std::vector<std::string>{"~/.ssh", "~/Library/Keychains/", "/etc/ssl/private/", "~/.config/gh", "~/.config", "~"},
      std::vector<std::string>{"*.pem", "id_rsa*", "[unclosed", ".env"}, "/Users/me/");
  EXPECT_EQ(protection.home(), "/Users/me");
  // "~/" is expanded against the home folder and final slashes are dropped, but a bare "~" stays
  // as it is. It therefore doesn't protect the whole home folder: "/Users/me/work" is allowed
  // below.
  EXPECT_EQ(protection.paths(),
            (std::vector<std::string>{"/Users/me/.ssh", "/Users/me/Library/Keychains", "/etc/ssl/private",
                                      "/Users/me/.config/gh", "/Users/me/.config", "~"}));
  // Paths are compared by whole parts, not by leading characters: "/Users/me/.ssh/config" is
  // refused, while "/Users/me/.sshx" and "/Users/me2" are not. Patterns must match the whole last
  // part, so "server.pem" is refused and "server.pem.bak" isn't.
  expectReasons(protection, {
                                {"/", homeSentence},
                                {"", homeSentence},
                                {"/Users", homeSentence},
                                {"/Users/", homeSentence},
                                {"/Users/me", homeSentence},
                                {"/Users/me/", homeSentence},
                                {"/Users/me//", homeSentence},
                                {"/Users/me/work", std::nullopt},
                                {"/Users/me2", std::nullopt},
                                {"/Use", std::nullopt},
                                {"/Users/me/.ssh", inside("~/.ssh")},
                                {"/Users/me/.ssh/config", inside("~/.ssh")},
                                {"/Users/me/.ssh/", inside("~/.ssh")},
                                {"/Users/me/.sshx", std::nullopt},
                                {"/Users/me/work/.ssh", std::nullopt},
                                {"/Users/me/Library", holds("~/Library/Keychains")},
                                {"/Users/me/Library/Caches", std::nullopt},
                                {"/etc/ssl/private/key", inside("/etc/ssl/private")},
                                {"/etc", holds("/etc/ssl/private")},
                                // Two entries concern the path: the first in the pack's order decides.
                                {"/Users/me/.config/gh/hosts.yml", inside("~/.config/gh")},
                                {"/Users/me/.config", holds("~/.config/gh")},
                                {"/Users/me/.config/other", inside("~/.config")},
                                {"/tmp/x/server.pem", secretSentence},
                                {"/tmp/x/id_rsa.pub", secretSentence},
                                {"/tmp/x/.env", secretSentence},
                                {"/tmp/x/.env.example", std::nullopt},
                                {"/tmp/x/server.pem.bak", std::nullopt},
                                {"/tmp/x/SERVER.PEM", std::nullopt},  // exact, case-sensitive
                                {"/tmp/x/keys.pem/", secretSentence},
                            });
}

TEST(ProtectionTests, APackWithoutNeverTouchLeavesOnlyTheHomeRule) {
  // Nothing is protected by default beyond the home rule: without a spec, even ".ssh" in the home
  // folder and a ".pem" file are allowed.
  const Protection protection(std::optional<NeverTouchSpec>{}, "/home/me");
  expectReasons(protection, {{"/home", homeSentence}, {"/home/me/.ssh", std::nullopt}, {"/x/a.pem", std::nullopt}});
  const Protection fromSpec(NeverTouchSpec{{"~/.aws"}, {"*.key"}}, "/home/me");
  expectReasons(fromSpec, {{"/home/me/.aws/credentials", inside("~/.aws")}, {"/x/a.key", secretSentence}});
}

// Paths that name a protected place in another spelling are refused like
// the plain spelling.
TEST(ProtectionTests, OtherSpellingsOfAProtectedPathAreRefused) {
  TemporaryFolder folder;
  const std::string home = folder / "me";
  fs::create_directories(home + "/.ssh");
  fs::create_directories(home + "/Library/Keychains");
  fs::create_directories(home + "/work/project");
  // This link points back at its own parent, so "code/code/.ssh" is a valid way to reach "~/.ssh"
  // and a path can pass through it repeatedly.
  fs::create_directory_symlink(home, home + "/code");                  // ~/code → ~
  fs::create_directory_symlink(home + "/.ssh", home + "/keys");        // ~/keys → ~/.ssh
  // Needs a file system that tells case apart; elsewhere "library" would already exist as
  // "Library" and creating the link would throw.
  fs::create_directory_symlink(home + "/Library", home + "/library");  // ~/library → ~/Library
  fs::create_directory_symlink(home, folder / "alias-home");           // a second name for the home folder
  const Protection protection(std::vector<std::string>{"~/.ssh", "~/Library/Keychains"},
                              std::vector<std::string>{"*.pem"}, home);
  // The home folder's own name lets a row climb out and come back: "work/../../me" goes from
  // `work` to the home folder, to its parent, and into the home folder again.
  const std::string homeName = fs::path(home).filename();
  // In "code/../.ssh", following the link first would make ".." the folder above the home folder,
  // where there is no ".ssh". The row is still refused, so the reading that simply cancels
  // "code/.." counts too. Parts that don't exist, as in "missing/folder/x", are no reason to
  // refuse.
  expectReasons(protection, {
                                {home + "/code/../.ssh", inside("~/.ssh")},
                                {"/" + home + "/.ssh", inside("~/.ssh")},
                                {home + "//.ssh", inside("~/.ssh")},
                                {home + "/./.ssh", inside("~/.ssh")},
                                {home + "/code/.ssh", inside("~/.ssh")},
                                {home + "/code/code/.ssh/id_ed25519", inside("~/.ssh")},
                                {home + "/keys/id_ed25519", inside("~/.ssh")},
                                {home + "/code/Library", holds("~/Library/Keychains")},
                                {home + "/work/../../" + homeName, homeSentence},
                                {home + "/code/work/..", unclearSentence},
                                {home + "/work/.", unclearSentence},
                                {"work/project", unclearSentence},
                                {"~/.ssh", unclearSentence},
                                {folder / "alias-home/.ssh", inside("~/.ssh")},
                                // A link at the end is moved as a link; with a final "/" it stands for its folder.
                                {home + "/code", std::nullopt},
                                {home + "/keys", std::nullopt},
                                {home + "/library", std::nullopt},
                                {home + "/code/", homeSentence},
                                {home + "/keys/", inside("~/.ssh")},
                                {home + "/library/", holds("~/Library/Keychains")},
                                {folder / "alias-home", std::nullopt},
                                {home + "/work/project", std::nullopt},
                                {home + "/code/work/project", std::nullopt},
                                {home + "/missing/folder/x", std::nullopt},
                            });

  // A home folder reached through a link protects its real place as well.
  const Protection throughLink(std::vector<std::string>{"~/.ssh"}, {}, folder / "alias-home");
  // The rows ask about the real path although the home folder was given by its other name, and the
  // sentence still shows the entry with "~".
  expectReasons(throughLink,
                {{home + "/.ssh", inside("~/.ssh")}, {home, homeSentence}, {home + "/work", std::nullopt}});
}

TEST(ProtectionTests, SecretFilesAndTheirMention) {
  const Protection protection(std::nullopt, std::vector<std::string>{"*.pem", "id_*"}, "/home/me");
  EXPECT_TRUE(protection.isSecretFileName("server.pem"));
  EXPECT_FALSE(protection.isSecretFileName("server.pem.txt"));
  // Matches come back as full paths in the order given. "/w/folder.pem/" is left out because its
  // final slash marks a folder, although `reason` does refuse such a path, as "keys.pem/" shows in
  // the first test.
  EXPECT_EQ(protection.secretFiles({"/w/a.pem", "/w/folder.pem/", "/w/notes.txt", "/w/.git/id_ed25519", "/w/b.pem"}),
            (std::vector<std::string>{"/w/a.pem", "/w/.git/id_ed25519", "/w/b.pem"}));
  struct ListCase {
    std::vector<std::string> paths;
    std::string expected;
  };
  // Only the first path is named, by its last part, and the rest are counted: three paths give
  // "and 2 more", one path gives no count, and an empty list gives empty text.
  const ListCase cases[] = {
      {{}, ""},
      {{"/w/a.pem"}, "`a.pem`"},
      {{"/w/a.pem", "/w/b.pem"}, "`a.pem` and 1 more"},
      {{"/w/x/id_rsa", "/w/a.pem", "/w/b.pem"}, "`id_rsa` and 2 more"},
  };
  for (const ListCase& c : cases) EXPECT_EQ(Protection::fileListText(c.paths), c.expected);
}

}  // namespace
}  // namespace lanternwick
