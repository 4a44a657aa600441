// The 36-byte header of a patch file: nine unsigned 32-bit little-endian
// fields in the order of the struct. The pool offsets count from the header's
// first byte as if the uncompressed payload followed it directly; the CRC
// covers header bytes 0 to 31.
#ifndef RANVIK_GENERATOR_PATCH_HEADER_H_
#define RANVIK_GENERATOR_PATCH_HEADER_H_

#include <cstddef>
#include <cstdint>

#include "database/locate_base.h"

namespace ranvik {

constexpr uint32_t kPatchMagic = 0x66696400;  // the bytes 00 'd' 'i' 'f'
constexpr uint32_t kPatchHeaderSize = 36;
constexpr uint32_t kPatchCrcCoverage = 32;
// The LZMA property bytes that follow the header; the stream follows them.
constexpr uint32_t kPatchPropertiesSize = 5;

struct PatchHeader {
  uint32_t magic;
  uint32_t olderRecordCount;
  uint32_t newerRecordCount;
  uint32_t olderVersion;
  uint32_t newerVersion;
  uint32_t countryPoolOffset;  // 36 + record area size
  uint32_t areaPoolOffset;     // country pool offset + country pool size
  uint32_t payloadSize;        // record area + country pool + area pool
  uint32_t headerCrc;
};

// The header of a patch between two databases, its CRC computed last.
PatchHeader MakePatchHeader(const DatabaseInfo& older, const DatabaseInfo& newer, size_t recordAreaSize,
                            size_t countryPoolSize, size_t areaPoolSize);

void StorePatchHeader(const PatchHeader& header, uint8_t* out);
PatchHeader LoadPatchHeader(const uint8_t* in);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_PATCH_HEADER_H_
