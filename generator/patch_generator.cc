#include "generator/patch_generator.h"

#include <cstdint>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/diff_records.h"
#include "generator/patch_writer.h"
#include "generator/string_pool.h"

namespace ranvik {

bool PatchGenerator::DiffDatabases(const char16_t* firstPath, const char16_t* secondPath) {
  // Both files are mapped before either is tested, and stay mapped to the end.
  RanvikReader a(firstPath);
  RanvikReader b(secondPath);
  if (!a.IsValid() || !b.IsValid()) return false;
  // The rules let a damaged index pass whose entries lie outside the file;
  // such a file has no record list to walk.
  if (!a.CheckIndexInFile().ok() || !b.CheckIndexInFile().ok()) return false;
  if (a.GetInfo().version == b.GetInfo().version) return false;
  const bool aIsOlder = a.GetInfo().version < b.GetInfo().version;
  RanvikReader& older = aIsOlder ? a : b;
  RanvikReader& newer = aIsOlder ? b : a;

  std::vector<uint8_t> recordArea;
  StringPool countryPool;
  StringPool areaPool;
  if (!DiffRecords(older, newer, &recordArea, &countryPool, &areaPool).ok()) return false;
  return WritePatchFile(older, newer, &recordArea, &countryPool, &areaPool);
}

}  // namespace ranvik
