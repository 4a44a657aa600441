// The full copy: its round trip, its header as other tools read it, and the
// bounds and damage that the decoder refuses.
#include "format/full_copy.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "database/little_endian.h"
#include "tests/support/database_files.h"

namespace ranvik {
namespace {

std::string RandomBytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string Encoded(const std::string& database) {
  std::string fullCopy;
  const Status status = EncodeFullCopy(database, &fullCopy);
  EXPECT_TRUE(status.ok()) << status.message();
  return fullCopy;
}

std::string WithDeclaredSize(std::string fullCopy, uint64_t size) {
  StoreLE64(reinterpret_cast<uint8_t*>(&fullCopy[5]), size);
  return fullCopy;
}

TEST(FullCopyTest, DecodesToTheDatabaseItWasMadeFrom) {
  // Over 2 MiB, so that the decoder's output grows more than once.
  const std::string database = ranvik_test::BuildBytes(ranvik_test::SampleRelease(150000, 2026, 12, 20));
  ASSERT_GT(database.size(), 2u << 20);
  for (const std::string& bytes : {database, RandomBytes(300000), std::string()}) {
    const std::string fullCopy = Encoded(bytes);
    std::string decoded = "stale";
    const Status status = DecodeFullCopy(fullCopy, &decoded);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_TRUE(decoded == bytes) << bytes.size();
    if (bytes == database) {
      EXPECT_LT(fullCopy.size(), database.size() / 2);
    }
  }
}

TEST(FullCopyTest, HeaderHoldsOrdinarySettingsAndTheSize) {
  const struct {
    size_t size;
    uint32_t dictionary;  // the 8 MiB dictionary, lowered to the size when smaller, to 4 KiB at least
  } cases[] = {{1000, 1u << 12}, {190000, 3u << 16}, {9u << 20, 8u << 20}};
  for (const auto& c : cases) {
    const std::string fullCopy = Encoded(std::string(c.size, 'x'));
    const uint8_t* header = reinterpret_cast<const uint8_t*>(fullCopy.data());
    EXPECT_EQ(header[0], 0x5D) << c.size;  // (pb 2 * 5 + lp 0) * 9 + lc 3
    EXPECT_EQ(LoadLE32(header + 1), c.dictionary) << c.size;
    EXPECT_EQ(LoadLE64(header + 5), c.size);
  }
}

TEST(FullCopyTest, RefusesSizesBeyondADatabase) {
  std::string fullCopy = "untouched";
  EXPECT_TRUE(EncodeFullCopy(std::string(kMaxDatabaseSize + 1, '\0'), &fullCopy).IsTooLarge());
  EXPECT_EQ(fullCopy, "untouched");

  const std::string small = Encoded("a small database");
  // All ones stands for an unknown size, as a stream with an end marker may carry.
  for (const uint64_t declared : {kMaxDatabaseSize + 1, ~uint64_t{0}}) {
    std::string decoded;
    const Status status = DecodeFullCopy(WithDeclaredSize(small, declared), &decoded);
    EXPECT_TRUE(status.IsTooLarge()) << status.message();
    EXPECT_EQ(decoded, "");
  }
}

TEST(FullCopyTest, RefusesADamagedCopy) {
  const std::string database = ranvik_test::BuildBytes(ranvik_test::SampleRelease(2000, 2026, 12, 20));
  const std::string fullCopy = Encoded(database);
  std::string badProperties = fullCopy;
  badProperties[0] = static_cast<char>(9 * 5 * 5);  // lc, lp and pb beyond their ranges
  const struct {
    const char* name;
    std::string fullCopy;
  } cases[] = {
      {"empty", ""},
      {"cut inside the header", fullCopy.substr(0, kFullCopyHeaderSize - 1)},
      {"the header alone", fullCopy.substr(0, kFullCopyHeaderSize)},
      {"cut inside the stream", fullCopy.substr(0, fullCopy.size() - 1)},
      {"a byte after the stream", fullCopy + '\0'},
      {"declaring a byte more", WithDeclaredSize(fullCopy, database.size() + 1)},
      {"declaring a byte less", WithDeclaredSize(fullCopy, database.size() - 1)},
      {"property bytes out of range", badProperties},
  };
  for (const auto& c : cases) {
    std::string decoded;
    const Status status = DecodeFullCopy(c.fullCopy, &decoded);
    EXPECT_TRUE(status.IsCorruption()) << c.name << ": " << status.message();
    EXPECT_EQ(decoded, "") << c.name;
  }
}

}  // namespace
}  // namespace ranvik
