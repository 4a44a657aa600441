/*
 * Checks that ReadPatch turns the bytes of a patch file into a header and payload, that
 * ListChanges turns these into records with their texts, and that damaged files are refused with
 * an exact reason. Both tests start from one example patch, written to a folder and read back as a
 * string. The damage cases edit a copy of that string, and most wrong header fields get a matching
 * CRC, so that the CRC check does not hide the check under test.
 */
#include "format/patch_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

std::string ExamplePatchFile() {
  ranvik_test::TempFolder folder;
  // A function that returns a value cannot use ASSERT_TRUE, so a failed write is recorded here and
  // the read below still runs.
  EXPECT_TRUE(ranvik_test::WritePatchIn(folder, ranvik_test::ExampleOlder(), ranvik_test::ExampleNewer()));
  return ranvik_test::ReadFile(folder.Child("0-0.dif"));
}

// Sets a header field and recomputes the CRC, so that only the field is wrong.
void SetHeaderField(std::string* file, size_t offset, uint32_t value) {
  ranvik_test::SetLE32(file, offset, value);
  // The CRC covers bytes 0 to 31 and lies right behind them, so the field must be stored first,
  // and its offset can be at most 28.
  ranvik_test::SetLE32(file, 32, Crc32(reinterpret_cast<const uint8_t*>(file->data()), 32));
}

TEST(PatchFormatTest, ReadsAndListsTheExamplePatch) {
  Patch patch;
  const Status read = ReadPatch(ExamplePatchFile(), &patch);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(patch.header.olderRecordCount, 5u);
  EXPECT_EQ(patch.header.newerRecordCount, 7u);

  std::vector<PatchChange> changes;
  const Status listed = ListChanges(patch, &changes);
  ASSERT_TRUE(listed.ok()) << listed.message();
  const std::vector<ChangeRecord> expected = ranvik_test::ExampleChanges();
  // The first change has no texts. The others name four countries and five areas, which with a NUL
  // after each take 8 and 10 bytes, so "B" is stored once. Six records of 20 bytes and these 18
  // make the payload of 138.
  const char* const texts[][2] = {{"", ""}, {"B", "b"}, {"B", "e"}, {"K", "f"}, {"E", "g"}, {"V", "r"}};
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].record, expected[i]);
    // The texts are C strings, so EXPECT_EQ would compare their addresses instead of their
    // characters.
    EXPECT_STREQ(changes[i].country, texts[i][0]);
    EXPECT_STREQ(changes[i].area, texts[i][1]);
  }
}

TEST(PatchFormatTest, RejectsDamagedFiles) {
  const std::string good = ExamplePatchFile();  // payload 138 bytes, pools at 156 and 164
  const char kStreamDamaged[] = "the stream is damaged, cut, or followed by other bytes";
  const char kOutsidePayload[] = "the pool offsets do not lie within the payload";
  const char kOtherSize[] = "the stream does not hold the payload size";
  // The header takes 36 bytes, so the payload ends at 174. A country pool at 157 would leave 121
  // bytes for records of 20; an area pool at 150 starts before 156, and one at 175 lies a byte
  // past the end.
  const struct {
    const char* name;
    std::function<void(std::string*)> damage;
    const char* reason;
  } cases[] = {
      {"shorter than header and properties", [](std::string* f) { f->resize(40); },
       "shorter than header and properties"},
      {"other magic", [](std::string* f) { SetHeaderField(f, 0, 0x66696401); }, "no patch magic"},
      {"header changed after its CRC", [](std::string* f) { (*f)[4] ^= 1; }, "header CRC mismatch"},
      {"country pool inside a change record", [](std::string* f) { SetHeaderField(f, 20, 157); },
       "the country pool offset does not follow whole change records"},
      {"country pool offset below the header", [](std::string* f) { SetHeaderField(f, 20, 16); },
       "the country pool offset does not follow whole change records"},
      {"area pool before the country pool", [](std::string* f) { SetHeaderField(f, 24, 150); }, kOutsidePayload},
      {"area pool beyond the payload", [](std::string* f) { SetHeaderField(f, 24, 36 + 139); }, kOutsidePayload},
      {"payload size above the stream's", [](std::string* f) { SetHeaderField(f, 28, 139); }, kOtherSize},
      {"payload size below the stream's", [](std::string* f) { SetHeaderField(f, 28, 137); }, kOtherSize},
      {"cut stream", [](std::string* f) { f->pop_back(); }, kStreamDamaged},
      {"bytes after the stream", [](std::string* f) { f->push_back('\0'); }, kStreamDamaged},
      // 20 bytes for each of its 138 bytes and the end marker, and the 46 around.
      {"longer than its stream can be", [](std::string* f) { f->resize(46 + 20 * 139 + 1); },
       "longer than any stream of 138 bytes can be"},
  };
  for (const auto& c : cases) {
    std::string file = good;
    c.damage(&file);
    Patch patch;
    const Status read = ReadPatch(file, &patch);
    EXPECT_TRUE(read.IsCorruption()) << c.name << ": " << read.message();
    // The message tells the checks apart, since all these cases return the same Corruption status.
    EXPECT_EQ(read.message(), c.reason) << c.name;
  }
}

}  // namespace
}  // namespace ranvik
