// The lookup functions of the C interface, over the database reader.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "client/c_interface.h"
#include "database/parse_ipv4.h"
#include "database/ranvik_reader.h"
#include "platform/utf.h"

struct ranvik_db {
  std::unique_ptr<ranvik::RanvikReader> reader;  // null when no database is open
  std::string message;
};

namespace ranvik {
namespace {

constexpr uint64_t kLargestFile = UINT32_MAX;  // offsets are 32-bit

// Why the reader refused `path`: it is missing, unreadable, too large, or no database.
ClientError OpenFailure(const std::string& path) {
  const std::filesystem::path native = std::filesystem::u8path(path);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(native, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return Fail(RANVIK_ERROR_NOT_FOUND, Status::NotFound(path, "no such file"));
  }
  if (error || status.type() != std::filesystem::file_type::regular || !std::ifstream(native, std::ios::binary)) {
    return Fail(RANVIK_ERROR_IO, Status::IOError(path, "cannot be read"));
  }
  return Fail(RANVIK_ERROR_NOT_A_DATABASE, Status::Corruption(path, "not a database: its index does not fit its size"));
}

ClientError Open(ranvik_db* db, const char* path) {
  db->reader.reset();
  if (path == nullptr || *path == '\0') {
    return Fail(RANVIK_ERROR_INVALID_ARGUMENT, Status::InvalidArgument("", "no database path"));
  }
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
  if (!error && size > kLargestFile) {
    return Fail(RANVIK_ERROR_TOO_LARGE, Status::TooLarge(path, "a database must be smaller than 4 GiB"));
  }
  const std::u16string wide = platform::Utf16FromUtf8(path);
  auto reader = std::make_unique<RanvikReader>(wide.c_str());
  if (!reader->IsValid()) return OpenFailure(path);
  db->reader = std::move(reader);
  return ClientError::Ok();
}

// Whether a lookup can be made: a database open and a record to fill.
ClientError CheckLookup(const ranvik_db* db, const ranvik_record* record) {
  if (db->reader == nullptr) return Fail(RANVIK_ERROR_INVALID_ARGUMENT, Status::InvalidArgument("", "no database is open"));
  if (record == nullptr) return Fail(RANVIK_ERROR_INVALID_ARGUMENT, Status::InvalidArgument("", "no record to fill"));
  return ClientError::Ok();
}

void Fill(const LocateResult& found, ranvik_record* record) {
  *record = ranvik_record{found.startIP, found.endIP, found.country, found.area};
}

}  // namespace
}  // namespace ranvik

using ranvik::ClientError;
using ranvik::Fail;
using ranvik::Status;

extern "C" {

ranvik_db* ranvik_db_new(void) { return new (std::nothrow) ranvik_db(); }

void ranvik_db_free(ranvik_db* db) { delete db; }

int32_t ranvik_db_open(ranvik_db* db, const char* path) {
  if (db == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&db->message, [&] { return ranvik::Open(db, path); });
}

void ranvik_db_close(ranvik_db* db) {
  if (db == nullptr) return;
  db->reader.reset();
  db->message.clear();
}

uint32_t ranvik_db_record_count(const ranvik_db* db) {
  return db != nullptr && db->reader != nullptr ? db->reader->GetInfo().recordCount : 0;
}

uint32_t ranvik_db_version(const ranvik_db* db) {
  return db != nullptr && db->reader != nullptr ? db->reader->GetInfo().version : 0;
}

int32_t ranvik_db_lookup(ranvik_db* db, uint32_t address, ranvik_record* record) {
  if (db == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&db->message, [&] {
    const ClientError usable = ranvik::CheckLookup(db, record);
    if (usable.ok()) ranvik::Fill(*db->reader->Locate(address), record);
    return usable;
  });
}

int32_t ranvik_db_lookup_text(ranvik_db* db, const char* address, ranvik_record* record) {
  if (db == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&db->message, [&] {
    if (address == nullptr || !ranvik::IsDottedIPv4(address)) {
      const std::string shown = address == nullptr ? "(null)" : "\"" + std::string(address) + "\"";
      return Fail(RANVIK_ERROR_INVALID_ARGUMENT, Status::InvalidArgument(shown, "not an IPv4 address a.b.c.d"));
    }
    const ClientError usable = ranvik::CheckLookup(db, record);
    if (usable.ok()) ranvik::Fill(*db->reader->Locate(ranvik::ParseIPv4(address)), record);
    return usable;
  });
}

int32_t ranvik_db_record(ranvik_db* db, uint32_t number, ranvik_record* record) {
  if (db == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&db->message, [&] {
    const ClientError usable = ranvik::CheckLookup(db, record);
    if (!usable.ok()) return usable;
    const uint32_t count = db->reader->GetInfo().recordCount;
    if (number == 0 || number > count) {
      return Fail(RANVIK_ERROR_NOT_FOUND, Status::NotFound("record " + std::to_string(number),
                                                           "the database has records 1 to " + std::to_string(count)));
    }
    ranvik::Fill(*db->reader->GetRecord(number), record);
    return ClientError::Ok();
  });
}

const char* ranvik_db_message(const ranvik_db* db) { return db != nullptr ? db->message.c_str() : ""; }

}  // extern "C"
