// The difference walk: the change records that lead from the older record
// list to the newer one, appended to the record area in their 20-byte form,
// with the texts they refer to added to the two pools.
#ifndef RANVIK_GENERATOR_DIFF_RECORDS_H_
#define RANVIK_GENERATOR_DIFF_RECORDS_H_

#include <cstdint>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/string_pool.h"

namespace ranvik {

// Appends `length` bytes from `start` to the end of `bytes`, in order.
void AppendBytes(std::vector<uint8_t>* bytes, const void* start, size_t length);

// Walks both valid readers once, merge-fashion (see diff_records.cc).
void DiffRecords(RanvikReader& older, RanvikReader& newer, std::vector<uint8_t>* recordArea,
                 StringPool* countryPool, StringPool* areaPool);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_DIFF_RECORDS_H_
