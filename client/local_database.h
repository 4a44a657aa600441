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

#include "database/database_builder.h"
#include "database/locate_result.h"
#include "database/ranvik_reader.h"
#include "platform/status.h"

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

// Opens the database at `path` (UTF-8), held as `access` says. Fails with
// InvalidArgument for an empty path; NotFound, IOError (the system's
// refusal, as "Permission denied"), NotADatabase (the validity rule that it
// breaks), TooLarge (above kMaxDatabaseSize) and OutOfMemory, with the open's
// message, which names the path.
Status OpenDatabaseFile(const std::string& path, FileAccess access, std::unique_ptr<RanvikReader>* reader);

// The records and version of the database that `reader` holds, which they
// keep alive.
void TakeRecords(const RanvikReader& reader, DatabaseRecords* database);

// The records and version of the database at `path`, with the errors of
// OpenDatabaseFile.
Status ReadDatabaseRecords(const std::string& path, DatabaseRecords* database);

// The same of a database file's bytes (`name` in failures), which the
// records then own.
Status DatabaseRecordsOfBytes(std::string bytes, const std::string& name, DatabaseRecords* database);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_LOCAL_DATABASE_H_
