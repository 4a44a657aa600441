// One patch as a client applies it: every check between the patch file's
// bytes and the database they make, so that a damaged patch, a patch from
// another release or a result that is not the release it should be never
// reaches the caller's file.
//
// Plain functions over values; safe from any thread.
#ifndef RANVIK_CLIENT_PATCH_STEP_H_
#define RANVIK_CLIENT_PATCH_STEP_H_

#include <cstdint>
#include <string>

#include "client/local_database.h"
#include "database/database_format.h"
#include "platform/status.h"

namespace ranvik {

// No file that a client fetches or applies is larger: a database holds at
// most kMaxDatabaseSize bytes, and neither its full copy nor a patch that is
// worth taking instead of the full copy comes near twice that.
constexpr uint64_t kLargestDownload = uint64_t{2} * (uint64_t{8} << 24);

// The bounds of what a database can honestly hold, which bound the work and
// the memory of every step whatever a header or the manifest claims. Each
// record has an end IP of its own and a location of at least 4 bytes (a
// redirect; two NULs only once), all within the first 16 MiB.
constexpr uint32_t kMostRecords = kOffsetLimit / 8;
// The texts of all records together, each counted once per record that
// shows it (as the records digest and a listing take them): sixteen times
// what the first 16 MiB can hold, far beyond any real release, whose records
// rarely share a text longer than a few dozen bytes.
constexpr uint64_t kMostRecordTextBytes = uint64_t{16} * kOffsetLimit;

// What a result must be beyond what the patch header names, as the manifest
// gives it for the newer release. A zero or empty field is not checked.
struct ReleaseCheck {
  uint32_t version = 0;
  uint32_t recordCount = 0;
  std::string recordsSha256;  // the records digest (format/records_digest.h)
  uint64_t size = 0;          // of the file
  // 64 lowercase hexadecimal digits: of the file, or for a patch's result
  // (whose layout is the client's) of the file or of its records.
  std::string sha256;
};

// Applies the patch file's bytes (named `patchName` in messages) to `older`.
// Checks the magic and the header CRC (Corruption); that the older version
// and record count are older's (WrongRelease); that the newer record count
// is not 0 nor above kMostRecords and the payload size is one that a patch
// to it can have (Corruption, TooLarge); that the result's texts stay within
// kMostRecordTextBytes (TooLarge); the stream and the change records (Corruption);
// that the result has the header's newer record count and version and meets
// `release` (WrongResult): its records digest, and its SHA-256 or records
// digest for `release.sha256`; its size is not checked, since the result is
// laid out as a client lays a database out, whatever the layout of the
// release's archive. On success *newer holds the result and *file its bytes.
Status ApplyPatchBytes(const DatabaseRecords& older, const std::string& patchBytes, const std::string& patchName,
                       const ReleaseCheck& release, DatabaseRecords* newer, std::string* file);

// Checks a database file fetched whole for `release`: its size and SHA-256
// (WrongResult, naming `what`).
Status CheckReleaseFile(const std::string& file, const std::string& what, const ReleaseCheck& release);

// Checks a database read back from the file that a route made, as it is to
// replace the client's: that its texts stay within kMostRecordTextBytes
// (TooLarge), and its version, record count and records digest are
// `release`'s (WrongResult, naming `what`).
Status CheckReleaseDatabase(const DatabaseRecords& database, const std::string& what, const ReleaseCheck& release);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_PATCH_STEP_H_
