// ranvik_micro_bench [benchmark flags] OLDER.dat NEWER.dat
//
// The record lookups, the string pool and the difference walk on a pair of
// databases: GetRecord in order and at random, Locate at random, opening a
// reader with its first lookup by address, a loop reading every record of
// both lists, DiffRecords (measured against that loop), AddText.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/diff_records.h"
#include "generator/string_pool.h"
#include "platform/utf.h"

namespace {

constexpr size_t kRandomAddresses = 1 << 20;

std::unique_ptr<ranvik::RanvikReader> gOlder;
std::unique_ptr<ranvik::RanvikReader> gNewer;
std::u16string gNewerPath;

uint32_t Count(const ranvik::RanvikReader& reader) { return reader.GetInfo().recordCount; }

const std::vector<uint32_t>& RandomAddresses() {
  static const std::vector<uint32_t> addresses = [] {
    std::mt19937 random(5);
    std::vector<uint32_t> out(kRandomAddresses);
    for (uint32_t& address : out) address = static_cast<uint32_t>(random());
    return out;
  }();
  return addresses;
}

// Reads one record whole: its numbers and both texts to their NUL.
size_t ReadRecord(const ranvik::RanvikReader& reader, uint32_t k) {
  const ranvik::LocateResult record = reader.GetRecord(k);
  return record.startIP + record.endIP + std::strlen(record.country) + std::strlen(record.area);
}

void BM_GetRecord(benchmark::State& state) {
  const uint32_t count = Count(*gNewer);
  uint32_t k = 0;
  for (auto _ : state) {
    k = k == count ? 1 : k + 1;
    benchmark::DoNotOptimize(gNewer->GetRecord(k).area);
  }
  state.SetItemsProcessed(state.iterations());
}

// What Locate spends beyond its search: one record fetched at random.
void BM_GetRecordRandom(benchmark::State& state) {
  const std::vector<uint32_t>& addresses = RandomAddresses();
  const uint32_t count = Count(*gNewer);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gNewer->GetRecord(addresses[i] % count + 1).area);
    i = (i + 1) % addresses.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// The floor of the walk: every record of both lists read once, in order.
void BM_ReadBothLists(benchmark::State& state) {
  for (auto _ : state) {
    size_t sum = 0;
    for (uint32_t k = 1; k <= Count(*gOlder); ++k) sum += ReadRecord(*gOlder, k);
    for (uint32_t k = 1; k <= Count(*gNewer); ++k) sum += ReadRecord(*gNewer, k);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["records"] = static_cast<double>(Count(*gOlder)) + Count(*gNewer);
}

void BM_DiffRecords(benchmark::State& state) {
  size_t changes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> recordArea;
    ranvik::StringPool countryPool;
    ranvik::StringPool areaPool;
    if (!ranvik::DiffRecords(*gOlder, *gNewer, &recordArea, &countryPool, &areaPool).ok()) {
      state.SkipWithError("the walk was refused");
    }
    changes = recordArea.size() / 20;
    benchmark::DoNotOptimize(recordArea.data());
  }
  state.counters["changes"] = static_cast<double>(changes);
}

void BM_Locate(benchmark::State& state) {
  const std::vector<uint32_t>& addresses = RandomAddresses();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gNewer->Locate(addresses[i]).startIP);
    i = (i + 1) % addresses.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// A reader opened, which builds its address index, and its first lookup:
// the file read whole (argument 0, as the programs read it) or mapped (1, as
// the client library does).
void BM_OpenWithFirstLookup(benchmark::State& state) {
  const ranvik::FileAccess access = state.range(0) == 0 ? ranvik::FileAccess::kRead : ranvik::FileAccess::kMap;
  for (auto _ : state) {
    std::unique_ptr<ranvik::RanvikReader> reader;
    if (!ranvik::RanvikReader::Open(gNewerPath, access, &reader).ok()) state.SkipWithError("the open failed");
    benchmark::DoNotOptimize(reader->Locate(0x01020304).startIP);
  }
}

// Every country and area text of the newer list into two fresh pools.
void BM_AddText(benchmark::State& state) {
  std::vector<const char*> texts;
  for (uint32_t k = 1; k <= Count(*gNewer); ++k) {
    const ranvik::LocateResult record = gNewer->GetRecord(k);
    texts.push_back(record.country);
    texts.push_back(record.area);
  }
  for (auto _ : state) {
    ranvik::StringPool pools[2];  // countries at even positions, areas at odd ones
    for (size_t i = 0; i < texts.size(); ++i) benchmark::DoNotOptimize(pools[i % 2].AddText(texts[i]));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

BENCHMARK(BM_GetRecord);
BENCHMARK(BM_GetRecordRandom);
BENCHMARK(BM_ReadBothLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Locate);
BENCHMARK(BM_OpenWithFirstLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: ranvik_micro_bench [benchmark flags] OLDER.dat NEWER.dat\n");
    return 2;
  }
  gNewerPath = platform::Utf16FromUtf8(argv[2]);
  for (const auto& [path, reader] : {std::pair{platform::Utf16FromUtf8(argv[1]), &gOlder}, {gNewerPath, &gNewer}}) {
    const ranvik::Status opened = ranvik::RanvikReader::Open(path, ranvik::FileAccess::kRead, reader);
    if (!opened.ok()) {
      std::fprintf(stderr, "ranvik_micro_bench: %s\n", opened.message().c_str());
      return 1;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
