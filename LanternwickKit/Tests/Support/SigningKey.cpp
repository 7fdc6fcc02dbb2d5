/*
 * Makes an Ed25519 key pair with OpenSSL for each object and hands out its raw public key and raw
 * detached signatures. A failure to generate, export or sign is recorded as a test failure and the
 * code runs on.
 */
#include "LanternwickKit/Tests/Support/SigningKey.hpp"

#include <gtest/gtest.h>

#include <openssl/evp.h>

namespace lanternwick {

SigningKey::SigningKey() {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EXPECT_TRUE(context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key_) == 1);
  EVP_PKEY_CTX_free(context);
}

SigningKey::~SigningKey() { EVP_PKEY_free(key_); }

std::string SigningKey::publicKey() const {
  std::string bytes(32, '\0');
  std::size_t length = bytes.size();
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(bytes.data()), &length), 1);
  bytes.resize(length);
  return bytes;
}

std::string SigningKey::sign(std::string_view message) const {
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // The digest argument stays null because Ed25519 hashes the message itself; OpenSSL signs it in
  // the one EVP_DigestSign call, with no update step.
  EXPECT_EQ(EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_), 1);
  EXPECT_EQ(EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size()),
            1);
  EVP_MD_CTX_free(context);
  signature.resize(length);
  return signature;
}

}  // namespace lanternwick
