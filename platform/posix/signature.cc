// Ed25519 and SHA-512 through OpenSSL's libcrypto (EVP interface, one-shot
// signing with no separate digest, as Ed25519 requires).
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

#include "platform/posix/libcrypto_failure.h"
#include "platform/signature.h"

namespace platform {
namespace {

// Goes in front of the reason in this file's failures: a seed of the wrong size reads "Ed25519: a
// secret key of another size".
const char kWhat[] = "Ed25519";

ranvik::Status LibraryFailure(const char* call) { return LibcryptoFailure(kWhat, call); }

// Deleters for the two owning pointers below, so that each early return after a failed call still
// frees the key or context.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Derives the raw public half from a key that holds its secret half. `size` goes in as the room in
// the buffer and comes back as the bytes written, hence the check after the call.
ranvik::Status PublicKeyOf(const Key& key, std::string* publicKey) {
  size_t size = kEd25519PublicKeySize;
  publicKey->assign(size, '\0');
  if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(&(*publicKey)[0]), &size) != 1 ||
      size != kEd25519PublicKeySize) {
    return LibraryFailure("EVP_PKEY_get_raw_public_key");
  }
  return ranvik::Status::OK();
}

}  // namespace

ranvik::Status GenerateEd25519Key(std::string* seed, std::string* publicKey) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                      EVP_PKEY_CTX_free);
  // Null makes EVP_PKEY_keygen allocate the key itself; `key` below takes ownership of it.
  EVP_PKEY* made = nullptr;
  // The order matters: the context must exist before it is set up for key generation, and be set
  // up before it generates. The || chain stops at the first step that fails.
  if (context == nullptr || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1) {
    return LibraryFailure("EVP_PKEY_keygen");
  }
  const Key key(made);
  size_t size = kEd25519SeedSize;
  seed->assign(size, '\0');
  if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(&(*seed)[0]), &size) != 1 ||
      size != kEd25519SeedSize) {
    return LibraryFailure("EVP_PKEY_get_raw_private_key");
  }
  // By now *seed is already filled, so a failure here leaves a seed without its public key; use
  // the two only when the Status is ok.
  return PublicKeyOf(key, publicKey);
}

ranvik::Status SignEd25519(const std::string& seed, const std::string& message, std::string* signature) {
  // Checked before the library sees it, so that a caller's mistake comes back as InvalidArgument
  // and not as a library failure.
  if (seed.size() != kEd25519SeedSize) return ranvik::Status::InvalidArgument(kWhat, "a secret key of another size");
  // The seed is enough: the library computes the public half from it.
  const Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(seed), seed.size()));
  if (key == nullptr) return LibraryFailure("EVP_PKEY_new_raw_private_key");
  const Context context(EVP_MD_CTX_new());
  size_t size = kEd25519SignatureSize;
  signature->assign(size, '\0');
  // The digest argument is null because Ed25519 does its own hashing. The whole message goes in
  // with one call, and `size` must hold the buffer's 64 bytes beforehand.
  if (context == nullptr || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(&(*signature)[0]), &size, Bytes(message),
                     message.size()) != 1 ||
      size != kEd25519SignatureSize) {
    return LibraryFailure("EVP_DigestSign");
  }
  return ranvik::Status::OK();
}

ranvik::Status VerifyEd25519(const std::string& publicKey, const std::string& message, const std::string& signature,
                             bool* valid) {
  *valid = false;
  if (publicKey.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize) {
    return ranvik::Status::OK();
  }
  const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey), publicKey.size()));
  // A 32-byte text that is no point of the curve is a key no one signs with.
  if (key == nullptr) {
    // The refused key left an entry in the thread's OpenSSL error queue; since it is reported as a
    // plain "not valid", the entry must not turn up in a later failure.
    ERR_clear_error();
    return ranvik::Status::OK();
  }
  const Context context(EVP_MD_CTX_new());
  if (context == nullptr || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return LibraryFailure("EVP_DigestVerifyInit");
  }
  *valid = EVP_DigestVerify(context.get(), Bytes(signature), signature.size(), Bytes(message), message.size()) == 1;
  // A signature that does not match can leave queue entries too.
  ERR_clear_error();
  return ranvik::Status::OK();
}

ranvik::Status Sha512OfBytes(const std::string& bytes, std::string* digest) {
  // The room for the largest digest, 64 bytes; EVP_Digest replaces it with the length written, to
  // which the text is then cut.
  unsigned int size = EVP_MAX_MD_SIZE;
  digest->assign(size, '\0');
  if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(&(*digest)[0]), &size, EVP_sha512(),
                 nullptr) != 1) {
    return LibraryFailure("EVP_Digest");
  }
  digest->resize(size);
  return ranvik::Status::OK();
}

}  // namespace platform
