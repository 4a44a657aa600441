/*
 * Turns the finished digest into hex and runs Init, Update and Final in that order for bytes in
 * memory; the first failure returns at once, leaving *hexDigest untouched.
 */
#include "platform/digest.h"

namespace platform {

ranvik::Status Sha256::Final(std::string* hexDigest) {
  uint8_t digest[32];
  RANVIK_RETURN_IF_ERROR(FinalBytes(digest));
  static const char kHexDigits[] = "0123456789abcdef";
  hexDigest->clear();
  for (const uint8_t byte : digest) {
    // The high four bits go first, so byte 0x3a becomes "3a".
    hexDigest->push_back(kHexDigits[byte >> 4]);
    hexDigest->push_back(kHexDigits[byte & 15]);
  }
  return ranvik::Status::OK();
}

ranvik::Status Sha256OfBytes(const std::string& bytes, std::string* hexDigest) {
  return Sha256OfBytes(bytes.data(), bytes.size(), hexDigest);
}

ranvik::Status Sha256OfBytes(const void* data, size_t size, std::string* hexDigest) {
  Sha256 digest;
  RANVIK_RETURN_IF_ERROR(digest.Init());
  RANVIK_RETURN_IF_ERROR(digest.Update(data, size));
  return digest.Final(hexDigest);
}

}  // namespace platform
