/*
 * Turns the bytes of a patch file into checked structures and rebuilds the newer record list from
 * the older one. ReadPatch comes first and fixes where the change records and the two text pools
 * lie in the payload. ApplyPatch goes through ListChanges, which relies on those bounds without
 * testing them again, so a Patch put together in any other way must satisfy CheckSections too.
 * RecordList supplies record lists in the numbering that the change indexes use, starting at 1.
 * Failures pass through Fail, which sets the reason.
 */
#include "tools/patch_reader.h"

#include <cstring>

#include "generator/crc32.h"
#include "generator/decode_stream.h"

namespace ranvik {
namespace {

bool Fail(std::string* error, const std::string& reason) {
  *error = reason;
  return false;
}

// Both offsets count from the start of the header, as if the uncompressed payload followed it
// directly, which is why the header size is subtracted. Testing the country offset against the
// header size first keeps that subtraction from wrapping, and the area offset, being no smaller,
// is then covered as well. Empty pools pass: the offsets may be equal, and the area pool may start
// right at the payload's end.
bool CheckSections(const PatchHeader& header, std::string* error) {
  if (header.countryPoolOffset < kPatchHeaderSize ||
      (header.countryPoolOffset - kPatchHeaderSize) % kChangeRecordSize != 0) {
    return Fail(error, "the country pool offset does not follow whole change records");
  }
  if (header.areaPoolOffset < header.countryPoolOffset ||
      header.areaPoolOffset - kPatchHeaderSize > header.payloadSize) {
    return Fail(error, "the pool offsets do not lie within the payload");
  }
  return true;
}

// The NUL-terminated text at `offset` in the pool [begin, end), or false.
bool TextAt(const uint8_t* begin, const uint8_t* end, uint32_t offset, std::string* text) {
  // Also refuses every offset into an empty pool, and keeps the length given to memchr above zero.
  if (offset >= static_cast<size_t>(end - begin)) return false;
  // The search stops at the pool's end, so a country text that lacks its NUL is refused instead of
  // running on into the area pool.
  const void* nul = std::memchr(begin + offset, 0, static_cast<size_t>(end - begin) - offset);
  if (nul == nullptr) return false;
  text->assign(reinterpret_cast<const char*>(begin + offset), static_cast<const uint8_t*>(nul) - (begin + offset));
  return true;
}

bool CheckIndex(const ChangeRecord& record, uint32_t olderCount, std::string* error) {
  if (record.kind > kModify) return Fail(error, "unknown change kind " + std::to_string(record.kind));
  // An Insert may name index 0, meaning before the first older record; the other kinds need a
  // record that exists. With 5 older records an Insert takes 0 to 5, a Delete or Modify 1 to 5.
  const uint32_t lowest = record.kind == kInsert ? 0 : 1;
  if (record.index < lowest || record.index > olderCount) {
    return Fail(error, "change index " + std::to_string(record.index) + " outside the older records");
  }
  return true;
}

}  // namespace

bool ReadPatch(const std::string& fileBytes, Patch* patch, std::string* error) {
  // Must precede LoadPatchHeader and the subtraction in the stream length below, which would wrap
  // for a shorter file.
  if (fileBytes.size() < kPatchHeaderSize + kPatchPropertiesSize) {
    return Fail(error, "shorter than header and properties");
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fileBytes.data());
  const PatchHeader header = LoadPatchHeader(bytes);
  if (header.magic != kPatchMagic) return Fail(error, "no patch magic");
  if (Crc32(bytes, kPatchCrcCoverage) != header.headerCrc) return Fail(error, "header CRC mismatch");
  if (!CheckSections(header, error)) return false;

  // One byte of spare room lets the decoder reach the end marker of a stream
  // that holds exactly the payload, and shows a stream that holds more.
  std::vector<uint8_t> payload(static_cast<size_t>(header.payloadSize) + 1);
  size_t decoded = 0;
  const uint8_t* stream = bytes + kPatchHeaderSize + kPatchPropertiesSize;
  if (!DecodeStream(bytes + kPatchHeaderSize, stream, fileBytes.size() - kPatchHeaderSize - kPatchPropertiesSize,
                    payload.data(), payload.size(), &decoded)) {
    return Fail(error, "the stream is damaged, cut, or followed by other bytes");
  }
  // For a payload size of 100 the buffer holds 101 bytes: a count of 99 means too little data, 101
  // that the spare byte was filled.
  if (decoded != header.payloadSize) return Fail(error, "the stream does not hold the payload size");
  payload.resize(decoded);
  // The caller's patch is assigned only here, after the last check, so a failed read leaves it as
  // it was.
  patch->header = header;
  patch->payload = std::move(payload);
  return true;
}

bool ListChanges(const Patch& patch, std::vector<PatchChange>* changes, std::string* error) {
  const PatchHeader& header = patch.header;
  const uint8_t* payload = patch.payload.data();
  const uint8_t* countryPool = payload + (header.countryPoolOffset - kPatchHeaderSize);
  const uint8_t* areaPool = payload + (header.areaPoolOffset - kPatchHeaderSize);
  const uint8_t* end = payload + patch.payload.size();
  changes->clear();
  // The records fill the payload up to the country pool in whole steps, so the loop lands exactly
  // on countryPool.
  for (const uint8_t* at = payload; at < countryPool; at += kChangeRecordSize) {
    PatchChange change{LoadChangeRecord(at), {}, {}};
    if (!CheckIndex(change.record, header.olderRecordCount, error)) return false;
    // A Delete's text offsets are not looked at. On a failure here or above, the list keeps the
    // changes read before the bad one.
    if (change.record.kind != kDelete &&
        (!TextAt(countryPool, areaPool, change.record.countryOffset, &change.country) ||
         !TextAt(areaPool, end, change.record.areaOffset, &change.area))) {
      return Fail(error, "a text offset outside its pool");
    }
    changes->push_back(std::move(change));
  }
  return true;
}

std::vector<BuildRecord> RecordList(RanvikReader& reader) {
  std::vector<BuildRecord> records;
  const uint32_t count = reader.GetInfo().recordCount;
  records.reserve(count);
  for (uint32_t k = 1; k <= count; ++k) {
    const LocateResult* record = reader.GetRecord(k);
    records.push_back({record->startIP, record->endIP, record->country, record->area});
  }
  return records;
}

bool ApplyPatch(const Patch& patch, const std::vector<BuildRecord>& older, std::vector<BuildRecord>* result,
                std::string* error) {
  if (older.size() != patch.header.olderRecordCount) return Fail(error, "the older record count differs");
  std::vector<PatchChange> changes;
  if (!ListChanges(patch, &changes, error)) return false;

  // Per older record number: what happens to it, and what is inserted after it.
  std::vector<const PatchChange*> changeOf(older.size() + 1, nullptr);
  // Slot 0 takes the Inserts before the first record; changeOf[0] stays null because CheckIndex
  // refuses index 0 for other kinds. Both tables point into `changes`, which must not grow from
  // here on.
  std::vector<std::vector<const PatchChange*>> insertsAfter(older.size() + 1);
  for (const PatchChange& change : changes) {
    const uint32_t k = change.record.index;
    if (change.record.kind == kInsert) {
      insertsAfter[k].push_back(&change);
    } else if (changeOf[k] != nullptr) {
      return Fail(error, "older record " + std::to_string(k) + " is changed twice");
    } else {
      changeOf[k] = &change;
    }
  }

  // Earlier failures leave *result untouched. It must not be the same vector as `older`, which is
  // still read below.
  result->clear();
  std::vector<bool> inserted;
  for (size_t k = 0; k <= older.size(); ++k) {
    // A deleted record is skipped, but the Inserts at its index still go in. With records 1 to 3,
    // a Delete of 2 and an Insert at 2 give 1, the new record, 3.
    if (k > 0 && (changeOf[k] == nullptr || changeOf[k]->record.kind != kDelete)) {
      BuildRecord kept = older[k - 1];
      // Only the texts change: a modified record keeps its older start and end IP.
      if (changeOf[k] != nullptr) {
        kept.country = changeOf[k]->country;
        kept.area = changeOf[k]->area;
      }
      result->push_back(std::move(kept));
      inserted.push_back(false);
    }
    for (const PatchChange* insert : insertsAfter[k]) {
      result->push_back({insert->record.startIP, 0, insert->country, insert->area});
      inserted.push_back(true);
    }
  }
  for (size_t i = 0; i < result->size(); ++i) {
    if (inserted[i]) (*result)[i].endIP = i + 1 < result->size() ? (*result)[i + 1].startIP - 1 : 0xFFFFFFFFu;
  }
  return true;
}

}  // namespace ranvik
