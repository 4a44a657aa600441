// Lays out records as a Ranvik database file, for tests and operator tools.
//
// Each distinct location (pair of country and area text) is stored once: the
// first record that has it holds it, later ones reach it by a full redirect.
// A text stored before is reached by a text redirect instead of a new copy.
// Texts that may not stand inline where they would (a country text starting
// with byte 0x01 or 0x02, an area text starting with 0x02) are stored apart
// and redirected to. The builder does not check the order of the records.
// Plain functions over values; safe from any thread.
#ifndef RANVIK_DATABASE_DATABASE_BUILDER_H_
#define RANVIK_DATABASE_DATABASE_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/locate_result.h"
#include "platform/status.h"

namespace ranvik {

struct BuildRecord {
  uint32_t startIP;
  uint32_t endIP;
  std::string country;  // GBK bytes, without NUL
  std::string area;
};

// The most bytes that the country and area texts of one record may hold
// together, NULs not counted: the builder keeps every record whole within the
// first 16 MiB, which 24-bit offsets reach, and a record standing first takes
// the 8 header bytes, its end IP, two NULs, and two redirects to texts that
// are stored apart.
constexpr size_t kMaxRecordTextBytes = (size_t{1} << 24) - 8 - 4 - 2 - 2 * 4;

// Builds the whole file into *file. Fails, leaving *file empty, when there is
// no record (InvalidArgument), when a record or text would start beyond the
// first 16 MiB (TooLarge; then *failedRecord, when given, is the position in
// `records` of that record) or when the file would be larger than kMaxDatabaseSize (TooLarge).
Status BuildDatabase(const std::vector<BuildRecord>& records, std::string* file, size_t* failedRecord = nullptr);

// The same from records whose NUL-terminated texts belong to someone else
// (a reader, a patch), who keeps them for the length of the call; no text is
// copied but into the file.
Status BuildDatabase(const std::vector<LocateResult>& records, std::string* file, size_t* failedRecord = nullptr);

}  // namespace ranvik

#endif  // RANVIK_DATABASE_DATABASE_BUILDER_H_
