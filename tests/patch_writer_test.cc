#include "generator/patch_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/crc32.h"
#include "generator/decode_stream.h"
#include "platform/platform.h"
#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

using ranvik_test::GetLE32;

const std::string kDifforgeProperties("\x62\x00\x00\x00\x08", 5);

// The payload that the stream of a patch file decodes to.
std::string PayloadOf(const std::string& file) {
  std::string payload(GetLE32(file, 28) + 1, '\0');
  size_t decoded = 0;
  EXPECT_TRUE(DecodeStream(reinterpret_cast<const uint8_t*>(file.data()) + 36,
                           reinterpret_cast<const uint8_t*>(file.data()) + 41, file.size() - 41,
                           reinterpret_cast<uint8_t*>(&payload[0]), payload.size(), &decoded));
  payload.resize(decoded);
  return payload;
}

std::string RecordBytes(const std::vector<ChangeRecord>& changes) {
  std::string bytes(changes.size() * kChangeRecordSize, '\0');
  for (size_t i = 0; i < changes.size(); ++i) {
    StoreChangeRecord(changes[i], reinterpret_cast<uint8_t*>(&bytes[i * kChangeRecordSize]));
  }
  return bytes;
}

TEST(PatchWriterTest, ExamplePair) {
  ranvik_test::TempFolder folder;
  ASSERT_TRUE(ranvik_test::WritePatchIn(folder, ranvik_test::ExampleOlder(), ranvik_test::ExampleNewer()));
  // Neither version record holds a date, so both versions are 0.
  const std::string file = ranvik_test::ReadFile(folder.Child("0-0.dif"));
  ASSERT_GT(file.size(), 41u);
  EXPECT_EQ(file.substr(0, 4), std::string("\0dif", 4));
  const uint32_t expectedFields[] = {0x66696400, 5, 7, 0, 0, 156, 164, 138};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetLE32(file, 4 * i), expectedFields[i]) << "header field " << i;
  EXPECT_EQ(GetLE32(file, 32), Crc32(reinterpret_cast<const uint8_t*>(file.data()), 32));
  EXPECT_EQ(file.substr(36, 5), kDifforgeProperties);
  EXPECT_EQ(PayloadOf(file), RecordBytes(ranvik_test::ExampleChanges()) + ranvik_test::kExampleCountryPool +
                                 ranvik_test::kExampleAreaPool);
}

TEST(PatchWriterTest, EmptyPayloadStillGetsAWholeStream) {
  ranvik_test::TempFolder folder;
  ASSERT_TRUE(ranvik_test::WritePatchIn(folder, {{0, 99, "A", "20240101"}}, {{0, 98, "A", "20240201"}}));
  const std::string file = ranvik_test::ReadFile(folder.Child("20240101-20240201.dif"));
  ASSERT_GT(file.size(), 41u);
  EXPECT_EQ(GetLE32(file, 20), 36u);
  EXPECT_EQ(GetLE32(file, 24), 36u);
  EXPECT_EQ(GetLE32(file, 28), 0u);
  EXPECT_EQ(file.substr(36, 5), kDifforgeProperties);
  EXPECT_EQ(PayloadOf(file), "");
}

TEST(PatchWriterTest, ReplacesAnEarlierFileAndLeavesNothingElse) {
  ranvik_test::TempFolder folder;
  ranvik_test::WriteFile(folder.Child("0-0.dif"), "stale");
  ASSERT_TRUE(ranvik_test::WritePatchIn(folder, ranvik_test::ExampleOlder(), ranvik_test::ExampleNewer()));
  EXPECT_EQ(ranvik_test::ListFolder(folder.path()), (std::vector<std::string>{"0-0.dif", "newer.dat", "older.dat"}));
  EXPECT_EQ(GetLE32(ranvik_test::ReadFile(folder.Child("0-0.dif")), 0), 0x66696400u);
}

TEST(PatchWriterTest, FailedWriteLeavesNoFile) {
  ranvik_test::TempFolder folder;
  // A folder in the patch's place makes the final rename fail.
  ASSERT_TRUE(platform::CreateFolder(ranvik_test::Wide(folder.Child("0-0.dif"))).ok());
  EXPECT_FALSE(ranvik_test::WritePatchIn(folder, ranvik_test::ExampleOlder(), ranvik_test::ExampleNewer()));
  EXPECT_EQ(ranvik_test::ListFolder(folder.path()), (std::vector<std::string>{"0-0.dif", "newer.dat", "older.dat"}));
  EXPECT_TRUE(ranvik_test::ListFolder(folder.Child("0-0.dif")).empty());
}

}  // namespace
}  // namespace ranvik
