// Arbitrary bytes as a patch file for a small release: the reader must check
// what it reads, hold no more than the stream really yields, and apply only
// what fits; whatever it accepts must build into a database.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/apply_patch.h"
#include "database/database_builder.h"
#include "format/patch_format.h"

namespace {

// The release that the seed patches lead from: three records, version 1.
const std::vector<ranvik::LocateResult>& OlderRecords() {
  static const std::vector<ranvik::LocateResult> records = {
      {0, 9, "A", "a"}, {10, 19, "B", "b"}, {20, 0xFFFFFFFF, "V", "00000001"}};
  return records;
}

// Beyond this the build of a fuzzed result would only cost time.
constexpr size_t kMostRecords = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ranvik::Patch patch;
  if (!ranvik::ReadPatch(std::string(reinterpret_cast<const char*>(data), size), &patch).ok()) return 0;
  std::vector<ranvik::PatchChange> changes;
  if (!ranvik::ListChanges(patch, &changes).ok()) return 0;
  std::vector<ranvik::LocateResult> result;
  if (!ranvik::ApplyPatch(patch, OlderRecords(), &result).ok() || result.size() > kMostRecords) return 0;
  std::string file;
  const ranvik::Status built = ranvik::BuildDatabase(result, &file);
  if (!built.ok() && !built.IsTooLarge()) {
    std::fprintf(stderr, "an applied patch does not build: %s\n", built.message().c_str());
    abort();
  }
  return 0;
}
