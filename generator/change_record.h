// One change of a patch and its 20-byte on-disk form: five unsigned 32-bit
// little-endian fields in the order of the struct. Index counts in the older
// database's record numbers (see diff_records.h for what each kind says).
#ifndef RANVIK_GENERATOR_CHANGE_RECORD_H_
#define RANVIK_GENERATOR_CHANGE_RECORD_H_

#include <cstdint>

#include "database/little_endian.h"

namespace ranvik {

enum ChangeKind : uint32_t { kInsert = 0, kDelete = 1, kModify = 2 };

struct ChangeRecord {
  uint32_t index;
  uint32_t kind;
  uint32_t startIP;        // Insert only
  uint32_t countryOffset;  // in the country pool; Insert and Modify
  uint32_t areaOffset;     // in the area pool; Insert and Modify
};

constexpr uint32_t kChangeRecordSize = 20;

inline void StoreChangeRecord(const ChangeRecord& record, uint8_t* out) {
  StoreLE32(out, record.index);
  StoreLE32(out + 4, record.kind);
  StoreLE32(out + 8, record.startIP);
  StoreLE32(out + 12, record.countryOffset);
  StoreLE32(out + 16, record.areaOffset);
}

inline ChangeRecord LoadChangeRecord(const uint8_t* in) {
  return ChangeRecord{LoadLE32(in), LoadLE32(in + 4), LoadLE32(in + 8), LoadLE32(in + 12), LoadLE32(in + 16)};
}

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_CHANGE_RECORD_H_
