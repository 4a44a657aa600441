/*
 * Takes a patch through ReadPatch, ListChanges and ApplyPatch, and checks that the older example
 * list becomes exactly the newer one. Bad input comes in two forms. Damaged file bytes must be
 * refused by ReadPatch, while records that do not fit are put into a Patch in memory by MakePatch
 * and given straight to ApplyPatch, so no header CRC or compressed stream stands in their way. A
 * refusal must return false and leave an error text.
 */
#include "tools/patch_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "generator/crc32.h"
#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

std::string ExamplePatchFile() {
  ranvik_test::TempFolder folder;
  EXPECT_TRUE(ranvik_test::WritePatchIn(folder, ranvik_test::ExampleOlder(), ranvik_test::ExampleNewer()));
  // The name must be the one that WritePatchIn gives the patch between the two example lists.
  return ranvik_test::ReadFile(folder.Child("0-0.dif"));
}

// Sets a header field and recomputes the CRC, so that only the field is wrong.
void SetHeaderField(std::string* file, size_t offset, uint32_t value) {
  ranvik_test::SetLE32(file, offset, value);
  ranvik_test::SetLE32(file, 32, Crc32(reinterpret_cast<const uint8_t*>(file->data()), 32));
}

// A patch as the reader holds it, made from its parts without compression.
Patch MakePatch(uint32_t olderCount, const std::vector<ChangeRecord>& records, const std::string& countryPool,
                const std::string& areaPool) {
  Patch patch;
  // Both lists get the same record count, and the pool offsets follow from the three sizes. With
  // one record and two pools of 2 bytes, the country pool starts at 36 + 20 = 56, the area pool at
  // 58, and the payload has 24 bytes.
  patch.header = MakePatchHeader({olderCount, 1}, {olderCount, 2}, records.size() * kChangeRecordSize,
                                 countryPool.size(), areaPool.size());
  for (const ChangeRecord& record : records) {
    uint8_t bytes[kChangeRecordSize];
    // The payload holds records in their stored form, so each is encoded into bytes and not copied
    // as a struct.
    StoreChangeRecord(record, bytes);
    patch.payload.insert(patch.payload.end(), bytes, bytes + kChangeRecordSize);
  }
  // The pools must follow the records in this order, countries first, or the offsets in the header
  // would point at the wrong bytes.
  patch.payload.insert(patch.payload.end(), countryPool.begin(), countryPool.end());
  patch.payload.insert(patch.payload.end(), areaPool.begin(), areaPool.end());
  return patch;
}

TEST(PatchReaderTest, ReadsListsAndAppliesTheExamplePatch) {
  Patch patch;
  std::string error;
  ASSERT_TRUE(ReadPatch(ExamplePatchFile(), &patch, &error)) << error;
  EXPECT_EQ(patch.header.olderRecordCount, 5u);
  EXPECT_EQ(patch.header.newerRecordCount, 7u);

  std::vector<PatchChange> changes;
  ASSERT_TRUE(ListChanges(patch, &changes, &error)) << error;
  const std::vector<ChangeRecord> expected = ranvik_test::ExampleChanges();
  const char* const texts[][2] = {{"", ""}, {"B", "b"}, {"B", "e"}, {"K", "f"}, {"E", "g"}, {"V", "r"}};
  // The loop indexes the expected records and texts by the number of changes listed, so a
  // different count has to stop the test here.
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].record, expected[i]);
    EXPECT_EQ(changes[i].country, texts[i][0]);
    EXPECT_EQ(changes[i].area, texts[i][1]);
  }

  std::vector<BuildRecord> applied;
  // Five older records become seven, so the six changes must insert two more records than they
  // delete.
  ASSERT_TRUE(ApplyPatch(patch, ranvik_test::ExampleOlder(), &applied, &error)) << error;
  EXPECT_EQ(applied, ranvik_test::ExampleNewer());
}

TEST(PatchReaderTest, RejectsDamagedFiles) {
  const std::string good = ExamplePatchFile();  // payload 138 bytes, pools at 156 and 164
  // A resize to 40 keeps the whole 36-byte header but not all the properties after it. Payload
  // sizes of 139 and 137 miss the true 138 by one either way, and both still leave the pools at
  // 156 and 164 inside the payload, so the size itself is what is wrong.
  const struct {
    const char* name;
    std::function<void(std::string*)> damage;
  } cases[] = {
      {"shorter than header and properties", [](std::string* f) { f->resize(40); }},
      {"other magic", [](std::string* f) { SetHeaderField(f, 0, 0x66696401); }},
      {"header changed after its CRC", [](std::string* f) { (*f)[4] ^= 1; }},
      {"country pool inside a change record", [](std::string* f) { SetHeaderField(f, 20, 157); }},
      {"country pool offset below the header", [](std::string* f) { SetHeaderField(f, 20, 16); }},
      {"area pool before the country pool", [](std::string* f) { SetHeaderField(f, 24, 150); }},
      {"area pool beyond the payload", [](std::string* f) { SetHeaderField(f, 24, 36 + 139); }},
      {"payload size above the stream's", [](std::string* f) { SetHeaderField(f, 28, 139); }},
      {"payload size below the stream's", [](std::string* f) { SetHeaderField(f, 28, 137); }},
      {"cut stream", [](std::string* f) { f->pop_back(); }},
      {"bytes after the stream", [](std::string* f) { f->push_back('\0'); }},
  };
  for (const auto& c : cases) {
    // Each case damages a fresh copy, so that no damage carries over into the next.
    std::string file = good;
    c.damage(&file);
    Patch patch;
    std::string error;
    EXPECT_FALSE(ReadPatch(file, &patch, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

// Applying lists the records first, so it meets every check of both.
TEST(PatchReaderTest, RejectsRecordsThatDoNotFit) {
  const std::vector<BuildRecord> older = {{0, 9, "A", "a"}, {10, 255, "V", "p"}};
  // The explicit length keeps the NUL, which a string made from the literal alone would lose. Each
  // pool is thus 2 bytes long, and offset 2 is the first one outside it.
  const std::string countries("X\0", 2);
  const std::string areas("Y\0", 2);
  // The older list has two records, so number 3 lies beyond it for Modify and for Insert. The last
  // case names a record that exists, but its header counts 3 older records where the list has 2.
  const struct {
    const char* name;
    Patch patch;
  } cases[] = {
      {"unknown kind", MakePatch(2, {{1, 3, 0, 0, 0}}, countries, areas)},
      {"Delete of record 0", MakePatch(2, {{0, kDelete, 0, 0, 0}}, countries, areas)},
      {"Modify beyond the older records", MakePatch(2, {{3, kModify, 0, 0, 0}}, countries, areas)},
      {"Insert beyond the older records", MakePatch(2, {{3, kInsert, 0, 0, 0}}, countries, areas)},
      {"country offset beyond its pool", MakePatch(2, {{1, kModify, 0, 2, 0}}, countries, areas)},
      {"area text without its NUL", MakePatch(2, {{1, kModify, 0, 0, 0}}, countries, "Y")},
      {"Delete and Modify of one record",
       MakePatch(2, {{1, kDelete, 0, 0, 0}, {1, kModify, 0, 0, 0}}, countries, areas)},
      {"older record count of another list", MakePatch(3, {{1, kModify, 0, 0, 0}}, countries, areas)},
  };
  for (const auto& c : cases) {
    std::vector<BuildRecord> applied;
    std::string error;
    // The patch is const and the older list is shared by all cases, so only the result and the
    // error text are new each time.
    EXPECT_FALSE(ApplyPatch(c.patch, older, &applied, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
}  // namespace ranvik
