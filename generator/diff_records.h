// The difference walk: the change records that lead from the older record
// list to the newer one, appended to the record area in their 20-byte form,
// with the texts they refer to added to the two pools.
#ifndef RANVIK_GENERATOR_DIFF_RECORDS_H_
#define RANVIK_GENERATOR_DIFF_RECORDS_H_

#include <cstdint>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/string_pool.h"
#include "platform/status.h"

namespace ranvik {

// Appends `length` bytes from `start` to the end of `bytes`, in order.
void AppendBytes(std::vector<uint8_t>* bytes, const void* start, size_t length);

// Walks both valid readers once, merge-fashion (see diff_records.cc).
//
// Its work is bounded by the two files: the texts of the records that it
// looks at (each costs its lookup, comparison and pooling in proportion to
// its length) may come to kWalkTextBytesPerFileByte times the two files'
// sizes (plus kWalkTextAllowance), and the pools may hold kPoolBytesPerFileByte
// times the newer file's size: as much as distinct texts that do not overlap
// can fill. A pair that needs more (texts that overlap in the file, as
// suffixes of one long run do, or one long text behind many index entries)
// is refused with TooLarge; what was appended is then of no use.
Status DiffRecords(const RanvikReader& older, const RanvikReader& newer, std::vector<uint8_t>* recordArea,
                   StringPool* countryPool, StringPool* areaPool);

// Databases whose records carry texts a few times as long as their own share
// of the file stay far below these bounds.
constexpr uint64_t kWalkTextBytesPerFileByte = 64;
constexpr uint64_t kWalkTextAllowance = uint64_t{1} << 26;
// A text that is both a country and an area text is held in both pools.
constexpr uint64_t kPoolBytesPerFileByte = 2;

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_DIFF_RECORDS_H_
