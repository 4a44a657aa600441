// lookup_bench DATABASE.dat COUNTRY.mmdb
//
// Address lookups of our reader against libmaxminddb, the reader that most
// IP-lookup services use, on one data set in both forms: the same random
// addresses through RanvikReader::Locate and through MMDB_lookup_sockaddr,
// each with the country read back. Also times opening our database (mapped,
// as the client library opens it), alone and with its first lookup, which
// builds the lookup index, against MMDB_open of the other form; counts the
// lookups per second of one thread and of 8 threads at once on the one
// reader; and checks every result: ours against the plain binary search over
// the file's index, and the country code (which our benchmark database keeps
// as the area text) against libmaxminddb's.
//
// Prints one "name value" line per figure, for bench/compare.py.
#include <arpa/inet.h>
#include <maxminddb.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "database/ranvik_reader.h"
#include "platform/utf.h"
#include "tests/support/plain_index_search.h"

namespace {

constexpr size_t kAddressCount = 2000000;
constexpr uint32_t kVersionRange = 0xFFFFFF00;  // 255.255.255.0/24, which the other file does not have
constexpr int kRounds = 5;
constexpr int kOpens = 101;
constexpr int kThreads = 8;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::vector<uint32_t> RandomAddresses() {
  std::mt19937 random(2026);
  std::uniform_int_distribution<uint32_t> below(0, kVersionRange - 1);
  std::vector<uint32_t> addresses(kAddressCount);
  for (uint32_t& address : addresses) address = below(random);
  return addresses;
}

sockaddr_in SocketAddress(uint32_t address) {
  sockaddr_in socket{};
  socket.sin_family = AF_INET;
  socket.sin_addr.s_addr = htonl(address);
  return socket;
}

// libmaxminddb's country code for an address, as it hands it out: the bytes
// in its mapped file. has_data is false when it has none.
MMDB_entry_data_s MmdbCountry(MMDB_s* mmdb, uint32_t address) {
  const sockaddr_in socket = SocketAddress(address);
  int error = MMDB_SUCCESS;
  MMDB_lookup_result_s result = MMDB_lookup_sockaddr(mmdb, reinterpret_cast<const sockaddr*>(&socket), &error);
  MMDB_entry_data_s data;
  if (error != MMDB_SUCCESS || !result.found_entry ||
      MMDB_get_value(&result.entry, &data, "country_code", nullptr) != MMDB_SUCCESS ||
      data.type != MMDB_DATA_TYPE_UTF8_STRING) {
    data.has_data = false;
  }
  return data;
}

std::string Text(const MMDB_entry_data_s& data) {
  return data.has_data ? std::string(data.utf8_string, data.data_size) : std::string();
}

// One pass over the addresses, in nanoseconds per lookup; `lookup` returns a byte of the country.
template <typename Lookup>
double NanosecondsPerLookup(const std::vector<uint32_t>& addresses, Lookup lookup) {
  static volatile unsigned sink = 0;
  unsigned sum = 0;
  const Clock::time_point start = Clock::now();
  for (uint32_t address : addresses) sum += lookup(address);
  const double nanoseconds = Seconds(start) * 1e9 / static_cast<double>(addresses.size());
  sink = sink + sum;
  return nanoseconds;
}

// Lookups per second of `threads` threads at once, each over every address, all on the one reader.
double LookupsPerSecond(const ranvik::RanvikReader& reader, const std::vector<uint32_t>& addresses, int threads) {
  static volatile unsigned sink = 0;
  std::vector<unsigned> sums(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  const Clock::time_point start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&reader, &addresses, &sums, t] {
      unsigned sum = 0;
      for (uint32_t address : addresses) sum += static_cast<unsigned char>(reader.Locate(address).country[0]);
      sums[static_cast<size_t>(t)] = sum;
    });
  }
  for (std::thread& worker : workers) worker.join();
  const double seconds = Seconds(start);
  for (unsigned sum : sums) sink = sink + sum;
  return static_cast<double>(threads) * static_cast<double>(addresses.size()) / seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool SameRecord(const ranvik::LocateResult& a, const ranvik::LocateResult& b) {
  return a.startIP == b.startIP && a.endIP == b.endIP && a.country == b.country && a.area == b.area;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lookup_bench DATABASE.dat COUNTRY.mmdb\n");
    return 2;
  }
  const std::u16string path = platform::Utf16FromUtf8(argv[1]);
  const auto open = [&](std::unique_ptr<ranvik::RanvikReader>* reader) {
    return ranvik::RanvikReader::Open(path, ranvik::FileAccess::kMap, reader).ok();
  };
  std::vector<double> opens;
  std::vector<double> opensWithLookup;
  std::unique_ptr<ranvik::RanvikReader> reader;
  for (int i = 0; i < kOpens; ++i) {
    Clock::time_point start = Clock::now();
    open(&reader);
    opens.push_back(Seconds(start));
    start = Clock::now();
    if (open(&reader)) reader->Locate(0x01020304);
    opensWithLookup.push_back(Seconds(start));
  }

  MMDB_s mmdb;
  std::vector<double> mmdbOpens;
  int mmdbStatus = MMDB_SUCCESS;
  for (int i = 0; i < kOpens && mmdbStatus == MMDB_SUCCESS; ++i) {
    if (i > 0) MMDB_close(&mmdb);
    const Clock::time_point start = Clock::now();
    mmdbStatus = MMDB_open(argv[2], MMDB_MODE_MMAP, &mmdb);
    mmdbOpens.push_back(Seconds(start));
  }
  if (!open(&reader) || mmdbStatus != MMDB_SUCCESS) {
    std::fprintf(stderr, "lookup_bench: cannot open %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::vector<uint32_t> addresses = RandomAddresses();

  size_t searchMismatches = 0;
  size_t countryDisagreements = 0;
  for (uint32_t address : addresses) {
    const ranvik::LocateResult found = reader->Locate(address);
    const uint32_t plain = ranvik_test::PlainIndexSearch(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                         bytes.size(), address);
    if (!SameRecord(found, reader->GetRecord(plain))) ++searchMismatches;
    if (Text(MmdbCountry(&mmdb, address)) != found.area) ++countryDisagreements;
  }

  const auto ours = [&](uint32_t address) {
    return static_cast<unsigned>(static_cast<unsigned char>(reader->Locate(address).country[0]));
  };
  const auto theirs = [&](uint32_t address) {
    const MMDB_entry_data_s data = MmdbCountry(&mmdb, address);
    return data.has_data ? static_cast<unsigned>(static_cast<unsigned char>(data.utf8_string[0])) : 0u;
  };
  // The rounds take turns, so that a busy moment of the machine falls on both; the best of each counts.
  double oursBest = 1e30;
  double theirsBest = 1e30;
  double oneThreadBest = 0;
  double threadsBest = 0;
  for (int round = 0; round < kRounds; ++round) {
    oursBest = std::min(oursBest, NanosecondsPerLookup(addresses, ours));
    theirsBest = std::min(theirsBest, NanosecondsPerLookup(addresses, theirs));
    oneThreadBest = std::max(oneThreadBest, LookupsPerSecond(*reader, addresses, 1));
    threadsBest = std::max(threadsBest, LookupsPerSecond(*reader, addresses, kThreads));
  }
  MMDB_close(&mmdb);

  std::printf("records %u\n", reader->GetInfo().recordCount);
  std::printf("addresses %zu\n", addresses.size());
  std::printf("open_ms_median %.4f\n", Median(opens) * 1e3);
  std::printf("open_ms_best %.4f\n", *std::min_element(opens.begin(), opens.end()) * 1e3);
  std::printf("open_with_first_lookup_ms_median %.4f\n", Median(opensWithLookup) * 1e3);
  std::printf("mmdb_open_ms_median %.4f\n", Median(mmdbOpens) * 1e3);
  std::printf("ranvik_ns %.2f\n", oursBest);
  std::printf("mmdb_ns %.2f\n", theirsBest);
  std::printf("one_thread_lookups_per_s %.0f\n", oneThreadBest);
  std::printf("threads %d\n", kThreads);
  std::printf("threads_lookups_per_s %.0f\n", threadsBest);
  std::printf("plain_search_mismatches %zu\n", searchMismatches);
  std::printf("country_disagreements %zu\n", countryDisagreements);
  return 0;
}
