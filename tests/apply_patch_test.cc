/*
 * Applies patches built in memory to short lists of older records and compares the outcome with
 * records written out by hand. The MakePatch helpers turn change records and two text pools into a
 * Patch with a matching header. ApplyPatch is the usual way in; the test of insert order calls
 * ApplyChanges instead, because its result does not agree with its header, and RecordList is
 * tested on a database file in a temporary folder.
 */
#include "client/apply_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

using ranvik_test::Owned;
using ranvik_test::Views;

// A patch as the decoder hands it out, made from its parts without compression.
Patch MakePatch(const DatabaseInfo& older, const DatabaseInfo& newer, const std::vector<ChangeRecord>& records,
                const std::string& countryPool, const std::string& areaPool) {
  // Each change takes a slot of kChangeRecordSize bytes, so record i starts at i *
  // kChangeRecordSize.
  std::vector<uint8_t> recordArea(records.size() * kChangeRecordSize);
  for (size_t i = 0; i < records.size(); ++i) StoreChangeRecord(records[i], &recordArea[i * kChangeRecordSize]);
  Patch patch;
  // The sizes go into the header before AssemblePayload gets recordArea by pointer and may change
  // it.
  patch.header = MakePatchHeader(older, newer, recordArea.size(), countryPool.size(), areaPool.size());
  // The size counts the NULs inside a pool and at its end. The tests therefore give their pools an
  // explicit length: std::string("X\0", 2) holds the text and its NUL, while "X\0" alone would
  // become a pool of one byte without an end to its text.
  const auto bytes = [](const std::string& pool) {
    return PoolBytes{reinterpret_cast<const uint8_t*>(pool.data()), pool.size()};
  };
  patch.payload = AssemblePayload(&recordArea, bytes(countryPool), bytes(areaPool));
  return patch;
}

// A patch between two releases of `olderCount` records, versions 1 and 2.
Patch MakePatch(uint32_t olderCount, const std::vector<ChangeRecord>& records, const std::string& countryPool,
                const std::string& areaPool) {
  return MakePatch({olderCount, 1}, {olderCount, 2}, records, countryPool, areaPool);
}

// Here the header promises 7 records and version 0, and the last record gives version 0 as well,
// so both checks on the result pass.
TEST(ApplyPatchTest, TheExamplePatchLeadsToTheNewerRecords) {
  // The example's version records carry no date: both versions are 0.
  const Patch patch = MakePatch({5, 0}, {7, 0}, ranvik_test::ExampleChanges(), ranvik_test::kExampleCountryPool,
                                ranvik_test::kExampleAreaPool);
  const std::vector<BuildRecord> older = ranvik_test::ExampleOlder();
  std::vector<LocateResult> applied;
  const Status status = ApplyPatch(patch, Views(older), &applied);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(Owned(applied), ranvik_test::ExampleNewer());
}

TEST(ApplyPatchTest, InsertedRecordsShareTheirPoolTextsInsteadOfCopies) {
  // All three changes point at area offset 0. That text is also the date 20260101, because the
  // modified record is the last one and ApplyPatch wants the header's newer version from it.
  const std::string countries("X\0", 2);
  const std::string areas("20260101\0", 9);
  const Patch patch = MakePatch({1, 1}, {3, 20260101},
                                {{0, kInsert, 5, 0, 0}, {0, kInsert, 7, 0, 0}, {1, kModify, 0, 0, 0}}, countries, areas);
  const std::vector<BuildRecord> older = {{9, 255, "V", "p"}};
  std::vector<LocateResult> applied;
  ASSERT_TRUE(ApplyPatch(patch, Views(older), &applied).ok());
  ASSERT_EQ(applied.size(), 3u);
  EXPECT_EQ(applied[0].area, applied[1].area);
  EXPECT_EQ(applied[0].area, applied[2].area);
}

// A patch may list its inserts in any order: those after one older record go
// there in the patch's order, and each ends where the next record starts.
TEST(ApplyPatchTest, InsertsTakeTheirPlacesInWhateverOrderThePatchListsThem) {
  // The country offsets 0, 2 and 4 mean X, Y and Z. The two inserts after older record 0 start at
  // 0 and 5, so X ends at 4, and Y ends at 9 because A starts at 10. Nothing follows the insert at
  // 50, so it runs to 0xFFFFFFFF.
  const std::string countries("X\0Y\0Z\0", 6);
  const std::string areas("p\0", 2);
  const Patch patch = MakePatch(
      2, {{2, kInsert, 50, 4, 0}, {1, kInsert, 20, 2, 0}, {0, kInsert, 0, 0, 0}, {1, kInsert, 30, 4, 0},
          {0, kInsert, 5, 2, 0}},
      countries, areas);
  const std::vector<BuildRecord> older = {{10, 19, "A", "a"}, {40, 49, "V", "p"}};
  std::vector<LocateResult> applied;
  // ApplyPatch would refuse this patch: its header announces 2 records, and applying it gives 7.
  const Status status = ApplyChanges(patch, Views(older), &applied);
  ASSERT_TRUE(status.ok()) << status.message();
  const std::vector<BuildRecord> expected = {{0, 4, "X", "p"},   {5, 9, "Y", "p"},   {10, 19, "A", "a"},
                                             {20, 29, "Y", "p"}, {30, 39, "Z", "p"}, {40, 49, "V", "p"},
                                             {50, 0xFFFFFFFF, "Z", "p"}};
  EXPECT_EQ(Owned(applied), expected);
}

TEST(ApplyPatchTest, RecordListHoldsEveryRecordOfTheReader) {
  ranvik_test::TempFolder folder;
  const std::vector<BuildRecord> records = ranvik_test::ExampleNewer();
  const auto reader = ranvik_test::OpenReader(ranvik_test::WriteDatabase(folder.Child("r.dat"), records));
  // Stops the test here when the file cannot be opened, since the next line dereferences the
  // reader.
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(Owned(RecordList(*reader)), records);
}

// Applying lists the records first, so it meets every check of both; then
// it checks that the result is the newer release.
TEST(ApplyPatchTest, RejectsRecordsThatDoNotFit) {
  // With two older records, an Insert may name 0 to 2, the record it goes after, while Delete and
  // Modify need a record that exists, 1 or 2.
  const std::vector<BuildRecord> older = {{0, 9, "A", "a"}, {10, 255, "V", "p"}};
  const std::string countries("X\0", 2);
  const std::string areas("Y\0", 2);
  // Each patch breaks one rule, and the exact message shows which check caught it. Offset 2 in a
  // pool of 2 bytes is the first one outside. The area pool "Y" fails at offset 0 because its text
  // has no end. Deleting one of two records leaves 1 where the header says 30.
  const struct {
    const char* name;
    Patch patch;
    const char* reason;
  } cases[] = {
      {"unknown kind", MakePatch(2, {{1, 3, 0, 0, 0}}, countries, areas), "unknown change kind 3"},
      {"Delete of record 0", MakePatch(2, {{0, kDelete, 0, 0, 0}}, countries, areas),
       "change index 0 outside the older records"},
      {"Modify beyond the older records", MakePatch(2, {{3, kModify, 0, 0, 0}}, countries, areas),
       "change index 3 outside the older records"},
      {"Insert beyond the older records", MakePatch(2, {{3, kInsert, 0, 0, 0}}, countries, areas),
       "change index 3 outside the older records"},
      {"country offset beyond its pool", MakePatch(2, {{1, kModify, 0, 2, 0}}, countries, areas),
       "a text offset outside its pool"},
      {"area text without its NUL", MakePatch(2, {{1, kModify, 0, 0, 0}}, countries, "Y"),
       "a text offset outside its pool"},
      {"Delete and Modify of one record",
       MakePatch(2, {{1, kDelete, 0, 0, 0}, {1, kModify, 0, 0, 0}}, countries, areas),
       "older record 1 is changed twice"},
      {"older record count of another list", MakePatch(3, {{1, kModify, 0, 0, 0}}, countries, areas),
       "the older record count differs"},
      {"every record deleted", MakePatch({2, 1}, {0, 0}, {{1, kDelete, 0, 0, 0}, {2, kDelete, 0, 0, 0}}, "", ""),
       "the patch deletes every record, so it leads to no database"},
      {"fewer records than the newer release",
       MakePatch({2, 1}, {30, 2}, {{1, kDelete, 0, 0, 0}}, countries, areas),
       "the patch gives 1 records, not the 30 of the newer release"},
      {"a last record of another version", MakePatch(2, {{2, kModify, 0, 0, 0}}, countries, areas),
       "the patched last record gives version 0, not 2: the patch does not reach the newer version record"},
  };
  for (const auto& c : cases) {
    std::vector<LocateResult> applied;
    const Status status = ApplyPatch(c.patch, Views(older), &applied);
    EXPECT_TRUE(status.IsCorruption()) << c.name << ": " << status.message();
    EXPECT_EQ(status.message(), c.reason) << c.name;
    // A refused patch must not hand out a partly patched list.
    EXPECT_TRUE(applied.empty()) << c.name;
  }
}

}  // namespace
}  // namespace ranvik
