// SHA-256 from the system's cryptographic library (libcrypto on POSIX, BCrypt
// on Windows), never our own: a digest fed in pieces, and the digest of a
// whole file read piece by piece. A digest is given as 64 lowercase hex digits.
//
// One Sha256 object belongs to one thread at a time; separate objects and
// Sha256OfFile may be used from any number of threads.
#ifndef RANVIK_PLATFORM_DIGEST_H_
#define RANVIK_PLATFORM_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace platform {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Starts a new digest, dropping any unfinished one.
  ranvik::Status Init();
  // Adds `size` bytes to the digest that Init started.
  ranvik::Status Update(const void* data, size_t size);
  // Ends the digest that Init started and gives it as hex digits; Init
  // starts the next one.
  ranvik::Status Final(std::string* hexDigest);

 private:
  struct State;  // the library's handles, known to the implementation only
  ranvik::Status FinalBytes(uint8_t (&digest)[32]);

  State* state_;
};

// The digest of `bytes`, or of the `size` bytes at `data`.
ranvik::Status Sha256OfBytes(const std::string& bytes, std::string* hexDigest);
ranvik::Status Sha256OfBytes(const void* data, size_t size, std::string* hexDigest);

// The digest of the whole file at `path`. A missing file is kNotFound.
ranvik::Status Sha256OfFile(const std::u16string& path, std::string* hexDigest);

}  // namespace platform

#endif  // RANVIK_PLATFORM_DIGEST_H_
