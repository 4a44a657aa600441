#include "client/local_database.h"

#include "client/apply_patch.h"
#include "database/database_format.h"
#include "platform/digest.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

// Why the reader refused `path`: it is missing, unreadable, or no database.
Status OpenFailure(const std::string& path) {
  std::string start;
  uint64_t size = 0;
  const Status readable = platform::ReadFileStart(platform::Utf16FromUtf8(path), 0, &start, &size);
  if (readable.IsNotFound()) return Status::NotFound(path, "no such file");
  if (!readable.ok()) return Status::IOError(path, "cannot be read");
  return Status::NotADatabase(path, "not a database: its index does not fit its size");
}

}  // namespace

Status OpenDatabaseFile(const std::string& path, std::unique_ptr<RanvikReader>* reader) {
  reader->reset();
  if (path.empty()) {
    return Status::InvalidArgument("", "no database path");
  }
  const std::u16string wide = platform::Utf16FromUtf8(path);
  uint64_t size = 0;
  if (platform::FileSizeOf(wide, &size).ok() && size > kMaxDatabaseSize) {
    return Status::TooLarge(path, "larger than a database can be (" + std::to_string(kMaxDatabaseSize >> 20) + " MiB)");
  }
  auto opened = std::make_unique<RanvikReader>(wide.c_str());
  if (!opened->IsValid()) return OpenFailure(path);
  *reader = std::move(opened);
  return Status::OK();
}

Status ReadDatabaseRecords(const std::string& path, DatabaseRecords* database) {
  std::unique_ptr<RanvikReader> reader;
  RANVIK_RETURN_IF_ERROR(OpenDatabaseFile(path, &reader));
  std::vector<LocateResult> records;
  const Status listed = RecordList(*reader, &records);
  if (!listed.ok()) return listed.Within(path).As(Status::Code::kNotADatabase);
  // The reader lets go of its file before the file is replaced; the texts
  // move to a copy of its bytes, at the same offsets.
  const platform::ByteSpan view = reader->FileBytes();
  const char* const begin = static_cast<const char*>(view.data);
  auto bytes = std::make_shared<const std::string>(begin, view.size);
  const auto rebased = [&](const char* text) {
    return text >= begin && text < begin + view.size ? bytes->data() + (text - begin) : text;
  };
  for (LocateResult& record : records) {
    record.country = rebased(record.country);
    record.area = rebased(record.area);
  }
  database->version = reader->GetInfo().version;
  database->records = std::move(records);
  database->owners = {std::move(bytes)};
  return Status::OK();
}

Status Sha256OfBytes(const std::string& bytes, std::string* hexDigest) {
  platform::Sha256 digest;
  Status status = digest.Init();
  if (status.ok()) status = digest.Update(bytes.data(), bytes.size());
  if (status.ok()) status = digest.Final(hexDigest);
  return status.As(Status::Code::kIoError);
}

}  // namespace ranvik
