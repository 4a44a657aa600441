// One ranvik_db handle shared by many threads: the lookups only read it (the
// first of them builds its lookup index, once), so every thread gets what one
// thread alone gets. Built and run under
// ThreadSanitizer by tests/run_all.sh, which then reports any data race.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ranvik/client.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

constexpr int kThreads = 8;
constexpr uint32_t kLookupsPerThread = 20000;

// What one round of lookups gives: each lookup's record, flattened with its
// texts copied, so that rounds compare as values.
std::vector<std::string> LookUp(const ranvik_db* db, uint32_t seed) {
  std::vector<std::string> results;
  uint32_t address = seed;
  ranvik_record record;
  for (uint32_t i = 0; i < kLookupsPerThread; ++i) {
    address = address * 1664525u + 1013904223u;  // addresses all over the space, the same for the same seed
    const uint32_t number = address % (ranvik_db_record_count(db) + 1);
    const int32_t located = ranvik_db_lookup(db, address, &record);
    std::string result = std::to_string(located) + " " + std::to_string(record.start_ip) + " " + record.country +
                         " " + record.area;
    const int32_t found = ranvik_db_record(db, number, &record);
    result += " / " + std::to_string(found) + (found == RANVIK_OK ? " " + std::string(record.country) : "");
    results.push_back(std::move(result));
  }
  return results;
}

TEST(ClientThreadsTest, EightThreadsOnOneHandleGetWhatOneThreadGets) {
  TempFolder folder;
  const std::string path = WriteDatabase(folder.Child("release.dat"), SampleRelease(5000, 2026, 12, 20));
  ranvik_db* db = ranvik_db_new();
  ASSERT_EQ(ranvik_db_open(db, path.c_str()), RANVIK_OK) << ranvik_db_message(db);

  std::vector<std::vector<std::string>> alone;
  for (int t = 0; t < kThreads; ++t) alone.push_back(LookUp(db, static_cast<uint32_t>(t)));
  // A handle of its own, whose index the threads' first lookups race to build.
  ranvik_db* shared = ranvik_db_new();
  ASSERT_EQ(ranvik_db_open(shared, path.c_str()), RANVIK_OK) << ranvik_db_message(shared);
  std::vector<std::vector<std::string>> together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { together[t] = LookUp(shared, static_cast<uint32_t>(t)); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(together[t], alone[t]) << "thread " << t;
  ranvik_db_free(shared);
  ranvik_db_free(db);
}

}  // namespace
}  // namespace ranvik_test
