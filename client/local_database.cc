#include "client/local_database.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "client/apply_patch.h"
#include "platform/digest.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

constexpr uint64_t kLargestFile = UINT32_MAX;  // offsets are 32-bit

// Why the reader refused `path`: it is missing, unreadable, or no database.
Status OpenFailure(const std::string& path) {
  const std::filesystem::path native = std::filesystem::u8path(path);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(native, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return Status::NotFound(path, "no such file");
  }
  if (error || status.type() != std::filesystem::file_type::regular || !std::ifstream(native, std::ios::binary)) {
    return Status::IOError(path, "cannot be read");
  }
  return Status::NotADatabase(path, "not a database: its index does not fit its size");
}

}  // namespace

Status OpenDatabaseFile(const std::string& path, std::unique_ptr<RanvikReader>* reader) {
  reader->reset();
  if (path.empty()) {
    return Status::InvalidArgument("", "no database path");
  }
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
  if (!error && size > kLargestFile) {
    return Status::TooLarge(path, "a database must be smaller than 4 GiB");
  }
  const std::u16string wide = platform::Utf16FromUtf8(path);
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
