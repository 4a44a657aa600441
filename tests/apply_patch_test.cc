#include "client/apply_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

// A patch as the decoder hands it out, made from its parts without compression.
Patch MakePatch(uint32_t olderCount, const std::vector<ChangeRecord>& records, const std::string& countryPool,
                const std::string& areaPool) {
  std::vector<uint8_t> recordArea(records.size() * kChangeRecordSize);
  for (size_t i = 0; i < records.size(); ++i) StoreChangeRecord(records[i], &recordArea[i * kChangeRecordSize]);
  Patch patch;
  patch.header = MakePatchHeader({olderCount, 1}, {olderCount, 2}, recordArea.size(), countryPool.size(),
                                 areaPool.size());
  const auto bytes = [](const std::string& pool) {
    return PoolBytes{reinterpret_cast<const uint8_t*>(pool.data()), pool.size()};
  };
  patch.payload = AssemblePayload(&recordArea, bytes(countryPool), bytes(areaPool));
  return patch;
}

TEST(ApplyPatchTest, TheExamplePatchLeadsToTheNewerRecords) {
  const Patch patch = MakePatch(5, ranvik_test::ExampleChanges(), ranvik_test::kExampleCountryPool,
                          ranvik_test::kExampleAreaPool);
  std::vector<BuildRecord> applied;
  const Status status = ApplyPatch(patch, ranvik_test::ExampleOlder(), &applied);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(applied, ranvik_test::ExampleNewer());
}

TEST(ApplyPatchTest, RecordListHoldsEveryRecordOfTheReader) {
  ranvik_test::TempFolder folder;
  const std::vector<BuildRecord> records = ranvik_test::ExampleNewer();
  RanvikReader reader(ranvik_test::Wide(ranvik_test::WriteDatabase(folder.Child("r.dat"), records)).c_str());
  ASSERT_TRUE(reader.IsValid());
  EXPECT_EQ(RecordList(reader), records);
}

// Applying lists the records first, so it meets every check of both.
TEST(ApplyPatchTest, RejectsRecordsThatDoNotFit) {
  const std::vector<BuildRecord> older = {{0, 9, "A", "a"}, {10, 255, "V", "p"}};
  const std::string countries("X\0", 2);
  const std::string areas("Y\0", 2);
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
  };
  for (const auto& c : cases) {
    std::vector<BuildRecord> applied;
    const Status status = ApplyPatch(c.patch, older, &applied);
    EXPECT_TRUE(status.IsCorruption()) << c.name << ": " << status.message();
    EXPECT_EQ(status.message(), c.reason) << c.name;
  }
}

}  // namespace
}  // namespace ranvik
