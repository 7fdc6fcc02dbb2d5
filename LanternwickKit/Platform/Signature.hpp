#pragma once

// Checking a detached Ed25519 signature, and SHA-256 fingerprints: the one
// place that calls OpenSSL.

#include <string>
#include <string_view>

namespace lanternwick {

// True only when `signature` (64 raw bytes) is a valid Ed25519 signature of
// exactly `message` under `publicKey` (32 raw bytes). A key or signature of
// the wrong length, or a key OpenSSL refuses, gives false.
bool verifyEd25519Signature(std::string_view publicKey, std::string_view signature, std::string_view message);

// The SHA-256 digest of the bytes, as 64 lower-case hex digits: a fingerprint
// to keep in place of a text that may hold a secret.
std::string sha256Hex(std::string_view bytes);

}  // namespace lanternwick
