// Ed25519 signatures from a well-kept library, never our own: libcrypto on
// POSIX, libgcrypt (Debian's MinGW build, linked statically) on Windows,
// whose own CNG has no Ed25519. Keys and signatures are raw bytes: a secret
// key is its 32-byte seed, a public key 32 bytes, a signature 64 bytes, as
// RFC 8032 defines them. SHA-512 comes along, for the key files' checksum.
//
// Free functions without state; safe from any thread.
#ifndef RANVIK_PLATFORM_SIGNATURE_H_
#define RANVIK_PLATFORM_SIGNATURE_H_

#include <cstddef>
#include <string>

#include "platform/status.h"

namespace platform {

constexpr size_t kEd25519SeedSize = 32;
constexpr size_t kEd25519PublicKeySize = 32;
constexpr size_t kEd25519SignatureSize = 64;

// A new key pair from the system's source of random bytes.
ranvik::Status GenerateEd25519Key(std::string* seed, std::string* publicKey);

// The signature of `message` by the key of `seed`.
ranvik::Status SignEd25519(const std::string& seed, const std::string& message, std::string* signature);

// *valid true when `signature` is the key's signature of `message`. A
// signature or key of the wrong size is not valid; only a failure of the
// library itself is a failed Status.
ranvik::Status VerifyEd25519(const std::string& publicKey, const std::string& message, const std::string& signature,
                             bool* valid);

// The SHA-512 of `bytes`, 64 raw bytes.
ranvik::Status Sha512OfBytes(const std::string& bytes, std::string* digest);

}  // namespace platform

#endif  // RANVIK_PLATFORM_SIGNATURE_H_
