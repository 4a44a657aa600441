/*
 * Computes a checksum byte by byte, using a table that holds the result of eight single-bit steps
 * for each byte value.
 */
#include "format/crc32.h"

#include <array>

namespace ranvik {
namespace {

std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    // For i = 128, seven shifts leave 1 and the eighth step gives 0xEDB88320.
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t length) {
  static const std::array<uint32_t, 256> table = MakeTable();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace ranvik
