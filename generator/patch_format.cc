/*
 * Turns patch headers, change records and payloads into little-endian bytes and back, and checks a
 * patch that is read. For writing, MakePatchHeader works from section sizes, so the record area
 * must be measured before AssemblePayload empties it. For reading, ReadPatch goes from header
 * checks to decoding and fills a Patch, which ListChanges then splits into changes with their
 * texts. ListChanges takes its section pointers straight from the header and counts on the checks
 * that ReadPatch has made.
 */
#include "generator/patch_format.h"

#include <cstring>
#include <utility>

#include "database/little_endian.h"
#include "generator/crc32.h"
#include "generator/decode_stream.h"

namespace ranvik {
namespace {

constexpr int kHeaderFieldCount = 9;

// The header's fields in their on-disk order.
uint32_t PatchHeader::*const kHeaderFields[kHeaderFieldCount] = {
    &PatchHeader::magic,          &PatchHeader::olderRecordCount, &PatchHeader::newerRecordCount,
    &PatchHeader::olderVersion,   &PatchHeader::newerVersion,     &PatchHeader::countryPoolOffset,
    &PatchHeader::areaPoolOffset, &PatchHeader::payloadSize,      &PatchHeader::headerCrc};

Status Damaged(const std::string& reason) { return Status::Corruption("", reason); }

// Each lower bound is tested before its subtraction, because an unsigned offset below the header
// size would wrap to a huge value.
Status CheckSections(const PatchHeader& header) {
  if (header.countryPoolOffset < kPatchHeaderSize ||
      (header.countryPoolOffset - kPatchHeaderSize) % kChangeRecordSize != 0) {
    return Damaged("the country pool offset does not follow whole change records");
  }
  // Equal offsets mean an empty country pool, which is allowed. With a payload of 100 bytes, an
  // area pool offset of 136 still passes and means an empty area pool, while 137 is refused.
  if (header.areaPoolOffset < header.countryPoolOffset ||
      header.areaPoolOffset - kPatchHeaderSize > header.payloadSize) {
    return Damaged("the pool offsets do not lie within the payload");
  }
  return Status::OK();
}

// The NUL-terminated text at `offset` in the pool [begin, end), or false.
bool TextAt(const uint8_t* begin, const uint8_t* end, uint32_t offset, std::string* text) {
  // Tested first so that the length given to memchr cannot wrap; an empty pool refuses every
  // offset.
  if (offset >= static_cast<size_t>(end - begin)) return false;
  // The search stops at the pool's end, so an unterminated last text fails rather than running
  // into the next section.
  const void* nul = std::memchr(begin + offset, 0, static_cast<size_t>(end - begin) - offset);
  if (nul == nullptr) return false;
  text->assign(reinterpret_cast<const char*>(begin + offset), static_cast<const uint8_t*>(nul) - (begin + offset));
  return true;
}

// An insert may name index 0, the other kinds start at 1. With 3 older records an insert takes 0
// to 3 and a delete 1 to 3; with none, only an insert at 0 passes.
Status CheckIndex(const ChangeRecord& record, uint32_t olderCount) {
  if (record.kind > kModify) return Damaged("unknown change kind " + std::to_string(record.kind));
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
  header.countryPoolOffset = static_cast<uint32_t>(kPatchHeaderSize + recordAreaSize);
  header.areaPoolOffset = static_cast<uint32_t>(header.countryPoolOffset + countryPoolSize);
  header.payloadSize = static_cast<uint32_t>(recordAreaSize + countryPoolSize + areaPoolSize);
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
  recordArea->clear();
  for (const PoolBytes pool : {countryPool, areaPool}) payload.insert(payload.end(), pool.data, pool.data + pool.size);
  return payload;
}

Status ReadPatch(const std::string& fileBytes, Patch* patch) {
  // Checked first, since the header load and the CRC read fixed ranges and the stream length below
  // is a subtraction that must not wrap.
  if (fileBytes.size() < kPatchHeaderSize + kPatchPropertiesSize) return Damaged("shorter than header and properties");
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fileBytes.data());
  const PatchHeader header = LoadPatchHeader(bytes);
  if (header.magic != kPatchMagic) return Damaged("no patch magic");
  // The CRC is checked before any size or offset is used, as payloadSize decides how much memory
  // is allocated.
  if (Crc32(bytes, kPatchCrcCoverage) != header.headerCrc) return Damaged("header CRC mismatch");
  RANVIK_RETURN_IF_ERROR(CheckSections(header));

  // One byte of spare room lets the decoder reach the end marker of a stream
  // that holds exactly the payload, and shows a stream that holds more.
  std::vector<uint8_t> payload(static_cast<size_t>(header.payloadSize) + 1);
  size_t decoded = 0;
  const uint8_t* stream = bytes + kPatchHeaderSize + kPatchPropertiesSize;
  if (!DecodeStream(bytes + kPatchHeaderSize, stream, fileBytes.size() - kPatchHeaderSize - kPatchPropertiesSize,
                    payload.data(), payload.size(), &decoded)) {
    return Damaged("the stream is damaged, cut, or followed by other bytes");
  }
  if (decoded != header.payloadSize) return Damaged("the stream does not hold the payload size");
  // Drops the spare byte, because ListChanges takes the payload's end as the end of the area pool.
  payload.resize(decoded);
  patch->header = header;
  patch->payload = std::move(payload);
  return Status::OK();
}

// On failure `changes` keeps the changes listed before the bad one, so a caller must look at the
// status first.
Status ListChanges(const Patch& patch, std::vector<PatchChange>* changes) {
  const PatchHeader& header = patch.header;
  const uint8_t* payload = patch.payload.data();
  const uint8_t* countryPool = payload + (header.countryPoolOffset - kPatchHeaderSize);
  const uint8_t* areaPool = payload + (header.areaPoolOffset - kPatchHeaderSize);
  const uint8_t* end = payload + patch.payload.size();
  changes->clear();
  for (const uint8_t* at = payload; at < countryPool; at += kChangeRecordSize) {
    PatchChange change{LoadChangeRecord(at), {}, {}};
    RANVIK_RETURN_IF_ERROR(CheckIndex(change.record, header.olderRecordCount));
    // A delete's text offsets are not looked at, and its texts stay empty.
    if (change.record.kind != kDelete &&
        (!TextAt(countryPool, areaPool, change.record.countryOffset, &change.country) ||
         !TextAt(areaPool, end, change.record.areaOffset, &change.area))) {
      return Damaged("a text offset outside its pool");
    }
    changes->push_back(std::move(change));
  }
  return Status::OK();
}

}  // namespace ranvik
