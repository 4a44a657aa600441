// SHA-256 through OpenSSL's libcrypto (EVP interface).
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

#include "platform/digest.h"
#include "platform/posix/libcrypto_failure.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {
namespace {

const char kWhat[] = "SHA-256";

ranvik::Status LibraryFailure(const char* call) { return LibcryptoFailure(kWhat, call); }

}  // namespace

// Keeps the OpenSSL type inside this file. Once a State exists its context is never null, which
// the destructor and the other methods rely on.
struct Sha256::State {
  EVP_MD_CTX* context;
};

// Allocates nothing, because a constructor could not return the failure; Init does it and reports
// it.
Sha256::Sha256() : state_(nullptr) {}

Sha256::~Sha256() {
  if (state_ != nullptr) EVP_MD_CTX_free(state_->context);
  delete state_;
}

// The context is made once and reused: a further Init drops what was hashed so far and starts a
// new digest. When EVP_DigestInit_ex fails, the context stays with the object for the destructor
// to free.
ranvik::Status Sha256::Init() {
  if (state_ == nullptr) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) return LibraryFailure("EVP_MD_CTX_new");
    state_ = new State{context};
  }
  if (EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) return LibraryFailure("EVP_DigestInit_ex");
  return ranvik::Status::OK();
}

ranvik::Status Sha256::Update(const void* data, size_t size) {
  assert(state_ != nullptr && "Init starts every digest");
  if (EVP_DigestUpdate(state_->context, data, size) != 1) return LibraryFailure("EVP_DigestUpdate");
  return ranvik::Status::OK();
}

// Ends the digest: Init must run again before the next Update.
ranvik::Status Sha256::FinalBytes(uint8_t (&digest)[32]) {
  assert(state_ != nullptr && "Init starts every digest");
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1) return LibraryFailure("EVP_DigestFinal_ex");
  assert(length == sizeof digest && "SHA-256 has 32 bytes");
  return ranvik::Status::OK();
}

// Hashes the file in pieces of up to 64 KiB, so its size does not matter for memory. On a failure
// before Final, *hexDigest is left untouched.
ranvik::Status Sha256OfFile(const std::u16string& path, std::string* hexDigest) {
  const std::string native = Utf8FromUtf16(path);
  const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemError(native, errno);
  Sha256 digest;
  ranvik::Status status = digest.Init();
  char buffer[1 << 16];
  // A failed Init skips the reading altogether, and a failed read or Update ends it; the first
  // failure is the one returned.
  while (status.ok()) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    // A signal interrupted the read before it got any bytes, so repeating it loses nothing.
    if (got < 0 && errno == EINTR) continue;
    status = got < 0 ? SystemError(native, errno) : digest.Update(buffer, static_cast<size_t>(got));
  }
  // Reached on success and failure alike; a read error is already held in status, so close cannot
  // overwrite its errno.
  close(fd);
  return status.ok() ? digest.Final(hexDigest) : status;
}

}  // namespace platform
