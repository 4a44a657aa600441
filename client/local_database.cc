#include "client/local_database.h"

#include "client/apply_patch.h"
#include "database/database_format.h"
#include "platform/digest.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

// A file that breaks the database's rules is no database to a client; one
// that is no plain file, or that the system refuses, cannot be read.
Status AsClientOpenFailure(const Status& opened) {
  if (opened.ok() || opened.IsNotFound()) return opened;
  return opened.As(opened.IsCorruption() ? Status::Code::kNotADatabase : Status::Code::kIoError);
}

}  // namespace

Status OpenDatabaseFile(const std::string& path, FileAccess access, std::unique_ptr<RanvikReader>* reader) {
  reader->reset();
  if (path.empty()) return Status::InvalidArgument("", "no database path");
  return AsClientOpenFailure(RanvikReader::Open(platform::Utf16FromUtf8(path), access, reader));
}

void TakeRecords(const RanvikReader& reader, DatabaseRecords* database) {
  database->version = reader.GetInfo().version;
  database->records = RecordList(reader);
  database->owners = {reader.BytesOwner()};
}

Status ReadDatabaseRecords(const std::string& path, DatabaseRecords* database) {
  std::unique_ptr<RanvikReader> reader;
  RANVIK_RETURN_IF_ERROR(OpenDatabaseFile(path, FileAccess::kRead, &reader));
  TakeRecords(*reader, database);
  return Status::OK();
}

Status DatabaseRecordsOfBytes(std::string bytes, const std::string& name, DatabaseRecords* database) {
  std::unique_ptr<RanvikReader> reader;
  RANVIK_RETURN_IF_ERROR(AsClientOpenFailure(RanvikReader::OpenBytes(std::move(bytes), name, &reader)));
  TakeRecords(*reader, database);
  return Status::OK();
}

}  // namespace ranvik
