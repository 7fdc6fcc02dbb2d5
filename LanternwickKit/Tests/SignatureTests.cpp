/*
 * Checks the pieces a signature check is built from: strict Base64 decoding, Ed25519 verification
 * and SHA-256 digests. The first two run through tables of accepted and refused inputs, with keys
 * made by the SigningKey helper, and the digests are compared with known values.
 */
#include "LanternwickKit/Platform/Base64.hpp"
#include "LanternwickKit/Platform/Signature.hpp"
#include "LanternwickKit/Tests/Support/SigningKey.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lanternwick {
namespace {

TEST(SignatureTests, Base64IsDecodedStrictly) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> bytes;
  };
  // "+/9A" stands for the values 62, 63, 61 and 0, whose 24 bits are the bytes fb ff 40. Empty
  // text decodes to an empty string, which is not the same as nullopt, a refusal.
  const Case cases[] = {
      {"empty", "", std::string()},
      {"no padding", "YWJj", "abc"},
      {"one pad", "YWI=", "ab"},
      {"two pads", "YQ==", "a"},
      {"every alphabet corner", "+/9A", std::string("\xfb\xff\x40", 3)},
      {"zero bytes", "AAAA", std::string(3, '\0')},
      {"missing padding", "YQ", std::nullopt},
      {"padding inside", "YQ==YWJj", std::nullopt},
      {"three pads", "Y===", std::nullopt},
      {"pad then letter", "YW=j", std::nullopt},
      {"url-safe alphabet", "-_9A", std::nullopt},
      {"white space inside", "YW Jj", std::nullopt},
      {"line break at the end", "YWJj\n", std::nullopt},
      {"not ASCII", "YWJ\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeBase64(c.text), c.bytes);
    if (c.bytes) {
      // Encoding has to give the same text back, so each accepted input is the one spelling of its
      // bytes.
      EXPECT_EQ(encodeBase64(*c.bytes), c.text) << "written back as it was read";
    }
  }
}

TEST(SignatureTests, OnlyTheKeysOwnSignatureOfTheExactBytesVerifies) {
  SigningKey key;
  SigningKey otherKey;
  const std::string message = "{\"version\":\"1.0.0\"}";
  const std::string signature = key.sign(message);
  // The short key and signature below are cut to 31 and 63 bytes, one less than these sizes.
  ASSERT_EQ(key.publicKey().size(), 32u);
  ASSERT_EQ(signature.size(), 64u);

  std::string flipped = signature;
  // Changes one bit and keeps the length, so only the verification itself can refuse it.
  flipped[10] = static_cast<char>(flipped[10] ^ 0x01);
  struct Case {
    const char* name;
    std::string publicKey;
    std::string signature;
    std::string message;
    bool valid;
  };
  // Each refused case changes one input of the valid first one. Wrong lengths must give false, not
  // an error.
  const Case cases[] = {
      {"the signed bytes", key.publicKey(), signature, message, true},
      {"one byte more", key.publicKey(), signature, message + "\n", false},
      {"another key", otherKey.publicKey(), signature, message, false},
      {"a flipped bit", key.publicKey(), flipped, message, false},
      {"a short key", key.publicKey().substr(0, 31), signature, message, false},
      {"a short signature", key.publicKey(), signature.substr(0, 63), message, false},
      {"no key", "", signature, message, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verifyEd25519Signature(c.publicKey, c.signature, c.message), c.valid);
  }
}

TEST(SignatureTests, SHA256FingerprintsAreTheStandardDigests) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace lanternwick
