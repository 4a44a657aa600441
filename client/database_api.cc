// The lookup functions of the C interface, over the database reader.
#include <memory>
#include <string>

#include "client/c_interface.h"
#include "client/local_database.h"
#include "database/parse_ipv4.h"
#include "database/ranvik_reader.h"

struct ranvik_db {
  std::unique_ptr<ranvik::RanvikReader> reader;  // null when no database is open
  std::string message;
};

namespace ranvik {
namespace {

Status Open(ranvik_db* db, const char* path) {
  return OpenDatabaseFile(path == nullptr ? std::string() : std::string(path), &db->reader);
}

// Whether a lookup can be made: a database open and a record to fill.
Status CheckLookup(const ranvik_db* db, const ranvik_record* record) {
  if (db->reader == nullptr) return Status::InvalidArgument("", "no database is open");
  if (record == nullptr) return Status::InvalidArgument("", "no record to fill");
  return Status::OK();
}

void Fill(const LocateResult& found, ranvik_record* record) {
  *record = ranvik_record{found.startIP, found.endIP, found.country, found.area};
}

}  // namespace
}  // namespace ranvik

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
    const Status usable = ranvik::CheckLookup(db, record);
    if (usable.ok()) ranvik::Fill(*db->reader->Locate(address), record);
    return usable;
  });
}

int32_t ranvik_db_lookup_text(ranvik_db* db, const char* address, ranvik_record* record) {
  if (db == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&db->message, [&] {
    if (address == nullptr || !ranvik::IsDottedIPv4(address)) {
      const std::string shown = address == nullptr ? "(null)" : "\"" + std::string(address) + "\"";
      return Status::InvalidArgument(shown, "not an IPv4 address a.b.c.d");
    }
    const Status usable = ranvik::CheckLookup(db, record);
    if (usable.ok()) ranvik::Fill(*db->reader->Locate(ranvik::ParseIPv4(address)), record);
    return usable;
  });
}

int32_t ranvik_db_record(ranvik_db* db, uint32_t number, ranvik_record* record) {
  if (db == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&db->message, [&] {
    const Status usable = ranvik::CheckLookup(db, record);
    if (!usable.ok()) return usable;
    const uint32_t count = db->reader->GetInfo().recordCount;
    if (number == 0 || number > count) {
      return Status::NotFound("record " + std::to_string(number),
                              "the database has records 1 to " + std::to_string(count));
    }
    ranvik::Fill(*db->reader->GetRecord(number), record);
    return Status::OK();
  });
}

const char* ranvik_db_message(const ranvik_db* db) { return db != nullptr ? db->message.c_str() : ""; }

}  // extern "C"
