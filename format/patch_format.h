// The patch file, encoded and decoded side by side:
//
//   offset 0   the 36-byte header: nine unsigned 32-bit little-endian fields
//   offset 36  the 5 LZMA property bytes
//   offset 41  the raw LZMA stream of the payload, with end marker, to the end
//
// The payload is three sections back to back: the record area (20-byte change
// records), the country pool and the area pool (NUL-terminated texts). The
// header's pool offsets count from the header's first byte as if the payload
// followed it directly; its CRC covers header bytes 0 to 31.
//
// The decoder trusts nothing: every function that reads a patch checks what
// it reads and fails with a Corruption status, saying what is wrong, for a
// patch that is damaged. Plain functions over values; safe from any thread.
#ifndef RANVIK_FORMAT_PATCH_FORMAT_H_
#define RANVIK_FORMAT_PATCH_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/locate_result.h"
#include "platform/status.h"

namespace ranvik {

constexpr uint32_t kPatchMagic = 0x66696400;  // the bytes 00 'd' 'i' 'f'
constexpr uint32_t kPatchHeaderSize = 36;
constexpr uint32_t kPatchCrcCoverage = 32;
// The LZMA property bytes that follow the header; the stream follows them.
constexpr uint32_t kPatchPropertiesSize = 5;
constexpr uint32_t kChangeRecordSize = 20;

// ---- Header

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

// ---- Change records: five unsigned 32-bit little-endian fields in the order
// of the struct. Index counts in the older database's record numbers: an
// Insert's new record stands after older record `index` (0: before record 1),
// a Delete removes older record `index`, a Modify gives it new texts. Fields
// that a kind does not use are 0.

enum ChangeKind : uint32_t { kInsert = 0, kDelete = 1, kModify = 2 };

struct ChangeRecord {
  uint32_t index;
  uint32_t kind;
  uint32_t startIP;        // Insert only
  uint32_t countryOffset;  // in the country pool; Insert and Modify
  uint32_t areaOffset;     // in the area pool; Insert and Modify
};

void StoreChangeRecord(const ChangeRecord& record, uint8_t* out);
ChangeRecord LoadChangeRecord(const uint8_t* in);

// ---- Payload

// The bytes of one pool section.
struct PoolBytes {
  const uint8_t* data;
  size_t size;
};

// The payload: the record area, then both pools. Takes over the record area's
// bytes rather than copying them; *recordArea is left empty.
std::vector<uint8_t> AssemblePayload(std::vector<uint8_t>* recordArea, PoolBytes countryPool, PoolBytes areaPool);

// A checked patch: its header and its uncompressed payload.
struct Patch {
  PatchHeader header;
  std::vector<uint8_t> payload;
};

// One change record with the texts that it refers to: NUL-terminated texts in
// the patch's pools (both the empty text for a Delete), so that a text that
// many records share is never copied. They live as long as the Patch.
struct PatchChange {
  ChangeRecord record;
  const char* country;
  const char* area;
};

// The most bytes that a patch file with this header can hold: the decoder
// takes at most LZMA_REQUIRED_INPUT_MAX (20) bytes for one symbol of the
// stream, and every symbol but the end marker yields at least one byte of
// the payload.
uint64_t MostPatchFileBytes(const PatchHeader& header);

// Checks the header that `start` begins with (the first bytes of a patch file
// of `fileSize` bytes: at least the header and the properties, or the whole
// of a shorter file): the magic, the header CRC, the section offsets, and
// that the file is no longer than MostPatchFileBytes. For a look at a file
// before it is read whole.
Status ReadPatchHeader(const std::string& start, uint64_t fileSize, PatchHeader* header);

// Checks the header as ReadPatchHeader does and decodes the stream, which
// must end with its end marker at the end of the file and yield exactly the
// payload size. The payload grows with what the stream yields, whatever size
// the header claims.
Status ReadPatch(const std::string& fileBytes, Patch* patch);

// The change records in their order. Checks each kind, each index against the
// older record count and each text offset against its pool. Takes time and
// memory in proportion to the number of records, however long their texts.
Status ListChanges(const Patch& patch, std::vector<PatchChange>* changes);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_PATCH_FORMAT_H_
