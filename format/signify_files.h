// The key and signature files of the signify tool (Debian's signify-openbsd),
// so that the standard tool verifies what the publisher signs and signs what
// a client verifies. Every file is two lines ended by LF: a comment line
// that begins with "untrusted comment: ", then the base64 of a binary record:
//
//   public key  "Ed", the 8-byte key number, the 32-byte Ed25519 public key
//   signature   "Ed", the key number of the key that made it, 64 bytes
//   secret key  "Ed", "BK", the 4-byte big-endian number of passphrase
//               rounds (0 here: the file's mode protects it, not a
//               passphrase), a 16-byte salt, an 8-byte checksum (the first
//               8 bytes of the SHA-512 of the next 64), the key number, the
//               32-byte seed and the 32-byte public key
//
// The key number tells a signature's key from another without trying it;
// ours is the first 8 bytes of the SHA-512 of the public key. The public
// key's base64 line alone (56 characters) is its one-line text, the form a
// client developer pastes into a configuration.
//
// Free functions without state; safe from any thread.
#ifndef RANVIK_FORMAT_SIGNIFY_FILES_H_
#define RANVIK_FORMAT_SIGNIFY_FILES_H_

#include <string>

#include "platform/status.h"

namespace ranvik {

struct PublicKey {
  std::string keyNumber;  // 8 bytes
  std::string key;        // 32 bytes
};

struct SecretKey {
  PublicKey publicKey;
  std::string seed;  // 32 bytes
};

struct Signature {
  std::string keyNumber;  // 8 bytes
  std::string signature;  // 64 bytes
};

// A new key pair, from the system's random source.
Status GenerateSecretKey(SecretKey* key);

// The public key's one line of text, without its LF.
std::string PublicKeyText(const PublicKey& key);

// The files, comment line included.
std::string EncodePublicKeyFile(const PublicKey& key);
Status EncodeSecretKeyFile(const SecretKey& key, std::string* text);
std::string EncodeSignatureFile(const Signature& signature, const std::string& publicKeyFileName);

// Each reads its file; the public key also from its line of text alone.
// kCorruption, saying what is wrong, for a text of another shape; a secret
// key that is protected by a passphrase, or whose checksum does not hold,
// is kInvalidArgument.
Status DecodePublicKey(const std::string& text, PublicKey* key);
Status DecodeSecretKeyFile(const std::string& text, SecretKey* key);
Status DecodeSignatureFile(const std::string& text, Signature* signature);

// The signature of `message` by `key`, and whether `signature` is the
// signature of `message` by `key` (its key number included).
Status SignMessage(const SecretKey& key, const std::string& message, Signature* signature);
Status VerifyMessage(const PublicKey& key, const std::string& message, const Signature& signature, bool* valid);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_SIGNIFY_FILES_H_
