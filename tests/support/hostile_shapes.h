// Files made to hurt their readers, as bytes: databases that pass the
// validity rules while their index or their texts are out of all proportion
// to the file, and patches whose claims or texts are. Shared by the tests and
// the fuzz seed corpus; plain functions without test assertions.
#ifndef RANVIK_TESTS_SUPPORT_HOSTILE_SHAPES_H_
#define RANVIK_TESTS_SUPPORT_HOSTILE_SHAPES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "database/locate_result.h"
#include "format/patch_format.h"

namespace ranvik_test {

// ---- Databases

// The release of `version` as one record (its version record), 30 bytes,
// behind a first index offset 4 above the last: by the rules it holds
// 613,566,757 records, of whose index entries only the last lies in the file.
std::string WrappedIndexRelease(uint32_t version);

// A release of `records` records of 16 addresses each from address 0, whose
// country and area texts are the suffixes of one run of `runLength` bytes,
// record k's from the run's k-th byte on, and then the version record of
// `version`. Its distinct texts take about records × runLength bytes, though
// the file holds them in runLength.
std::string SuffixTextsRelease(uint32_t records, uint32_t runLength, uint32_t version);

// The ranges of SuffixTextsRelease with texts of one byte.
std::string PlainTextsRelease(uint32_t records, uint32_t version);

// A release of `entries` index entries 16 addresses apart that all lead to
// one record, whose country text is `textLength` bytes long and whose area
// text carries the date of `version`: every entry brings the whole text to
// whoever reads the records, though the file holds it once.
std::string OneRecordBehindEveryEntry(uint32_t entries, uint32_t textLength, uint32_t version);

// ---- Patches

// The file of a patch: the header with its CRC (computed here), the
// generator's property bytes and the stream of `payload`.
std::string PatchFileOf(ranvik::PatchHeader header, const std::vector<uint8_t>& payload);

// The file of a patch between releases of these counts and versions with
// these change records and pools.
std::string PatchFile(const ranvik::DatabaseInfo& older, const ranvik::DatabaseInfo& newer,
                      const std::vector<ranvik::ChangeRecord>& records, const std::string& countryPool,
                      const std::string& areaPool);

// A patch of about 60 bytes whose header claims a payload of 0xFFFFFFF0 bytes.
std::string HugeDeclaredPayloadPatch();

// A patch from a release of one record (version 1) to one of inserts + 1
// records (version 2) that inserts `inserts` records before it, all with the
// same country and area text of `textLength` bytes.
std::string ManyInsertsOfOneLongText(uint32_t inserts, uint32_t textLength);

// The release of `version` as one record, which ManyInsertsOfOneLongText
// applies to for version 1.
std::string OneRecordRelease(uint32_t version);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_HOSTILE_SHAPES_H_
