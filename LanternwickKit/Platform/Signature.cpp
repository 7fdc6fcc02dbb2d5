#include "LanternwickKit/Platform/Signature.hpp"

#include "LanternwickKit/Platform/Handle.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace lanternwick {

namespace {

constexpr std::size_t publicKeyLength = 32;
constexpr std::size_t signatureLength = 64;

using Key = Handle<EVP_PKEY, EVP_PKEY_free>;
using VerifyContext = Handle<EVP_MD_CTX, EVP_MD_CTX_free>;

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

bool verifyEd25519Signature(std::string_view publicKey, std::string_view signature, std::string_view message) {
  if (publicKey.size() != publicKeyLength || signature.size() != signatureLength) return false;
  const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(publicKey), publicKey.size()));
  if (!key) {
    ERR_clear_error();
    return false;
  }
  const VerifyContext context(EVP_MD_CTX_new());
  if (!context) return false;
  // Ed25519 hashes the message itself: no digest is named, and the whole
  // message goes through one call.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  const bool valid =
      EVP_DigestVerify(context.get(), bytesOf(signature), signature.size(), bytesOf(message), message.size()) == 1;
  // A refused signature leaves its reason on this thread's OpenSSL error
  // queue, where a later, unrelated call would find it.
  ERR_clear_error();
  return valid;
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  constexpr std::string_view hex = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0xF];
  }
  return text;
}

}  // namespace lanternwick
