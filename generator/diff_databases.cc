#include "generator/diff_databases.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/diff_records.h"
#include "generator/patch_writer.h"
#include "generator/string_pool.h"

namespace ranvik {

Status DiffDatabases(const std::u16string& firstPath, const std::u16string& secondPath) {
  // Both files are read before either is compared, and stay held to the end.
  // Operators drop these files, so they are read whole rather than mapped.
  std::unique_ptr<RanvikReader> a;
  std::unique_ptr<RanvikReader> b;
  RANVIK_RETURN_IF_ERROR(RanvikReader::Open(firstPath, FileAccess::kRead, &a));
  RANVIK_RETURN_IF_ERROR(RanvikReader::Open(secondPath, FileAccess::kRead, &b));
  const uint32_t version = a->GetInfo().version;
  if (version == b->GetInfo().version) {
    return Status::InvalidArgument("", "both databases are version " + std::to_string(version));
  }
  const bool aIsOlder = version < b->GetInfo().version;
  const RanvikReader& older = aIsOlder ? *a : *b;
  const RanvikReader& newer = aIsOlder ? *b : *a;

  std::vector<uint8_t> recordArea;
  StringPool countryPool;
  StringPool areaPool;
  RANVIK_RETURN_IF_ERROR(DiffRecords(older, newer, &recordArea, &countryPool, &areaPool));
  return WritePatchFile(older, newer, &recordArea, &countryPool, &areaPool);
}

}  // namespace ranvik
