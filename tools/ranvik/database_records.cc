/*
 * Walks the reader's records by number, from 1 through the count, so the version record at the end
 * is copied along with the location records.
 */
#include "tools/ranvik/database_records.h"

namespace ranvik_cli {

std::vector<ranvik::BuildRecord> ReadRecords(ranvik::RanvikReader& reader) {
  std::vector<ranvik::BuildRecord> records;
  const uint32_t count = reader.GetInfo().recordCount;
  records.reserve(count);
  for (uint32_t k = 1; k <= count; ++k) {
    const ranvik::LocateResult* record = reader.GetRecord(k);
    records.push_back({record->startIP, record->endIP, record->country, record->area});
  }
  return records;
}

}  // namespace ranvik_cli
