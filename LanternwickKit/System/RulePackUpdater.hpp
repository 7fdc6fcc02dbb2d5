#pragma once

// Newer signed copies of the rule pack. A check downloads the feed and its
// detached signature (the feed's address with ".sig" appended) and keeps the
// copy only when the Ed25519 signature verifies with the public key the app
// was built with, the pack validates, the app is new enough for it and its
// version is higher than the pack in use. The accepted copy is stored as
// "rulepack.json" and "rulepack.json.sig" in the updater's folder and offered
// again, verified anew, at every start while it is newer than the built-in
// pack.
//
// Nothing on disk changes unless every step passed. The signature is written
// first: a failure between the two writes leaves a pair that no longer
// verifies, so the built-in pack is used until the next good check.
//
// The fields are fixed at construction, so `loadInstalled` may run on any
// thread while no check is writing; `checkForUpdate` blocks its thread for
// the downloads (a background task), and its owner never runs two at once.

#include "LanternwickKit/System/RulePackStore.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lanternwick {

struct RulePackUpdateError {
  std::string message;

  bool operator==(const RulePackUpdateError&) const = default;
};

class RulePackUpdater {
 public:
  struct Configuration {
    std::string feedURL;
    std::string publicKey;  // Base64 of the raw 32-byte key; white space around it is ignored
    SemVer appVersion;
    std::string directory;  // where the accepted pack and its signature are kept
  };

  struct Outcome {
    enum class Kind { updated, upToDate, failed };
    Kind kind = Kind::failed;
    // updated: the stored pack's version; upToDate: the version in use;
    // failed: what stopped the check.
    std::string text;

    bool operator==(const Outcome&) const = default;
  };

  // Takes an address and gives its bytes.
  using Fetch = std::function<std::expected<std::string, RulePackUpdateError>(const std::string& address)>;

  // Why a downloaded or stored pack is refused: the signature or the app's
  // version (`RulePackUpdateError`), a document that is not a pack, or
  // validation (`RulePackError`); `errorMessage` gives its text.
  using VerifyError = std::variant<RulePackUpdateError, DecodingError, RulePackError>;

  static constexpr std::chrono::seconds downloadTimeLimit{20};

  // The configuration the app is built with: the feed address and public key
  // of the build settings, the app's version (0.1.0 when unreadable) and
  // `directory`; nothing unless the build names both the address and the key.
  static std::optional<Configuration> builtConfiguration(std::string directory);

  // Without a fetch operation the updater uses `download`.
  RulePackUpdater(Configuration configuration, RulePack bundled, Fetch fetch = {});

  const Configuration& configuration() const { return configuration_; }
  const RulePack& bundled() const { return bundled_; }

  // The stored copy when it verifies and is newer than the built-in pack,
  // else the built-in pack. Never fails: any problem means the built-in pack.
  RulePack loadInstalled() const;

  // Never fails: every failure is an outcome with its text. The new pack is
  // handed over only through the files; the caller reloads it with
  // `loadInstalled`.
  Outcome checkForUpdate() const;

  [[nodiscard]] std::expected<RulePack, VerifyError> verifiedPack(std::string_view bytes,
                                                                  std::string_view signature) const;

  // One GET of the address within the time limit, as "Lanternwick/<app
  // version>"; an answer outside 200 to 299 fails with "The server answered
  // <code>", a transfer that fails with its own text.
  [[nodiscard]] static std::expected<std::string, RulePackUpdateError> download(
      const Configuration& configuration, const std::string& address,
      std::chrono::milliseconds timeLimit = downloadTimeLimit);

 private:
  // The pack in use and its version text.
  RulePack packInUse() const;

  Configuration configuration_;
  Fetch fetch_;
  RulePack bundled_;
};

}  // namespace lanternwick
