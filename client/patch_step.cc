/*
 * Turns an older record list and a patch's bytes into the newer record list and its database file,
 * and checks databases against what a release should be. ApplyPatchBytes runs from cheap checks to
 * costly ones: header, decoding, changes, count and version, record digest, then layout and file
 * digest. The header's claims are bounded before the payload is decoded, and the text volume
 * before anything is hashed or laid out. Records only point at their texts, so the result carries
 * the older list's owners and the patch along with it.
 */
#include "client/patch_step.h"

#include <cstring>
#include <memory>
#include <vector>

#include "client/apply_patch.h"
#include "database/database_format.h"
#include "format/release_names.h"
#include "format/crc32.h"
#include "format/patch_format.h"
#include "format/records_digest.h"
#include "platform/digest.h"

namespace ranvik {
namespace {

Status BadPatch(const std::string& patchName, const std::string& reason) {
  return Status::Corruption(patchName, reason);
}

// The expected value comes first in the arguments but last in the message: field "has version"
// with expected 7 and found 6 reads "has version 6, expected 7".
Status Mismatch(const std::string& what, const std::string& field, uint64_t expected, uint64_t found) {
  return Status::WrongResult(what, field + " " + std::to_string(found) + ", expected " + std::to_string(expected));
}

// The largest payload of a sound patch from `olderRecords` records to
// `newerRecords`: a change record for each older record (a delete or a
// modify) and each newer one (an insert), and two pools of distinct texts,
// each starting within the newer database's first 16 MiB.
uint64_t LargestSoundPayload(uint32_t olderRecords, uint32_t newerRecords) {
  // Widening olderRecords first makes the sum and the product 64-bit, so large counts from a
  // header cannot wrap to a small limit. For 100 older and 110 newer records it allows 210 change
  // records plus the pools.
  return uint64_t{kChangeRecordSize} * (uint64_t{olderRecords} + newerRecords) + 4 * uint64_t{kOffsetLimit};
}

// Fails records whose texts add up beyond kMostRecordTextBytes, measuring no
// more than that, so that a text shared by many records cannot make the
// digest and the layout that follow take hours.
Status CheckTextVolume(const std::vector<LocateResult>& records, const std::string& what) {
  uint64_t left = kMostRecordTextBytes;
  for (const LocateResult& record : records) {
    for (const char* text : {record.country, record.area}) {
      // One byte beyond the remaining budget is enough to tell a text that fits exactly from one
      // that is too long. With 10 left, a 10-byte text gives 10 and leaves 0, while any longer one
      // gives 11 and fails. The subtraction below therefore cannot go under zero.
      const size_t length = strnlen(text, left + 1);
      if (length > left) {
        return Status::TooLarge(what, "its records' texts add up to more than " +
                                          std::to_string(kMostRecordTextBytes) + " bytes");
      }
      left -= length;
    }
  }
  return Status::OK();
}

// The header's checks that come before the payload is decoded.
Status CheckHeader(const PatchHeader& header, const std::string& patchBytes, const DatabaseRecords& older,
                        const std::string& patchName, const ReleaseCheck& release) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(patchBytes.data());
  if (header.magic != kPatchMagic) return BadPatch(patchName, "no patch magic");
  if (Crc32(bytes, kPatchCrcCoverage) != header.headerCrc) return BadPatch(patchName, "header CRC mismatch");
  const uint32_t olderCount = static_cast<uint32_t>(older.records.size());
  // Change records refer to older records by number, so the patch makes sense only on the list it
  // was made from; both version and count must agree.
  if (header.olderVersion != older.version || header.olderRecordCount != olderCount) {
    return Status::WrongRelease(patchName, "leads from version " + VersionText(header.olderVersion) + " (" +
                                               std::to_string(header.olderRecordCount) +
                                               " records), but the database is version " +
                                               VersionText(older.version) + " (" + std::to_string(olderCount) +
                                               " records)");
  }
  if (release.version != 0 && header.newerVersion != release.version) {
    return Mismatch(patchName, "leads to version", release.version, header.newerVersion);
  }
  if (release.recordCount != 0 && header.newerRecordCount != release.recordCount) {
    return Mismatch(patchName, "leads to a record count of", release.recordCount,
                    header.newerRecordCount);
  }
  // A database has at least its version record; a patch that deletes them all leads to no database.
  if (header.newerRecordCount == 0) return BadPatch(patchName, "leads to a database without records");
  // Bounds the count before it enters the payload limit below, which grows with it.
  if (header.newerRecordCount > kMostRecords) {
    return Status::TooLarge(patchName, "leads to more records than a database can hold");
  }
  // The header CRC shows only that the header is undamaged, not that its sizes are reasonable, so
  // the claimed size is limited before ReadPatch works from it.
  if (header.payloadSize > LargestSoundPayload(olderCount, header.newerRecordCount)) {
    return Status::TooLarge(patchName, "a payload of " + std::to_string(header.payloadSize) +
                                           " bytes is more than any patch between these record counts holds");
  }
  return Status::OK();
}

// The records digest of a result, which must be `release`'s.
Status CheckRecords(const std::vector<LocateResult>& records, const std::string& what, const ReleaseCheck& release,
                    std::string* digest) {
  // The volume check must stay ahead of the digest, which goes through each record's texts again
  // even where records share them.
  RANVIK_RETURN_IF_ERROR(CheckTextVolume(records, what));
  // The digest is computed even when the release names none, because ApplyPatchBytes also compares
  // it with release.sha256.
  RANVIK_RETURN_IF_ERROR(DigestOfRecords(records, digest));
  if (release.recordsSha256.empty() || *digest == release.recordsSha256) return Status::OK();
  return Status::WrongResult(what, "gives records of digest " + *digest + ", expected " + release.recordsSha256 +
                                       ", the release's");
}

}  // namespace

Status CheckReleaseFile(const std::string& file, const std::string& what, const ReleaseCheck& release) {
  // Comparing sizes first spares hashing a file that is already known to be wrong.
  if (release.size != 0 && file.size() != release.size) {
    return Mismatch(what, "gives a database of size", release.size, file.size());
  }
  if (release.sha256.empty()) return Status::OK();
  std::string digest;
  RANVIK_RETURN_IF_ERROR(platform::Sha256OfBytes(file, &digest).As(Status::Code::kIoError));
  if (digest != release.sha256) {
    return Status::WrongResult(what, "gives a database of SHA-256 " + digest + ", expected " + release.sha256);
  }
  return Status::OK();
}

// Looks at the records only: release.size and release.sha256 describe a file and are left to
// CheckReleaseFile.
Status CheckReleaseDatabase(const DatabaseRecords& database, const std::string& what, const ReleaseCheck& release) {
  if (release.version != 0 && database.version != release.version) {
    return Mismatch(what, "is a database of version", release.version, database.version);
  }
  if (release.recordCount != 0 && database.records.size() != release.recordCount) {
    return Mismatch(what, "is a database with a record count of", release.recordCount, database.records.size());
  }
  std::string digest;
  return CheckRecords(database.records, what, release, &digest);
}

Status ApplyPatchBytes(const DatabaseRecords& older, const std::string& patchBytes, const std::string& patchName,
                            const ReleaseCheck& release, DatabaseRecords* newer, std::string* file) {
  // Must come before LoadPatchHeader, which reads from the bare pointer and is given no length.
  if (patchBytes.size() < kPatchHeaderSize + kPatchPropertiesSize) {
    return BadPatch(patchName, "shorter than header and properties");
  }
  const PatchHeader header = LoadPatchHeader(reinterpret_cast<const uint8_t*>(patchBytes.data()));
  RANVIK_RETURN_IF_ERROR(CheckHeader(header, patchBytes, older, patchName, release));

  // Shared because inserted and modified records point at texts inside the patch, which has to
  // outlive this call with them.
  auto patch = std::make_shared<Patch>();
  Status status = ReadPatch(patchBytes, patch.get());
  if (!status.ok()) return status.Within(patchName);
  std::vector<LocateResult> records;
  // ApplyChanges may return a list that falls short of the newer release, so the count and version
  // are compared below, where a difference is reported as WrongResult.
  status = ApplyChanges(*patch, older.records, &records);
  if (!status.ok()) return status.Within(patchName);

  const std::string what = patchName + ": the result";
  if (records.size() != header.newerRecordCount) {
    return Mismatch(what, "has a record count of", header.newerRecordCount,
                    records.size());
  }
  if (records.empty()) return BadPatch(patchName, "deletes every record");
  // The result's version comes from the date text of its last record, not from the header, so this
  // tests what the changes really produced.
  const uint32_t version = VersionFromDateText(records.back().area);
  if (version != header.newerVersion) {
    return Mismatch(what, "has version", header.newerVersion, version);
  }
  std::string recordsDigest;
  RANVIK_RETURN_IF_ERROR(CheckRecords(records, what, release, &recordsDigest));
  status = BuildDatabase(records, file);
  if (!status.ok()) {
    // TooLarge keeps its kind; other layout failures count as a wrong result.
    return status.IsTooLarge() ? status.Within(what) : status.Within(what).As(Status::Code::kWrongResult);
  }
  // A digest that the caller gives may be of the records or of the file.
  if (!release.sha256.empty() && release.sha256 != recordsDigest) {
    // Only the SHA-256 is copied over. Passing the whole release would also compare its size,
    // which a file laid out by the client need not match.
    ReleaseCheck fileCheck;
    fileCheck.sha256 = release.sha256;
    RANVIK_RETURN_IF_ERROR(CheckReleaseFile(*file, what, fileCheck));
  }
  // *newer is first touched here, so a failure above leaves it as it was. *file is handed to
  // BuildDatabase before the last check and means something only when OK is returned.
  newer->version = version;
  newer->records = std::move(records);
  // Records that the patch kept still point into what the older list's owners hold. Each applied
  // patch adds one more owner, so a chain of three steps ends with the first database's owners and
  // three patches.
  newer->owners = older.owners;
  newer->owners.push_back(std::move(patch));
  return Status::OK();
}

}  // namespace ranvik
