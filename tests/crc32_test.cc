/*
 * Checks Crc32 against fixed checksums, from the empty input to one that holds all 256 byte
 * values.
 */
#include "format/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace ranvik {
namespace {

// The length goes along explicitly, so zero bytes inside a text count too.
uint32_t CrcOf(const std::string& text) { return Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

// Values as zlib's crc32() gives them.
TEST(Crc32Test, AgreesWithZlib) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  const struct {
    std::string input;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {allBytes, 0x29058C73u},
  };
  // The input lengths all differ (0, 1, 3, 9, 43, 32, 256), so the size alone tells which case
  // failed.
  for (const auto& c : cases) EXPECT_EQ(CrcOf(c.input), c.crc) << "input of " << c.input.size() << " bytes";
}

}  // namespace
}  // namespace ranvik
