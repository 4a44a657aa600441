#include "generator/diff_databases.h"

#include <cstdint>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/diff_records.h"
#include "generator/patch_writer.h"
#include "generator/string_pool.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

// Why the reader on `path` cannot be walked, if it cannot.
Status Usable(const RanvikReader& reader, const std::u16string& path) {
  const std::string name = platform::Utf8FromUtf16(path);
  if (!reader.IsValid()) return Status::NotADatabase(name, "no valid Ranvik database");
  // The rules let a damaged index pass whose entries lie outside the file;
  // such a file has no record list to walk.
  return reader.CheckIndexInFile().Within(name).As(Status::Code::kNotADatabase);
}

}  // namespace

Status DiffDatabases(const std::u16string& firstPath, const std::u16string& secondPath) {
  // Both files are mapped before either is tested, and stay mapped to the end.
  RanvikReader a(firstPath.c_str());
  RanvikReader b(secondPath.c_str());
  RANVIK_RETURN_IF_ERROR(Usable(a, firstPath));
  RANVIK_RETURN_IF_ERROR(Usable(b, secondPath));
  if (a.GetInfo().version == b.GetInfo().version) {
    return Status::InvalidArgument("", "both databases are version " + std::to_string(a.GetInfo().version));
  }
  const bool aIsOlder = a.GetInfo().version < b.GetInfo().version;
  RanvikReader& older = aIsOlder ? a : b;
  RanvikReader& newer = aIsOlder ? b : a;

  std::vector<uint8_t> recordArea;
  StringPool countryPool;
  StringPool areaPool;
  RANVIK_RETURN_IF_ERROR(DiffRecords(older, newer, &recordArea, &countryPool, &areaPool));
  return WritePatchFile(older, newer, &recordArea, &countryPool, &areaPool);
}

}  // namespace ranvik
