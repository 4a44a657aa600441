#include "client/local_database.h"

#include "client/apply_patch.h"
#include "platform/digest.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

// The error value of a refused open.
int32_t OpenError(const Status& refusal) {
  switch (refusal.code()) {
    case Status::Code::kNotFound:
      return RANVIK_ERROR_NOT_FOUND;
    case Status::Code::kCorruption:
      return RANVIK_ERROR_NOT_A_DATABASE;
    case Status::Code::kTooLarge:
      return RANVIK_ERROR_TOO_LARGE;
    case Status::Code::kOutOfMemory:
      return RANVIK_ERROR_OUT_OF_MEMORY;
    default:  // the system's refusals, and no plain file
      return RANVIK_ERROR_IO;
  }
}

}  // namespace

ClientError OpenDatabaseFile(const std::string& path, FileAccess access, std::unique_ptr<RanvikReader>* reader) {
  reader->reset();
  if (path.empty()) {
    return ClientFailure(RANVIK_ERROR_INVALID_ARGUMENT, Status::InvalidArgument("", "no database path"));
  }
  const Status opened = RanvikReader::Open(platform::Utf16FromUtf8(path), access, reader);
  return opened.ok() ? ClientError::Ok() : ClientFailure(OpenError(opened), opened);
}

ClientError ReadDatabaseRecords(const std::string& path, DatabaseRecords* database) {
  std::unique_ptr<RanvikReader> reader;
  const ClientError opened = OpenDatabaseFile(path, FileAccess::kRead, &reader);
  if (!opened.ok()) return opened;
  database->version = reader->GetInfo().version;
  database->records = RecordList(*reader);
  database->owners = {reader->BytesOwner()};
  return ClientError::Ok();
}

ClientError Sha256OfBytes(const std::string& bytes, std::string* hexDigest) {
  platform::Sha256 digest;
  Status status = digest.Init();
  if (status.ok()) status = digest.Update(bytes.data(), bytes.size());
  if (status.ok()) status = digest.Final(hexDigest);
  return status.ok() ? ClientError::Ok() : ClientFailure(RANVIK_ERROR_IO, status);
}

}  // namespace ranvik
