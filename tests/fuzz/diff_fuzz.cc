// Two arbitrary byte strings as two databases: the difference walk, its pools
// and the payload, which the client must apply to the older records.
// The result must be the newer list up to a matching pair, then the older
// records after that pair. Compression is left out so that a run is fast.
//
// Input: a 32-bit little-endian length of the first database, then both.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/apply_patch.h"
#include "database/database_builder.h"
#include "database/little_endian.h"
#include "database/ranvik_reader.h"
#include "generator/diff_records.h"
#include "format/patch_format.h"
#include "generator/string_pool.h"
#include "platform/utf.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

using ranvik::BuildRecord;

// Beyond this the walk of a fuzzed index (often huge) would only cost time.
constexpr uint32_t kMostRecords = 4096;

std::vector<BuildRecord> Owned(const std::vector<ranvik::LocateResult>& records) {
  std::vector<BuildRecord> owned;
  for (const ranvik::LocateResult& r : records) owned.push_back({r.startIP, r.endIP, r.country, r.area});
  return owned;
}

bool SameRange(const BuildRecord& a, const BuildRecord& b) { return a.startIP == b.startIP && a.endIP == b.endIP; }

// An inserted record carries no end IP, so the newer list is compared without it.
bool SameStartAndTexts(const BuildRecord& a, const BuildRecord& b) {
  return a.startIP == b.startIP && a.country == b.country && a.area == b.area;
}

bool SameRecord(const BuildRecord& a, const BuildRecord& b) { return SameRange(a, b) && SameStartAndTexts(a, b); }

// True when `applied` is newer[0, j) followed by older[i, end) for a cut at
// a matching pair (older i - 1 and newer j - 1 of one range), or is the
// older list itself (no pair closed a run).
bool IsNewerUpToAPairThenOlder(const std::vector<BuildRecord>& applied, const std::vector<BuildRecord>& older,
                               const std::vector<BuildRecord>& newer) {
  size_t prefix = 0;  // applied records that agree with the newer list from the start
  while (prefix < applied.size() && prefix < newer.size() && SameStartAndTexts(applied[prefix], newer[prefix])) {
    ++prefix;
  }
  size_t suffix = 0;  // applied records that equal the older list from the end
  while (suffix < applied.size() && suffix < older.size() &&
         SameRecord(applied[applied.size() - 1 - suffix], older[older.size() - 1 - suffix])) {
    ++suffix;
  }
  if (applied.size() == older.size() && suffix == older.size()) return true;
  for (size_t j = 1; j <= prefix; ++j) {
    const size_t tail = applied.size() - j;
    if (tail > suffix || tail >= older.size()) continue;
    if (SameRange(older[older.size() - tail - 1], newer[j - 1])) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t rest = size - 4;
  const size_t firstSize = ranvik::LoadLE32(data) % (rest + 1);
  const std::string olderPath = ranvik_fuzz::WriteInput("older.dat", data + 4, firstSize);
  const std::string newerPath = ranvik_fuzz::WriteInput("newer.dat", data + 4 + firstSize, rest - firstSize);
  std::unique_ptr<ranvik::RanvikReader> olderReader;
  std::unique_ptr<ranvik::RanvikReader> newerReader;
  if (!ranvik::RanvikReader::Open(platform::Utf16FromUtf8(olderPath), ranvik::FileAccess::kRead, &olderReader).ok() ||
      !ranvik::RanvikReader::Open(platform::Utf16FromUtf8(newerPath), ranvik::FileAccess::kRead, &newerReader).ok()) {
    return 0;
  }
  const ranvik::RanvikReader& older = *olderReader;
  const ranvik::RanvikReader& newer = *newerReader;
  if (older.GetInfo().recordCount > kMostRecords || newer.GetInfo().recordCount > kMostRecords) return 0;

  std::vector<uint8_t> recordArea;
  ranvik::StringPool countryPool;
  ranvik::StringPool areaPool;
  // A pair beyond the walk's bounds makes no patch.
  if (!ranvik::DiffRecords(older, newer, &recordArea, &countryPool, &areaPool).ok()) return 0;

  ranvik::Patch patch;
  patch.header = ranvik::MakePatchHeader(older.GetInfo(), newer.GetInfo(), recordArea.size(),
                                         countryPool.GetBytes().size, areaPool.GetBytes().size);
  patch.payload = ranvik::AssemblePayload(&recordArea, countryPool.GetBytes(), areaPool.GetBytes());
  const std::vector<ranvik::LocateResult> olderViews = ranvik::RecordList(older);
  const std::vector<ranvik::LocateResult> newerViews = ranvik::RecordList(newer);
  std::vector<ranvik::LocateResult> applied;
  const ranvik::Status status = ranvik::ApplyChanges(patch, olderViews, &applied);
  if (!status.ok()) {
    std::fprintf(stderr, "the payload does not apply: %s\n", status.message().c_str());
    abort();
  }
  if (!IsNewerUpToAPairThenOlder(Owned(applied), Owned(olderViews), Owned(newerViews))) abort();
  return 0;
}
