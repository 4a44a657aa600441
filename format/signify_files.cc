/*
 * Reads and writes Ed25519 keys and signatures as signify's text files: a comment line, then a
 * binary record in base64. The Encode functions put a record together for FileOf; the Decode
 * functions let RecordOf unwrap it and check its size and algorithm, then cut out fields at fixed
 * offsets. A key number ties a signature to its key: SignMessage copies it from the key, and
 * VerifyMessage compares it before checking the signature itself.
 */
#include "format/signify_files.h"

#include <cstdint>

#include "platform/signature.h"

namespace ranvik {
namespace {

const char kCommentStart[] = "untrusted comment: ";
const char kAlgorithm[] = "Ed";
const char kKeyDerivation[] = "BK";
constexpr size_t kKeyNumberSize = 8;
constexpr size_t kSaltSize = 16;
constexpr size_t kChecksumSize = 8;
// With Ed25519's 32-byte keys and seeds and 64-byte signatures, the records have 42, 74 and 104
// bytes.
constexpr size_t kPublicRecordSize = 2 + kKeyNumberSize + platform::kEd25519PublicKeySize;
constexpr size_t kSignatureRecordSize = 2 + kKeyNumberSize + platform::kEd25519SignatureSize;
constexpr size_t kSecretRecordSize = 2 + 2 + 4 + kSaltSize + kChecksumSize + kKeyNumberSize +
                                     platform::kEd25519SeedSize + platform::kEd25519PublicKeySize;

const char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes) {
  std::string text;
  for (size_t k = 0; k < bytes.size(); k += 3) {
    const size_t count = bytes.size() - k < 3 ? bytes.size() - k : 3;
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < count ? static_cast<uint8_t>(bytes[k + j]) : 0u);
    }
    for (size_t j = 0; j < 4; ++j) {
      // A group of count bytes needs count + 1 digits, and '=' fills the rest. "Ed" makes the
      // group 0x456400, whose digits 17, 22 and 16 give "RWQ=".
      text.push_back(j <= count ? kBase64Digits[group >> (18 - 6 * j) & 63] : '=');
    }
  }
  return text;
}

// Strict base64 with its padding, as signify writes it; false for anything else.
bool FromBase64(const std::string& text, std::string* bytes) {
  bytes->clear();
  if (text.size() % 4 != 0) return false;
  for (size_t k = 0; k < text.size(); k += 4) {
    uint32_t group = 0;
    size_t padding = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[k + j];
      const char* digit = c == '\0' ? nullptr : std::char_traits<char>::find(kBase64Digits, 64, c);
      // '=' is padding in the third or fourth place of the last group and nowhere else. The next
      // line also refuses a digit after it, as in "RW=Q".
      const bool pads = c == '=' && k + 4 == text.size() && j >= 2;
      if ((digit == nullptr && !pads) || (padding > 0 && !pads)) return false;
      padding += pads ? 1 : 0;
      group = group << 6 | (digit == nullptr ? 0u : static_cast<uint32_t>(digit - kBase64Digits));
    }
    // Each '=' stands for one byte less: "RWQ=" gives back the two bytes 0x45 and 0x64.
    for (size_t j = 0; j < 3 - padding; ++j) bytes->push_back(static_cast<char>(group >> (16 - 8 * j) & 0xff));
  }
  return true;
}

// The comment must hold no line break, because RecordOf takes the record from after the first LF.
std::string FileOf(const std::string& comment, const std::string& record) {
  return kCommentStart + comment + "\n" + Base64(record) + "\n";
}

// The record of a file of two lines, or of a base64 line alone when
// `lineAlone`; checked for its size and algorithm.
Status RecordOf(const std::string& text, const char* what, size_t size, bool lineAlone, std::string* record) {
  std::string line = text;
  if (line.rfind(kCommentStart, 0) == 0) {
    const size_t end = line.find('\n');
    if (end == std::string::npos) return Status::Corruption(what, "no line after the comment");
    line = line.substr(end + 1);
  } else if (!lineAlone) {
    return Status::Corruption(what, "does not begin with \"" + std::string(kCommentStart) + "\"");
  }
  // One line, its LF (or the CR LF of a text edited on Windows) optional.
  const size_t end = line.find_first_of("\r\n");
  // After the first line break, further CR and LF characters alone may follow.
  if (end != std::string::npos && line.find_first_not_of("\r\n", end) != std::string::npos) {
    return Status::Corruption(what, "more than one line after the comment");
  }
  line = line.substr(0, end);
  if (!FromBase64(line, record)) return Status::Corruption(what, "not base64");
  // The exact size is what lets the Decode functions cut fields at fixed offsets without checking
  // lengths again.
  if (record->size() != size) {
    return Status::Corruption(what, std::to_string(record->size()) + " bytes instead of " + std::to_string(size));
  }
  if (record->compare(0, 2, kAlgorithm) != 0) return Status::Corruption(what, "not of the Ed25519 algorithm");
  return Status::OK();
}

std::string Checksum(const std::string& digest) { return digest.substr(0, kChecksumSize); }

}  // namespace

Status GenerateSecretKey(SecretKey* key) {
  RANVIK_RETURN_IF_ERROR(platform::GenerateEd25519Key(&key->seed, &key->publicKey.key));
  std::string digest;
  RANVIK_RETURN_IF_ERROR(platform::Sha512OfBytes(key->publicKey.key, &digest));
  // The key number is the start of the public key's SHA-512, so the same key gets the same number
  // again.
  key->publicKey.keyNumber = digest.substr(0, kKeyNumberSize);
  return Status::OK();
}

// The base64 line without comment or LF, a form that DecodePublicKey takes as well as the whole
// file.
std::string PublicKeyText(const PublicKey& key) { return Base64(kAlgorithm + key.keyNumber + key.key); }

std::string EncodePublicKeyFile(const PublicKey& key) {
  return FileOf("ranvik release public key", kAlgorithm + key.keyNumber + key.key);
}

Status EncodeSecretKeyFile(const SecretKey& key, std::string* text) {
  const std::string secret = key.seed + key.publicKey.key;
  std::string digest;
  RANVIK_RETURN_IF_ERROR(platform::Sha512OfBytes(secret, &digest));
  // The length is given because a literal of NULs would count as empty. Zero rounds mark a secret
  // that no passphrase encrypts, so the salt goes unused and is zero too.
  const std::string noRounds(4, '\0');
  *text = FileOf("ranvik release secret key", kAlgorithm + std::string(kKeyDerivation) + noRounds +
                                                   std::string(kSaltSize, '\0') + Checksum(digest) +
                                                   key.publicKey.keyNumber + secret);
  return Status::OK();
}

// The file name goes into the comment line alone; decoding and verifying do not look at it.
std::string EncodeSignatureFile(const Signature& signature, const std::string& publicKeyFileName) {
  return FileOf("verify with " + publicKeyFileName, kAlgorithm + signature.keyNumber + signature.signature);
}

Status DecodePublicKey(const std::string& text, PublicKey* key) {
  std::string record;
  RANVIK_RETURN_IF_ERROR(RecordOf(text, "public key", kPublicRecordSize, true, &record));
  key->keyNumber = record.substr(2, kKeyNumberSize);
  key->key = record.substr(2 + kKeyNumberSize);
  return Status::OK();
}

Status DecodeSecretKeyFile(const std::string& text, SecretKey* key) {
  std::string record;
  RANVIK_RETURN_IF_ERROR(RecordOf(text, "secret key", kSecretRecordSize, false, &record));
  if (record.compare(2, 2, kKeyDerivation) != 0) return Status::Corruption("secret key", "of another key derivation");
  // Comes before the checksum, which covers the plain secret: an encrypted one would otherwise be
  // reported as a checksum that does not hold.
  if (record.compare(4, 4, std::string(4, '\0')) != 0) {
    return Status::InvalidArgument("secret key", "protected by a passphrase, which a release cannot give");
  }
  // Skips the salt. The checksum starts at byte 24, the key number at 32, the seed at 40 and the
  // public key at 72, up to the record's end at 104.
  size_t at = 8 + kSaltSize;
  const std::string checksum = record.substr(at, kChecksumSize);
  at += kChecksumSize;
  key->publicKey.keyNumber = record.substr(at, kKeyNumberSize);
  at += kKeyNumberSize;
  const std::string secret = record.substr(at);
  std::string digest;
  RANVIK_RETURN_IF_ERROR(platform::Sha512OfBytes(secret, &digest));
  // Seed and public key are handed out after this test; on failure *key has already taken the key
  // number, so it must not be used.
  if (Checksum(digest) != checksum) return Status::InvalidArgument("secret key", "its checksum does not hold");
  key->seed = secret.substr(0, platform::kEd25519SeedSize);
  key->publicKey.key = secret.substr(platform::kEd25519SeedSize);
  return Status::OK();
}

Status DecodeSignatureFile(const std::string& text, Signature* signature) {
  std::string record;
  RANVIK_RETURN_IF_ERROR(RecordOf(text, "signature", kSignatureRecordSize, false, &record));
  signature->keyNumber = record.substr(2, kKeyNumberSize);
  signature->signature = record.substr(2 + kKeyNumberSize);
  return Status::OK();
}

Status SignMessage(const SecretKey& key, const std::string& message, Signature* signature) {
  signature->keyNumber = key.publicKey.keyNumber;
  return platform::SignEd25519(key.seed, message, &signature->signature);
}

// The status tells whether the check could be made, *valid how it came out; a caller must look at
// both.
Status VerifyMessage(const PublicKey& key, const std::string& message, const Signature& signature, bool* valid) {
  *valid = false;
  // A signature by another key is an answer, not an error: OK, with *valid false.
  if (signature.keyNumber != key.keyNumber) return Status::OK();
  return platform::VerifyEd25519(key.key, message, signature.signature, valid);
}

}  // namespace ranvik
