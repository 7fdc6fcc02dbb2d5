// Feeds arbitrary bytes to the rule-pack update as the downloaded feed and its
// signature. The first byte picks how: bit 0 has the feed signed with the key
// the updater trusts (so the fuzzer reaches the pack's decoding, validation
// and versions), else the signature is the text after the first NUL byte;
// bit 1 has the signature's download fail. Beyond not crashing, it checks what
// the update promises: nothing is stored unless the trusted key signed it,
// what is stored is what the next start loads, and a refused feed leaves the
// pack in use as it was.

#include "LanternwickKit/System/RulePackUpdater.hpp"
#include "RuleEngine/Version/SemVer.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzFiles.hpp"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace lanternwick;

namespace {

// A fixed key, so a run repeats exactly (Ed25519 signatures are deterministic).
EVP_PKEY* trustedKey() {
  static EVP_PKEY* key = [] {
    unsigned char seed[32];
    for (unsigned index = 0; index < sizeof seed; ++index) seed[index] = static_cast<unsigned char>(index * 7 + 3);
    EVP_PKEY* made = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed);
    check(made != nullptr);
    return made;
  }();
  return key;
}

std::string base64(std::string_view bytes) {
  std::vector<unsigned char> text(4 * ((bytes.size() + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(length));
}

std::string publicKeyText() {
  std::string bytes(32, '\0');
  std::size_t length = bytes.size();
  check(EVP_PKEY_get_raw_public_key(trustedKey(), reinterpret_cast<unsigned char*>(bytes.data()), &length) == 1);
  bytes.resize(length);
  return base64(bytes);
}

std::string signature(std::string_view message) {
  std::string bytes(64, '\0');
  std::size_t length = bytes.size();
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  check(context != nullptr && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, trustedKey()) == 1);
  check(EVP_DigestSign(context, reinterpret_cast<unsigned char*>(bytes.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1);
  EVP_MD_CTX_free(context);
  bytes.resize(length);
  return base64(bytes);
}

RulePack bundledPack() {
  RulePack pack;
  pack.version = "1.0.0";
  return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string key = publicKeyText();
  const bool signedByTrustedKey = (data[0] & 1) != 0;
  const bool signatureUnreachable = (data[0] & 2) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string feed;
  std::string feedSignature;
  if (signedByTrustedKey) {
    feed = std::string(rest);
    feedSignature = signature(feed);
  } else {
    std::size_t split = rest.find('\0');
    feed = std::string(rest.substr(0, split));
    if (split != std::string_view::npos) feedSignature = std::string(rest.substr(split + 1));
  }

  const ScratchFolder& scratch = scratchFolder();
  scratch.clear();
  RulePackUpdater::Configuration configuration{"https://packs.invalid/rulepack.json", key, SemVer{1, 2, 0},
                                               scratch.path() + "/updates"};
  auto fetch = [&](const std::string& address) -> std::expected<std::string, RulePackUpdateError> {
    if (address == configuration.feedURL) return feed;
    if (address == configuration.feedURL + ".sig" && !signatureUnreachable) return feedSignature;
    return std::unexpected(RulePackUpdateError{"The server answered 404."});
  };
  const RulePack bundled = bundledPack();
  RulePackUpdater updater(configuration, bundled, fetch);

  const RulePackUpdater::Outcome outcome = updater.checkForUpdate();
  check(!outcome.text.empty() || outcome.kind == RulePackUpdater::Outcome::Kind::upToDate);
  const RulePack inUse = updater.loadInstalled();
  if (outcome.kind == RulePackUpdater::Outcome::Kind::updated) {
    check(signedByTrustedKey && !signatureUnreachable);
    check(updater.verifiedPack(feed, feedSignature).has_value());
    check(inUse.version == outcome.text);
    auto stored = SemVer::parse(inUse.version);
    check(stored.has_value() && *SemVer::parse(bundled.version) < *stored);
  } else {
    check(inUse == bundled);
  }
  if (!signedByTrustedKey) check(!updater.verifiedPack(feed, feedSignature).has_value());
  return 0;
}
