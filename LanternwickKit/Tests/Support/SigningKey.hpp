#pragma once

// An Ed25519 key pair made for one test, to sign rule packs the way the
// publisher does: raw public key and detached signature as Base64 text.

#include "LanternwickKit/Platform/Base64.hpp"

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace lanternwick {

class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  std::string publicKey() const;  // 32 raw bytes
  std::string publicKeyBase64() const { return encodeBase64(publicKey()); }
  std::string sign(std::string_view message) const;  // 64 raw bytes
  std::string signatureBase64(std::string_view message) const { return encodeBase64(sign(message)); }

 private:
  EVP_PKEY* key_ = nullptr;
};

}  // namespace lanternwick
