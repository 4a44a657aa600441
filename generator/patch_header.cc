/*
 * Fills, stores and loads the patch header through one table of member pointers, so that writing
 * and reading share a single field order. MakePatchHeader stores the header itself to compute the
 * CRC over its bytes. Loading checks neither magic nor CRC.
 */
#include "generator/patch_header.h"

#include "database/little_endian.h"
#include "generator/crc32.h"

namespace ranvik {
namespace {

constexpr int kFieldCount = 9;

// The fields in their on-disk order.
uint32_t PatchHeader::*const kFields[kFieldCount] = {
    &PatchHeader::magic,          &PatchHeader::olderRecordCount,  &PatchHeader::newerRecordCount,
    &PatchHeader::olderVersion,   &PatchHeader::newerVersion,      &PatchHeader::countryPoolOffset,
    &PatchHeader::areaPoolOffset, &PatchHeader::payloadSize,       &PatchHeader::headerCrc};

}  // namespace

PatchHeader MakePatchHeader(const DatabaseInfo& older, const DatabaseInfo& newer, size_t recordAreaSize,
                            size_t countryPoolSize, size_t areaPoolSize) {
  PatchHeader header;
  header.magic = kPatchMagic;
  header.olderRecordCount = older.recordCount;
  header.newerRecordCount = newer.recordCount;
  header.olderVersion = older.version;
  header.newerVersion = newer.version;
  // A record area of 40 bytes and pools of 10 and 6 give offsets 76 and 86 and a payload size of
  // 56.
  header.countryPoolOffset = static_cast<uint32_t>(kPatchHeaderSize + recordAreaSize);
  header.areaPoolOffset = static_cast<uint32_t>(header.countryPoolOffset + countryPoolSize);
  header.payloadSize = static_cast<uint32_t>(recordAreaSize + countryPoolSize + areaPoolSize);
  // Gives the field a value before StorePatchHeader reads it; it lies at bytes 32 to 35, beyond
  // the CRC's coverage.
  header.headerCrc = 0;
  uint8_t bytes[kPatchHeaderSize];
  StorePatchHeader(header, bytes);
  header.headerCrc = Crc32(bytes, kPatchCrcCoverage);
  return header;
}

void StorePatchHeader(const PatchHeader& header, uint8_t* out) {
  for (int i = 0; i < kFieldCount; ++i) StoreLE32(out + 4 * i, header.*kFields[i]);
}

PatchHeader LoadPatchHeader(const uint8_t* in) {
  PatchHeader header;
  for (int i = 0; i < kFieldCount; ++i) header.*kFields[i] = LoadLE32(in + 4 * i);
  return header;
}

}  // namespace ranvik
