// The records digest of a release: what a release is, whatever the layout
// of its file. Two database files whose records are the same, in the same
// order, have the same records digest, however their texts are stored.
//
// It is the SHA-256 of this sequence of bytes, taken over every record in
// order of record number, the version record (the last one) included:
//
//   start IP   4 bytes, little-endian
//   end IP     4 bytes, little-endian
//   country    the country text's bytes, then one NUL
//   area       the area text's bytes, then one NUL
//
// One object serves one thread at a time.
#ifndef RANVIK_FORMAT_RECORDS_DIGEST_H_
#define RANVIK_FORMAT_RECORDS_DIGEST_H_

#include <cstdint>
#include <string>

#include "platform/digest.h"
#include "platform/status.h"

namespace ranvik {

class RecordsDigest {
 public:
  RecordsDigest() = default;
  RecordsDigest(const RecordsDigest&) = delete;
  RecordsDigest& operator=(const RecordsDigest&) = delete;

  // Starts the digest of a release's records.
  Status Init();
  // Adds the next record; the texts are NUL-terminated.
  Status Add(uint32_t startIp, uint32_t endIp, const char* country, const char* area);
  // The digest as 64 lowercase hex digits.
  Status Final(std::string* hexDigest);

 private:
  Status Flush();

  platform::Sha256 sha256_;
  std::string pending_;  // bytes not yet handed to the hash, so that it gets them in large pieces
};

// The records digest of a whole list, in order: any container of records with
// the fields startIP, endIP, country and area (a LocateResult).
template <typename Records>
Status DigestOfRecords(const Records& records, std::string* hexDigest) {
  RecordsDigest digest;
  RANVIK_RETURN_IF_ERROR(digest.Init());
  for (const auto& record : records) {
    RANVIK_RETURN_IF_ERROR(digest.Add(record.startIP, record.endIP, record.country, record.area));
  }
  return digest.Final(hexDigest);
}

}  // namespace ranvik

#endif  // RANVIK_FORMAT_RECORDS_DIGEST_H_
