// The lookup functions of the C interface, over the database reader.
#include <memory>
#include <new>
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
  // A release is replaced by a rename, never rewritten in place, so the
  // library maps the file rather than reading it.
  return OpenDatabaseFile(path == nullptr ? std::string() : std::string(path), FileAccess::kMap, &db->reader);
}

// Whether a lookup can be made: a database open and a record to fill.
int32_t CheckLookup(const ranvik_db* db, const ranvik_record* record) {
  return db == nullptr || db->reader == nullptr || record == nullptr ? RANVIK_ERROR_INVALID_ARGUMENT : RANVIK_OK;
}

void Fill(const LocateResult& found, ranvik_record* record) {
  *record = ranvik_record{found.startIP, found.endIP, found.country, found.area};
}

}  // namespace
}  // namespace ranvik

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

// The lookups only read the handle, so that any number of threads may share
// it; they leave its message as it is.
int32_t ranvik_db_lookup(const ranvik_db* db, uint32_t address, ranvik_record* record) {
  const int32_t usable = ranvik::CheckLookup(db, record);
  if (usable == RANVIK_OK) ranvik::Fill(db->reader->Locate(address), record);
  return usable;
}

int32_t ranvik_db_lookup_text(const ranvik_db* db, const char* address, ranvik_record* record) {
  try {
    if (address == nullptr || !ranvik::IsDottedIPv4(address)) return RANVIK_ERROR_INVALID_ARGUMENT;
  } catch (const std::bad_alloc&) {  // the text's copy, for a long one
    return RANVIK_ERROR_OUT_OF_MEMORY;
  }
  return ranvik_db_lookup(db, ranvik::ParseIPv4(address), record);
}

int32_t ranvik_db_record(const ranvik_db* db, uint32_t number, ranvik_record* record) {
  const int32_t usable = ranvik::CheckLookup(db, record);
  if (usable != RANVIK_OK) return usable;
  if (number == 0 || number > db->reader->GetInfo().recordCount) return RANVIK_ERROR_NOT_FOUND;
  ranvik::Fill(db->reader->GetRecord(number), record);
  return RANVIK_OK;
}

const char* ranvik_db_message(const ranvik_db* db) { return db != nullptr ? db->message.c_str() : ""; }

}  // extern "C"
