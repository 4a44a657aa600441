/*
 * Checks patch files byte by byte in two ways. Some tests build a patch from record lists with
 * WritePatchIn and read the file back, taking header fields with GetLE32 and the payload by
 * decoding the stream. The last test skips the record lists and hands WriteVerifiedPatch a ready
 * header with good and damaged streams, so that a refusal comes from the writer alone. Both rely
 * on the same layout: 32 bytes of fields, their checksum at 32, five property bytes at 36, and the
 * stream from 41 to the end.
 */
#include "generator/patch_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "generator/compress_payload.h"
#include "format/crc32.h"
#include "format/decode_stream.h"
#include "format/patch_format.h"
#include "platform/platform.h"
#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

using ranvik_test::GetLE32;

// The length is given because the bytes hold NULs: without it the string would end after its first
// byte.
const std::string kDifforgeProperties("\x62\x00\x00\x00\x08", 5);

// The payload that the stream of a patch file decodes to.
std::string PayloadOf(const std::string& file) {
  std::vector<uint8_t> payload;
  // Callers first assert that the file is longer than 41 bytes, since `file.size() - 41` would
  // otherwise wrap to a huge length. The `size_t{1}` makes the sum a size_t, so on a 64-bit system
  // a stored size of 0xFFFFFFFF does not wrap to 0.
  EXPECT_TRUE(DecodeStream(reinterpret_cast<const uint8_t*>(file.data()) + 36,
                           reinterpret_cast<const uint8_t*>(file.data()) + 41, file.size() - 41,
                           GetLE32(file, 28) + size_t{1}, &payload));
  return std::string(payload.begin(), payload.end());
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
  // The first field is the "\0dif" mark read as a little-endian number. The last three fit a
  // payload placed straight behind the 36-byte header: 156 is 36 + 120, 164 is 8 further, and 36 +
  // 138 = 174 is the end.
  const uint32_t expectedFields[] = {0x66696400, 5, 7, 0, 0, 156, 164, 138};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetLE32(file, 4 * i), expectedFields[i]) << "header field " << i;
  EXPECT_EQ(GetLE32(file, 32), Crc32(reinterpret_cast<const uint8_t*>(file.data()), 32));
  EXPECT_EQ(file.substr(36, 5), kDifforgeProperties);
  EXPECT_EQ(PayloadOf(file), RecordBytes(ranvik_test::ExampleChanges()) + ranvik_test::kExampleCountryPool +
                                 ranvik_test::kExampleAreaPool);
}

TEST(PatchWriterTest, EmptyPayloadStillGetsAWholeStream) {
  ranvik_test::TempFolder folder;
  // The lists differ just in the one record that carries the version date, and that difference
  // yields no change record. The dates still reach the file name.
  ASSERT_TRUE(ranvik_test::WritePatchIn(folder, {{0, 99, "A", "20240101"}}, {{0, 98, "A", "20240201"}}));
  const std::string file = ranvik_test::ReadFile(folder.Child("20240101-20240201.dif"));
  ASSERT_GT(file.size(), 41u);
  // With nothing in the payload both positions fall together at the end of the header, 36.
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
  // Shows that the patch was not moved into the folder that stands in its place.
  EXPECT_TRUE(ranvik_test::ListFolder(folder.Child("0-0.dif")).empty());
}

// The stream and the property bytes that the generator's compressor makes of `payload`.
struct Compressed {
  std::vector<uint8_t> properties;
  std::vector<uint8_t> stream;
};

Compressed Compress(const std::vector<uint8_t>& payload) {
  Compressed out{std::vector<uint8_t>(kPatchProperties, kPatchProperties + kPatchPropertiesSize),
                 std::vector<uint8_t>(StreamCapacity(payload.size()))};
  // Goes in as the capacity of the buffer and comes back as the bytes written. The resize below
  // drops the slack, so the cases that cut or append a byte work on the true end of the stream.
  size_t streamLength = out.stream.size();
  EXPECT_EQ(CompressPatchPayload(out.stream.data(), &streamLength, payload.data(), payload.size()), SZ_OK);
  out.stream.resize(streamLength);
  return out;
}

// The writer decodes the stream again before anything is written: a stream
// that is not one whole stream of exactly the payload leaves no file.
TEST(PatchWriterTest, WritesOnlyAStreamThatYieldsThePayload) {
  std::vector<uint8_t> payload;
  for (int i = 0; i < 4000; ++i) payload.push_back(static_cast<uint8_t>(i * 7 % 251));
  std::vector<uint8_t> otherPayload = payload;
  // Changes one bit and keeps the length of 4000, so this payload's stream is whole and decodes to
  // the right size. Comparing the contents is what tells it apart.
  otherPayload[1000] ^= 1;
  const Compressed good = Compress(payload);
  uint8_t header[kPatchHeaderSize];
  StorePatchHeader(MakePatchHeader({5, 20260101}, {7, 20260202}, 0, 0, payload.size()), header);

  // Works on a copy of `good`, so each case has just its own damage and `good` stays fit for the
  // comparison at the end.
  const auto changed = [&good](const std::function<void(Compressed*)>& change) {
    Compressed bad = good;
    change(&bad);
    return bad;
  };
  const struct {
    const char* name;
    Compressed compressed;
    bool written;
  } cases[] = {
      {"the payload's own stream", good, true},
      {"a cut stream", changed([](Compressed* c) { c->stream.pop_back(); }), false},
      {"bytes after the stream", changed([](Compressed* c) { c->stream.push_back(0); }), false},
      {"a byte changed inside the stream", changed([](Compressed* c) { c->stream[c->stream.size() / 2] ^= 0x10; }),
       false},
      {"the stream of another payload", Compress(otherPayload), false},
      {"other property bytes", changed([](Compressed* c) { c->properties[0] = 0x5D; }), false},  // lc 3, not 8
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that an empty listing proves this case left neither a patch
    // nor a temporary file.
    ranvik_test::TempFolder folder;
    const std::string path = folder.Child("20260101-20260202.dif");
    EXPECT_EQ(WriteVerifiedPatch(ranvik_test::Wide(folder.path()), ranvik_test::Wide(path), header, c.compressed.properties.data(),
                                 c.compressed.stream.data(), c.compressed.stream.size(), payload)
                  .ok(),
              c.written)
        << c.name;
    if (!c.written) {
      EXPECT_TRUE(ranvik_test::ListFolder(folder.path()).empty()) << c.name;
      continue;
    }
    const std::string expected = std::string(reinterpret_cast<const char*>(header), kPatchHeaderSize) +
                                 std::string(good.properties.begin(), good.properties.end()) +
                                 std::string(good.stream.begin(), good.stream.end());
    EXPECT_EQ(ranvik_test::ReadFile(path), expected) << c.name;
  }
}

}  // namespace
}  // namespace ranvik
