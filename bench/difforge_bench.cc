// Difforge on two databases of 700,000 records with about 5% of the records
// changed, spread over every kind of change (split, moved end, merged ranges,
// new country text, new area text) plus the version record.
//
// Prints the time of the walk with its pools, of the pool work alone (the
// same AddText calls replayed into fresh pools; the walk alone is the
// difference), of the compression and of the verifying decode, and the wall
// time and peak memory of a whole run of the Difforge program.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "database/ranvik_reader.h"
#include "generator/compress_payload.h"
#include "format/decode_stream.h"
#include "generator/diff_records.h"
#include "format/patch_format.h"

namespace {

using ranvik::BuildRecord;

constexpr uint32_t kRecordCount = 700000;
constexpr uint32_t kChangeCount = kRecordCount / 20;  // 5%
constexpr uint32_t kLocationCount = 40000;

// GBK-like texts: a few hundred countries, tens of thousands of areas.
std::string CountryText(uint32_t k) { return "\xB9\xFA" + std::to_string(k % 300); }
std::string AreaText(uint32_t k) { return "\xB5\xD8\xC7\xF8" + std::to_string(k) + "\xCD\xF8\xB0\xC9"; }

std::vector<BuildRecord> OlderRelease() {
  std::mt19937 random(1);
  std::vector<BuildRecord> records;
  const uint32_t step = 0xFFFFFFFFu / kRecordCount;
  for (uint32_t i = 0; i + 1 < kRecordCount; ++i) {
    const uint32_t location = random() % kLocationCount;
    records.push_back({i * step, (i + 1) * step - 1, CountryText(location), AreaText(location)});
  }
  records.push_back({(kRecordCount - 1) * step, 0xFFFFFFFFu, "IANA", "20240101"});
  return records;
}

// Changes spread evenly over the list, the kinds taken in turn; the version
// record and its neighbour stay as they are apart from the new date.
std::vector<BuildRecord> NewerRelease(const std::vector<BuildRecord>& older) {
  std::mt19937 random(2);
  const uint32_t spacing = kRecordCount / kChangeCount;
  std::vector<BuildRecord> records;
  records.reserve(older.size() + kChangeCount);
  size_t copied = 0;  // older records up to here are in `records` or replaced
  for (uint32_t c = 0; c < kChangeCount; ++c) {
    const size_t at = c * spacing + random() % (spacing - 2);
    records.insert(records.end(), older.begin() + copied, older.begin() + at);
    BuildRecord record = older[at];
    BuildRecord next = older[at + 1];
    const uint32_t middle = record.startIP + (record.endIP - record.startIP) / 2;
    copied = at + 1;
    switch (c % 5) {
      case 0:  // a split range
        records.push_back({record.startIP, middle, record.country, record.area});
        records.push_back({middle + 1, record.endIP, record.country, "\xD0\xC2"});
        break;
      case 1:  // a moved end
        record.endIP = middle;
        next.startIP = middle + 1;
        records.push_back(record);
        records.push_back(next);
        copied = at + 2;
        break;
      case 2:  // merged ranges
        record.endIP = next.endIP;
        records.push_back(record);
        copied = at + 2;
        break;
      case 3:
        record.country = CountryText(random());
        records.push_back(record);
        break;
      default:
        record.area = AreaText(random() % (2 * kLocationCount));
        records.push_back(record);
        break;
    }
  }
  records.insert(records.end(), older.begin() + copied, older.end());
  records.back().area = "20240201";
  return records;
}

void WriteRelease(const std::string& path, const std::vector<BuildRecord>& records) {
  std::string bytes;
  const ranvik::Status built = ranvik::BuildDatabase(records, &bytes);
  if (!built.ok()) {
    std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), built.message().c_str());
    std::exit(1);
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The two database files, written once to a folder that is removed at exit.
class BenchFiles {
 public:
  BenchFiles() {
    char folder[] = "/tmp/difforge-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::exit(1);
    folder_ = folder;
    const std::vector<BuildRecord> olderRecords = OlderRelease();
    WriteRelease(older(), olderRecords);
    WriteRelease(newer(), NewerRelease(olderRecords));
  }
  ~BenchFiles() {
    for (const std::string& path : {older(), newer(), patch()}) std::remove(path.c_str());
    rmdir(folder_.c_str());
  }

  const std::string& folder() const { return folder_; }
  std::string older() const { return folder_ + "/older.dat"; }
  std::string newer() const { return folder_ + "/newer.dat"; }
  std::string patch() const { return folder_ + "/20240101-20240201.dif"; }

 private:
  std::string folder_;
};

const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// One walk's output, the input of the later phases.
struct WalkOutput {
  std::vector<uint8_t> recordArea;
  ranvik::StringPool countryPool;
  ranvik::StringPool areaPool;
};

// A database read whole, as Difforge reads it; the benchmark ends when it cannot be.
std::unique_ptr<ranvik::RanvikReader> OpenOrExit(const std::string& path) {
  std::unique_ptr<ranvik::RanvikReader> reader;
  const ranvik::Status opened = ranvik::RanvikReader::Open(Wide(path), ranvik::FileAccess::kRead, &reader);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.message().c_str());
    std::exit(1);
  }
  return reader;
}

// Both databases, open for the whole benchmark.
const ranvik::RanvikReader& OlderReader() {
  static const std::unique_ptr<ranvik::RanvikReader> reader = OpenOrExit(Files().older());
  return *reader;
}

const ranvik::RanvikReader& NewerReader() {
  static const std::unique_ptr<ranvik::RanvikReader> reader = OpenOrExit(Files().newer());
  return *reader;
}

void Walk(WalkOutput* out) {
  const ranvik::Status walked =
      ranvik::DiffRecords(OlderReader(), NewerReader(), &out->recordArea, &out->countryPool, &out->areaPool);
  if (!walked.ok()) std::fprintf(stderr, "the walk was refused: %s\n", walked.message().c_str());
}

const WalkOutput& OneWalk() {
  static WalkOutput out;
  if (out.recordArea.empty()) Walk(&out);
  return out;
}

std::vector<uint8_t> Payload() {
  const WalkOutput& walk = OneWalk();
  std::vector<uint8_t> recordArea = walk.recordArea;
  return ranvik::AssemblePayload(&recordArea, walk.countryPool.GetBytes(), walk.areaPool.GetBytes());
}

void BM_WalkWithPools(benchmark::State& state) {
  OneWalk();  // the files are made and mapped outside the timing
  for (auto _ : state) {
    WalkOutput out;
    Walk(&out);
    benchmark::DoNotOptimize(out.recordArea.data());
  }
  const WalkOutput& walk = OneWalk();
  state.counters["changes"] = static_cast<double>(walk.recordArea.size() / ranvik::kChangeRecordSize);
  state.counters["country_pool_bytes"] = static_cast<double>(walk.countryPool.GetBytes().size);
  state.counters["area_pool_bytes"] = static_cast<double>(walk.areaPool.GetBytes().size);
}

void BM_PoolsAlone(benchmark::State& state) {
  // The texts in the order the walk added them, country before area.
  const WalkOutput& walk = OneWalk();
  std::vector<const char*> texts;
  const char* countries = reinterpret_cast<const char*>(walk.countryPool.GetBytes().data);
  const char* areas = reinterpret_cast<const char*>(walk.areaPool.GetBytes().data);
  for (size_t at = 0; at < walk.recordArea.size(); at += ranvik::kChangeRecordSize) {
    const ranvik::ChangeRecord record = ranvik::LoadChangeRecord(walk.recordArea.data() + at);
    if (record.kind == ranvik::kDelete) continue;
    texts.push_back(countries + record.countryOffset);
    texts.push_back(areas + record.areaOffset);
  }
  for (auto _ : state) {
    ranvik::StringPool countryPool;
    ranvik::StringPool areaPool;
    for (size_t i = 0; i < texts.size(); i += 2) {
      benchmark::DoNotOptimize(countryPool.AddText(texts[i]));
      benchmark::DoNotOptimize(areaPool.AddText(texts[i + 1]));
    }
  }
  state.counters["additions"] = static_cast<double>(texts.size());
}

void BM_CompressPayload(benchmark::State& state) {
  const std::vector<uint8_t> payload = Payload();
  std::vector<uint8_t> stream(ranvik::StreamCapacity(payload.size()));
  size_t streamLength = 0;
  for (auto _ : state) {
    streamLength = stream.size();
    if (ranvik::CompressPatchPayload(stream.data(), &streamLength, payload.data(), payload.size()) != SZ_OK) {
      state.SkipWithError("compression failed");
    }
  }
  state.counters["payload_bytes"] = static_cast<double>(payload.size());
  state.counters["stream_bytes"] = static_cast<double>(streamLength);
}

void BM_VerifyDecode(benchmark::State& state) {
  const std::vector<uint8_t> payload = Payload();
  std::vector<uint8_t> stream(ranvik::StreamCapacity(payload.size()));
  size_t streamLength = stream.size();
  ranvik::CompressPatchPayload(stream.data(), &streamLength, payload.data(), payload.size());
  std::vector<uint8_t> decoded;
  for (auto _ : state) {
    if (!ranvik::DecodeStream(ranvik::kPatchProperties, stream.data(), streamLength, payload.size() + 1, &decoded)) {
      state.SkipWithError("decoding failed");
    }
  }
}

// The real program in its own process, so that its peak memory is its own.
void BM_DifforgeRun(benchmark::State& state) {
  long peakKiB = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(Files().folder().c_str()) != 0) _exit(126);
      execl(Difforge_PATH, Difforge_PATH, Files().older().c_str(), Files().newer().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("Difforge did not end with 0");
    peakKiB = usage.ru_maxrss;  // KiB on Linux
  }
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
  std::ifstream patch(Files().patch(), std::ios::binary | std::ios::ate);
  state.counters["patch_bytes"] = static_cast<double>(patch.tellg());
}

BENCHMARK(BM_WalkWithPools)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressPayload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifyDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DifforgeRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
