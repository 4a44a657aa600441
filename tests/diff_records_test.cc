/*
 * Checks, through real database files, how two record lists become change records and text pools.
 * Walk writes both lists to files, opens a reader on each and runs DiffRecords; the tests then
 * compare decoded changes, raw record bytes and pool bytes. An older and a newer record match when
 * start and end are both equal. A matching pair whose texts differ gives a Modify. Unmatched
 * records form a pending run that is written only once a later match closes it, Deletes before
 * Inserts, so a run with no match after it leaves nothing.
 */
#include "generator/diff_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

using ranvik_test::Wide;

// The text offsets inside `changes` count bytes into these pools, where each text ends with a zero
// byte: with "A" at 0, the next text starts at 2.
struct WalkResult {
  std::vector<ChangeRecord> changes;
  std::string countryPool;
  std::string areaPool;
};

WalkResult Walk(const std::vector<BuildRecord>& olderRecords, const std::vector<BuildRecord>& newerRecords) {
  // Declared before the readers, so it is destroyed after them and the files are closed by the
  // time the folder goes.
  ranvik_test::TempFolder folder;
  const auto older = ranvik_test::OpenReader(ranvik_test::WriteDatabase(folder.Child("older.dat"), olderRecords));
  const auto newer = ranvik_test::OpenReader(ranvik_test::WriteDatabase(folder.Child("newer.dat"), newerRecords));
  std::vector<uint8_t> recordArea;
  StringPool countryPool;
  StringPool areaPool;
  const Status walked = DiffRecords(*older, *newer, &recordArea, &countryPool, &areaPool);
  // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and cannot
  // stand in a function that returns one.
  EXPECT_TRUE(walked.ok()) << walked.message();
  EXPECT_EQ(recordArea.size() % kChangeRecordSize, 0u);
  return {ranvik_test::ChangesOf(recordArea.data(), recordArea.size()), BytesOf(countryPool), BytesOf(areaPool)};
}

TEST(AppendBytesTest, AppendsInOrderAndNothingForLengthZero) {
  std::vector<uint8_t> bytes = {7};
  AppendBytes(&bytes, "\x01\x02\x03", 3);
  // A null source is allowed when the length is 0; the vector must stay as it was.
  AppendBytes(&bytes, nullptr, 0);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 1, 2, 3}));
}

TEST(DiffRecordsTest, ExamplePair) {
  const WalkResult result = Walk(ranvik_test::ExampleOlder(), ranvik_test::ExampleNewer());
  EXPECT_EQ(result.changes, ranvik_test::ExampleChanges());
  EXPECT_EQ(result.countryPool, ranvik_test::kExampleCountryPool);
  EXPECT_EQ(result.areaPool, ranvik_test::kExampleAreaPool);
}

// The version records share a range, so they match and close the run in front of them. The Modify
// carries offset 2 twice because the Insert has already put "C\0" and "x\0" into bytes 0 and 1 of
// the pools.
TEST(DiffRecordsTest, RecordAreaBytesAreLittleEndian) {
  ranvik_test::TempFolder folder;
  const auto older = ranvik_test::OpenReader(ranvik_test::WriteDatabase(
      folder.Child("o.dat"), {{0x01020304, 0x01020304, "C", "x"}, {0x01020305, 0xFFFFFFFF, "V", "p"}}));
  const auto newer = ranvik_test::OpenReader(ranvik_test::WriteDatabase(
      folder.Child("n.dat"), {{0x01020300, 0x01020304, "C", "x"}, {0x01020305, 0xFFFFFFFF, "V", "r"}}));
  std::vector<uint8_t> recordArea;
  StringPool countryPool;
  StringPool areaPool;
  ASSERT_TRUE(DiffRecords(*older, *newer, &recordArea, &countryPool, &areaPool).ok());
  // The run closed by the version records: Delete 1, then the Insert after record 1, then the Modify.
  const std::vector<uint8_t> expected = {
      1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,           // Delete 1
      1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0,           // Insert after 1, start 01020300
      2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};          // Modify 2: V at 2, r at 2
  EXPECT_EQ(recordArea, expected);
}

TEST(DiffRecordsTest, EdgeCases) {
  using R = BuildRecord;
  // Both version records cover 200..255 and differ only in the area, so a case that ends with them
  // closes its pending run and adds one last Modify.
  const R version1{200, 255, "V", "p"};
  const R version2{200, 255, "V", "r"};
  const struct {
    const char* name;
    std::vector<R> older;
    std::vector<R> newer;
    // Fields are the older record's number counted from 1, the kind, the start, and the country
    // and area offsets. An Insert names the older record it follows, 0 meaning the front. When B
    // grows from 100..149 to 100..159, records 2 and 3 are deleted and both Inserts carry 3, with
    // starts 100 and 160.
    std::vector<ChangeRecord> changes;
    // The expected pools are built with an explicit length, since a string made from a plain
    // literal stops at the first zero byte.
    std::string countryPool;
    std::string areaPool;
  } cases[] = {
      {"only the version record changes",
       {{0, 99, "A", "a"}, {100, 199, "B", "b"}, version1},
       {{0, 99, "A", "a"}, {100, 199, "B", "b"}, version2},
       {{3, kModify, 0, 0, 0}},
       std::string("V\0", 2),
       std::string("r\0", 2)},
      {"an area change alone adds both texts",
       {{0, 99, "A", "a"}, version1},
       {{0, 99, "A", "z"}, version2},
       {{1, kModify, 0, 0, 0}, {2, kModify, 0, 2, 2}},
       std::string("A\0V\0", 4),
       std::string("z\0r\0", 4)},
      {"a record in front of all others is inserted after record 0",
       {{10, 199, "A", "a"}, version1},
       {{0, 9, "N", "n"}, {10, 199, "A", "a"}, version2},
       {{0, kInsert, 0, 0, 0}, {2, kModify, 0, 2, 2}},
       std::string("N\0V\0", 4),
       std::string("n\0r\0", 4)},
      {"a moved end is a Delete and an Insert, never a Modify",
       {{0, 99, "A", "a"}, {100, 149, "B", "b"}, {150, 199, "C", "c"}, version1},
       {{0, 99, "A", "a"}, {100, 159, "B", "b"}, {160, 199, "C", "c"}, version2},
       {{2, kDelete, 0, 0, 0},
        {3, kDelete, 0, 0, 0},
        {3, kInsert, 100, 0, 0},
        {3, kInsert, 160, 2, 2},
        {4, kModify, 0, 4, 4}},
       std::string("B\0C\0V\0", 6),
       std::string("b\0c\0r\0", 6)},
      {"no matching pair at all gives nothing",
       {{0, 99, "A", "a"}, {100, 255, "V", "p"}},
       {{0, 98, "A", "a"}, {99, 255, "V", "r"}},
       {},
       "",
       ""},
      {"records after the last matching pair give nothing",
       {{0, 99, "A", "a"}, {100, 199, "V", "p"}},
       {{0, 99, "A", "a"}, {100, 199, "V", "r"}, {200, 255, "X", "x"}},
       {{2, kModify, 0, 0, 0}},
       std::string("V\0", 2),
       std::string("r\0", 2)},
      {"a pending run is dropped when the older list ends",
       {{0, 99, "A", "a"}, {100, 199, "B", "b"}},
       {{0, 99, "A", "q"}, {100, 149, "B", "b"}, {150, 199, "B", "b"}},
       {{1, kModify, 0, 0, 0}},
       std::string("A\0", 2),
       std::string("q\0", 2)},
      {"equal texts share one offset per pool, and each pool has its own copy",
       {{0, 99, "A", "a"}, {100, 199, "B", "b"}, version1},
       {{0, 99, "S", "S"}, {100, 199, "S", "S"}, {200, 255, "S", "S"}},
       {{1, kModify, 0, 0, 0}, {2, kModify, 0, 0, 0}, {3, kModify, 0, 0, 0}},
       std::string("S\0", 2),
       std::string("S\0", 2)},
  };
  for (const auto& c : cases) {
    const WalkResult result = Walk(c.older, c.newer);
    EXPECT_EQ(result.changes, c.changes) << c.name;
    EXPECT_EQ(result.countryPool, c.countryPool) << c.name;
    EXPECT_EQ(result.areaPool, c.areaPool) << c.name;
  }
}

}  // namespace
}  // namespace ranvik
