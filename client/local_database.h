// The database file that a client holds: opened for lookups, or read whole
// for a patch or an update (its records, its version and its SHA-256). The
// records of a whole read keep its bytes in memory, not the file open, so
// that the file can be replaced (Windows cannot replace a mapped file).
//
// Plain functions over values; safe from any thread.
#ifndef RANVIK_CLIENT_LOCAL_DATABASE_H_
#define RANVIK_CLIENT_LOCAL_DATABASE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/client_error.h"
#include "database/database_builder.h"
#include "database/locate_result.h"
#include "database/ranvik_reader.h"

namespace ranvik {

// A database as a client works on it: its records in order and its version
// (read from its last record). The records' texts lie in what `owners` keeps
// alive: the file's bytes as the reader read them, and the patches that led
// here. A list
// made from another shares its owners, so that no text is copied per record.
struct DatabaseRecords {
  uint32_t version = 0;
  std::vector<LocateResult> records;
  std::vector<std::shared_ptr<const void>> owners;
};

// Opens the database at `path` (UTF-8), held as `access` says. Errors:
// INVALID_ARGUMENT for an empty path; NOT_FOUND, IO (the system's refusal, as
// "Permission denied"), NOT_A_DATABASE (the validity rule that it breaks),
// TOO_LARGE (4 GiB or more) and OUT_OF_MEMORY, with the open's message,
// which names the path.
ClientError OpenDatabaseFile(const std::string& path, FileAccess access, std::unique_ptr<RanvikReader>* reader);

// The records and version of the database at `path`, with the errors of
// OpenDatabaseFile.
ClientError ReadDatabaseRecords(const std::string& path, DatabaseRecords* database);

// The SHA-256 of `bytes` as 64 lowercase hexadecimal digits.
ClientError Sha256OfBytes(const std::string& bytes, std::string* hexDigest);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_LOCAL_DATABASE_H_
