/*
 * Turns patches into bytes and back. For writing, MakePatchHeader derives the pool offsets and the
 * CRC from the section sizes, and AssemblePayload joins the sections that those offsets describe.
 * For reading, ReadPatch runs the file through ReadPatchHeader, decodes the stream and confirms
 * its length; ListChanges then walks the records and resolves their texts. ListChanges uses the
 * header's offsets for pointer arithmetic without checking them again, so it needs a Patch that
 * ReadPatch has filled.
 */
#include "format/patch_format.h"

#include <string>
#include <utility>

#include "database/little_endian.h"
#include "format/crc32.h"
#include "format/decode_stream.h"

namespace ranvik {
namespace {

// Nine fields of 4 bytes fill the 36 header bytes. Storing and loading both loop over the table
// below, so its order is the file format.
constexpr int kHeaderFieldCount = 9;

// The header's fields in their on-disk order.
uint32_t PatchHeader::*const kHeaderFields[kHeaderFieldCount] = {
    &PatchHeader::magic,          &PatchHeader::olderRecordCount, &PatchHeader::newerRecordCount,
    &PatchHeader::olderVersion,   &PatchHeader::newerVersion,     &PatchHeader::countryPoolOffset,
    &PatchHeader::areaPoolOffset, &PatchHeader::payloadSize,      &PatchHeader::headerCrc};

Status Damaged(const std::string& reason) { return Status::Corruption("", reason); }

// Lets later code turn both offsets into payload positions. A country offset of 76 passes as 36 +
// 2 * 20, two records; 80 fails with a remainder of 4.
Status CheckSections(const PatchHeader& header) {
  if (header.countryPoolOffset < kPatchHeaderSize ||
      (header.countryPoolOffset - kPatchHeaderSize) % kChangeRecordSize != 0) {
    return Damaged("the country pool offset does not follow whole change records");
  }
  // The first test leaves an area offset of at least 36, so the unsigned subtraction in the second
  // cannot wrap. Equality passes in both and means an empty pool.
  if (header.areaPoolOffset < header.countryPoolOffset ||
      header.areaPoolOffset - kPatchHeaderSize > header.payloadSize) {
    return Damaged("the pool offsets do not lie within the payload");
  }
  return Status::OK();
}

// One pool section, which hands out its NUL-terminated texts by offset.
class Pool {
 public:
  // The bytes 'a', 'b', NUL, 'c' give a limit of 3: offsets 0 to 2 are accepted, and 3 is refused
  // because no NUL follows it. A pool without a NUL ends at limit 0 and refuses every offset.
  Pool(const uint8_t* begin, const uint8_t* end) : begin_(begin), textLimit_(static_cast<size_t>(end - begin)) {
    // A text that starts before the pool's last NUL ends inside the pool, so
    // one look from the end answers for every offset.
    while (textLimit_ > 0 && begin_[textLimit_ - 1] != 0) --textLimit_;
  }

  // The text at `offset`, or null when it does not end inside the pool.
  const char* TextAt(uint32_t offset) const {
    return offset < textLimit_ ? reinterpret_cast<const char*>(begin_ + offset) : nullptr;
  }

 private:
  const uint8_t* begin_;
  size_t textLimit_;  // one past the pool's last NUL
};

// What a Delete carries: no text.
const char kNoText[1] = "";

// LZMA_REQUIRED_INPUT_MAX of LzmaDec.h, and the range coder's first bytes.
constexpr uint64_t kMostStreamBytesPerSymbol = 20;
constexpr uint64_t kStreamStartBytes = 5;

Status CheckIndex(const ChangeRecord& record, uint32_t olderCount) {
  if (record.kind > kModify) return Damaged("unknown change kind " + std::to_string(record.kind));
  // An Insert may stand before the first record, hence 0; the other kinds name an existing record,
  // counted from 1. With no older records only an Insert at 0 passes.
  const uint32_t lowest = record.kind == kInsert ? 0 : 1;
  if (record.index < lowest || record.index > olderCount) {
    return Damaged("change index " + std::to_string(record.index) + " outside the older records");
  }
  return Status::OK();
}

}  // namespace

PatchHeader MakePatchHeader(const DatabaseInfo& older, const DatabaseInfo& newer, size_t recordAreaSize,
                            size_t countryPoolSize, size_t areaPoolSize) {
  PatchHeader header;
  header.magic = kPatchMagic;
  header.olderRecordCount = older.recordCount;
  header.newerRecordCount = newer.recordCount;
  header.olderVersion = older.version;
  header.newerVersion = newer.version;
  // With 40 bytes of records and 10 of country texts, the offsets become 76 and 86.
  header.countryPoolOffset = static_cast<uint32_t>(kPatchHeaderSize + recordAreaSize);
  header.areaPoolOffset = static_cast<uint32_t>(header.countryPoolOffset + countryPoolSize);
  header.payloadSize = static_cast<uint32_t>(recordAreaSize + countryPoolSize + areaPoolSize);
  // StorePatchHeader reads this field too, so it needs a value first. The CRC does not depend on
  // it, as its coverage stops at byte 32, where the field begins.
  header.headerCrc = 0;
  uint8_t bytes[kPatchHeaderSize];
  StorePatchHeader(header, bytes);
  header.headerCrc = Crc32(bytes, kPatchCrcCoverage);
  return header;
}

void StorePatchHeader(const PatchHeader& header, uint8_t* out) {
  for (int i = 0; i < kHeaderFieldCount; ++i) StoreLE32(out + 4 * i, header.*kHeaderFields[i]);
}

PatchHeader LoadPatchHeader(const uint8_t* in) {
  PatchHeader header;
  for (int i = 0; i < kHeaderFieldCount; ++i) header.*kHeaderFields[i] = LoadLE32(in + 4 * i);
  return header;
}

void StoreChangeRecord(const ChangeRecord& record, uint8_t* out) {
  StoreLE32(out, record.index);
  StoreLE32(out + 4, record.kind);
  StoreLE32(out + 8, record.startIP);
  StoreLE32(out + 12, record.countryOffset);
  StoreLE32(out + 16, record.areaOffset);
}

ChangeRecord LoadChangeRecord(const uint8_t* in) {
  return ChangeRecord{LoadLE32(in), LoadLE32(in + 4), LoadLE32(in + 8), LoadLE32(in + 12), LoadLE32(in + 16)};
}

std::vector<uint8_t> AssemblePayload(std::vector<uint8_t>* recordArea, PoolBytes countryPool, PoolBytes areaPool) {
  std::vector<uint8_t> payload = std::move(*recordArea);
  // A moved-from vector has unspecified contents; clearing it is what guarantees the empty result.
  recordArea->clear();
  for (const PoolBytes pool : {countryPool, areaPool}) payload.insert(payload.end(), pool.data, pool.data + pool.size);
  return payload;
}

uint64_t MostPatchFileBytes(const PatchHeader& header) {
  // Widened before the addition, because a payload size of 0xFFFFFFFF would wrap to 0 in 32 bits.
  // For a payload of 100 bytes the limit is 36 + 5 + 5 + 20 * 101 = 2066.
  const uint64_t symbols = uint64_t{header.payloadSize} + 1;  // the end marker yields nothing
  return kPatchHeaderSize + kPatchPropertiesSize + kStreamStartBytes + kMostStreamBytesPerSymbol * symbols;
}

Status ReadPatchHeader(const std::string& start, uint64_t fileSize, PatchHeader* header) {
  // Has to come first: the loading and the CRC below read fixed ranges without looking at the
  // length.
  if (start.size() < kPatchHeaderSize + kPatchPropertiesSize) return Damaged("shorter than header and properties");
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(start.data());
  *header = LoadPatchHeader(bytes);
  if (header->magic != kPatchMagic) return Damaged("no patch magic");
  if (Crc32(bytes, kPatchCrcCoverage) != header->headerCrc) return Damaged("header CRC mismatch");
  RANVIK_RETURN_IF_ERROR(CheckSections(*header));
  if (fileSize > MostPatchFileBytes(*header)) {
    return Damaged("longer than any stream of " + std::to_string(header->payloadSize) + " bytes can be");
  }
  return Status::OK();
}

Status ReadPatch(const std::string& fileBytes, Patch* patch) {
  PatchHeader header;
  RANVIK_RETURN_IF_ERROR(ReadPatchHeader(fileBytes, fileBytes.size(), &header));
  // One byte of spare room lets the decoder reach the end marker of a stream
  // that holds exactly the payload, and shows a stream that holds more.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fileBytes.data());
  const uint8_t* stream = bytes + kPatchHeaderSize + kPatchPropertiesSize;
  std::vector<uint8_t> payload;
  if (!DecodeStream(bytes + kPatchHeaderSize, stream, fileBytes.size() - kPatchHeaderSize - kPatchPropertiesSize,
                    size_t{header.payloadSize} + 1, &payload)) {
    return Damaged("the stream is damaged, cut, or followed by other bytes");
  }
  // ListChanges places its pointers by the header's sizes, so a shorter payload would leave them
  // outside the buffer.
  if (payload.size() != header.payloadSize) return Damaged("the stream does not hold the payload size");
  // Written only after every check, so a failure leaves the caller's patch as it was.
  patch->header = header;
  patch->payload = std::move(payload);
  return Status::OK();
}

Status ListChanges(const Patch& patch, std::vector<PatchChange>* changes) {
  const PatchHeader& header = patch.header;
  const uint8_t* payload = patch.payload.data();
  const uint8_t* countryStart = payload + (header.countryPoolOffset - kPatchHeaderSize);
  const uint8_t* areaStart = payload + (header.areaPoolOffset - kPatchHeaderSize);
  const Pool countryPool(countryStart, areaStart);
  const Pool areaPool(areaStart, payload + patch.payload.size());
  changes->clear();
  changes->reserve((header.countryPoolOffset - kPatchHeaderSize) / kChangeRecordSize);
  // The record area holds whole records, as CheckSections ensured, so the steps land exactly on
  // the country pool's start.
  for (const uint8_t* at = payload; at < countryStart; at += kChangeRecordSize) {
    PatchChange change{LoadChangeRecord(at), kNoText, kNoText};
    // When this or a later check fails, *changes keeps the records listed so far.
    RANVIK_RETURN_IF_ERROR(CheckIndex(change.record, header.olderRecordCount));
    if (change.record.kind != kDelete) {
      change.country = countryPool.TextAt(change.record.countryOffset);
      change.area = areaPool.TextAt(change.record.areaOffset);
      if (change.country == nullptr || change.area == nullptr) return Damaged("a text offset outside its pool");
    }
    changes->push_back(change);
  }
  return Status::OK();
}

}  // namespace ranvik
