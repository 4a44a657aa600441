/*
 * Gathers the records' bytes in pending_ and hands them to the SHA-256 in pieces; the digest does
 * not depend on where the pieces are cut. Init comes first, then Add for each record in order,
 * then Final, which flushes the rest.
 */
#include "format/records_digest.h"

#include <cstring>

#include "database/little_endian.h"

namespace ranvik {
namespace {

constexpr size_t kPieceSize = 64 << 10;

void AppendLE32(std::string* bytes, uint32_t value) {
  uint8_t encoded[4];
  StoreLE32(encoded, value);
  bytes->append(reinterpret_cast<const char*>(encoded), sizeof encoded);
}

}  // namespace

Status RecordsDigest::Init() {
  pending_.clear();
  return sha256_.Init();
}

Status RecordsDigest::Add(uint32_t startIp, uint32_t endIp, const char* country, const char* area) {
  AppendLE32(&pending_, startIp);
  AppendLE32(&pending_, endIp);
  // The + 1 takes in the NUL that parts the texts: without it "ab", "c" and "a", "bc" would hash
  // alike.
  pending_.append(country, std::strlen(country) + 1);
  pending_.append(area, std::strlen(area) + 1);
  return pending_.size() >= kPieceSize ? Flush() : Status::OK();
}

Status RecordsDigest::Final(std::string* hexDigest) {
  RANVIK_RETURN_IF_ERROR(Flush());
  return sha256_.Final(hexDigest);
}

Status RecordsDigest::Flush() {
  const Status status = sha256_.Update(pending_.data(), pending_.size());
  pending_.clear();
  return status;
}

}  // namespace ranvik
