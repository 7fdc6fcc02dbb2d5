/*
 * Decides which rule pack is in use and replaces the stored copy when the feed offers a higher
 * version. Downloaded and stored bytes pass through the same `verifiedPack`, so a copy read back
 * from disk is held to the same checks as a fresh one. `checkForUpdate` first asks `packInUse` for
 * the version to beat, then fetches, verifies, compares and only at the end writes. It doesn't
 * change the updater itself: the two files carry the result to the next `loadInstalled`.
 */
#include "LanternwickKit/System/RulePackUpdater.hpp"

#include "LanternwickKit/Platform/Base64.hpp"
#include "LanternwickKit/Platform/BuildSettings.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/HTTPFetch.hpp"
#include "LanternwickKit/Platform/Signature.hpp"
#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {

namespace {

constexpr std::string_view packFileName = "rulepack.json";
constexpr std::string_view signatureFileName = "rulepack.json.sig";

RulePackUpdateError signatureMismatch() { return {"The rule pack's signature doesn't match"}; }

// White space and line breaks around a Base64 text are not part of it.
std::string_view trimmedBase64(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  // A text of blanks only ends here; `substr` would throw on a start of `npos`.
  if (first == std::string_view::npos) return {};
  // For " QUJD\n" the first kept index is 1 and the last is 4, so 4 - 1 + 1 = 4 characters remain.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::optional<RulePackUpdater::Configuration> RulePackUpdater::builtConfiguration(std::string directory) {
  // An absent setting and an empty one are treated alike: either turns updates off.
  const std::string_view feed = buildSetting(buildSettingKey::rulePackURL).value_or("");
  const std::string_view key = buildSetting(buildSettingKey::rulePackPublicKey).value_or("");
  if (feed.empty() || key.empty()) return std::nullopt;
  const SemVer version =
      SemVer::parse(buildSetting(buildSettingKey::shortVersion).value_or("")).value_or(SemVer{0, 1, 0});
  return Configuration{std::string(feed), std::string(key), version, std::move(directory)};
}

RulePackUpdater::RulePackUpdater(Configuration configuration, RulePack bundled, Fetch fetch)
    : configuration_(std::move(configuration)), fetch_(std::move(fetch)), bundled_(std::move(bundled)) {
  // The default fetch holds its own copy of the configuration, not `this`, so it stays valid when
  // the updater is copied or moved. It copies the member because the constructor's parameter has
  // already been moved from.
  if (!fetch_) {
    fetch_ = [settings = configuration_](const std::string& address) {
      return download(settings, address);
    };
  }
}

std::expected<std::string, RulePackUpdateError> RulePackUpdater::download(const Configuration& configuration,
                                                                          const std::string& address,
                                                                          std::chrono::milliseconds timeLimit) {
  HTTPRequest request;
  request.url = address;
  request.headers = {{"User-Agent", "Lanternwick/" + configuration.appVersion.description()}};
  request.timeLimit = timeLimit;
  auto response = fetchHTTP(request);
  if (!response) return std::unexpected(RulePackUpdateError{response.error().message});
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(RulePackUpdateError{"The server answered " + std::to_string(response->status)});
  }
  return std::move(response->body);
}

// Runs the checks from the outside in: signature, decoding, validation, then the app's version.
// The bytes reach the decoder only after the signature has matched, and a key or signature that
// isn't Base64 gives the same error as one that doesn't match.
std::expected<RulePack, RulePackUpdater::VerifyError> RulePackUpdater::verifiedPack(std::string_view bytes,
                                                                                    std::string_view signature) const {
  const std::optional<std::string> key = decodeBase64(trimmedBase64(configuration_.publicKey));
  if (!key) return std::unexpected(signatureMismatch());
  const std::optional<std::string> signatureBytes = decodeBase64(trimmedBase64(signature));
  if (!signatureBytes) return std::unexpected(signatureMismatch());
  // Over the bytes exactly as received: not re-encoded, not trimmed.
  if (!verifyEd25519Signature(*key, *signatureBytes, bytes)) return std::unexpected(signatureMismatch());

  auto pack = RulePack::decode(bytes);
  if (!pack) return std::unexpected(std::move(pack.error()));
  std::vector<std::string> problems = pack->validate();
  if (!problems.empty()) return std::unexpected(RulePackError{RulePackError::Kind::invalid, std::move(problems)});
  if (pack->minAppVersion) {
    const std::optional<SemVer> minimum = SemVer::parse(*pack->minAppVersion);
    // The minimum itself is enough: a pack that asks for 0.2.0 is refused by app 0.1.0 and
    // accepted by 0.2.0.
    if (minimum && configuration_.appVersion < *minimum) {
      return std::unexpected(
          RulePackUpdateError{"This rule pack needs Lanternwick " + minimum->description() + " or later"});
    }
  }
  return std::move(*pack);
}

RulePack RulePackUpdater::packInUse() const {
  const std::string folder = configuration_.directory + "/";
  auto bytes = readFile(folder + std::string(packFileName));
  auto signature = readFile(folder + std::string(signatureFileName));
  // Either file alone is useless, so a missing or unreadable one means the built-in pack.
  if (!bytes || !signature || !isValidUTF8(*signature)) return bundled_;
  auto stored = verifiedPack(*bytes, *signature);
  if (!stored) return bundled_;
  const std::optional<SemVer> storedVersion = SemVer::parse(stored->version);
  const std::optional<SemVer> bundledVersion = SemVer::parse(bundled_.version);
  // The stored copy must be strictly newer. Stored 1.3.0 wins over built-in 1.2.0, but at 1.3.0
  // against 1.3.0 the built-in pack is used, so an app release that catches up takes over from an
  // older download.
  if (!storedVersion || !bundledVersion || !(*bundledVersion < *storedVersion)) return bundled_;
  return std::move(*stored);
}

RulePack RulePackUpdater::loadInstalled() const { return packInUse(); }

RulePackUpdater::Outcome RulePackUpdater::checkForUpdate() const {
  using Kind = Outcome::Kind;
  // Read before the download, so the comparison below is with the pack that `loadInstalled` would
  // give now.
  const std::string currentVersion = packInUse().version;

  auto bytes = fetch_(configuration_.feedURL);
  if (!bytes) return {Kind::failed, bytes.error().message};
  auto signatureBytes = fetch_(configuration_.feedURL + ".sig");
  if (!signatureBytes) return {Kind::failed, signatureBytes.error().message};
  // The repaired text is both what gets verified and what gets stored, so the UTF-8 check in
  // `packInUse` holds for the file written here.
  const std::string signature = repairedUTF8(*signatureBytes);

  auto pack = verifiedPack(*bytes, signature);
  if (!pack) return {Kind::failed, errorMessage(pack.error())};

  const std::optional<SemVer> downloaded = SemVer::parse(pack->version);
  const std::optional<SemVer> current = SemVer::parse(currentVersion);
  // An equal or lower version is no update, which also keeps an older signed pack from replacing a
  // newer one.
  if (!downloaded || !current || !(*current < *downloaded)) return {Kind::upToDate, currentVersion};

  // The folder is made only once there is something to store, so a check that finds no update
  // leaves none behind.
  if (auto created = createFolders(configuration_.directory); !created) return {Kind::failed, created.error().message};
  const std::string folder = configuration_.directory + "/";
  if (auto written = writeStateFileAtomically(folder + std::string(signatureFileName), signature); !written) {
    return {Kind::failed, written.error().message};
  }
  // Stored exactly as received, since the signature covers these very bytes and is checked against
  // them again on reading.
  if (auto written = writeStateFileAtomically(folder + std::string(packFileName), *bytes); !written) {
    return {Kind::failed, written.error().message};
  }
  return {Kind::updated, pack->version};
}

}  // namespace lanternwick
