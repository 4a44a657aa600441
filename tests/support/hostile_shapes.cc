/*
 * Builds database and patch files as strings of bytes for tests of how they are read. The
 * hand-laid databases begin with a zeroed header, take records and texts next and the index after
 * them, and get their header offsets last, when those are known; PlainTextsRelease and
 * OneRecordRelease go through BuildDatabase instead. For patches, PatchFile turns change records
 * and text pools into a payload and PatchFileOf puts the header, its CRC and the compressed stream
 * around it. The functions share no state, and each returns a whole file.
 */
#include "tests/support/hostile_shapes.h"

#include "database/database_builder.h"
#include "database/database_format.h"
#include "database/little_endian.h"
#include "generator/compress_payload.h"
#include "format/crc32.h"

namespace ranvik_test {
namespace {

using ranvik::AppendLE;

constexpr uint32_t kRange = 16;                     // addresses per record
constexpr uint32_t kVersionRecordStart = 0xFFFFFF00;

std::string DateOf(uint32_t version) {
  return ranvik::DateTextOfVersion(version, ranvik::DateForm::kCompact);
}

// The header for an index from `first` to `last`, filled into bytes 0 to 7.
void SetHeader(std::string* file, uint32_t first, uint32_t last) {
  ranvik::StoreLE32(reinterpret_cast<uint8_t*>(&(*file)[0]), first);
  ranvik::StoreLE32(reinterpret_cast<uint8_t*>(&(*file)[4]), last);
}

// The record offset has three bytes, so a record must start below 2^24; with the four of the start
// IP an entry takes 7 bytes.
void AppendEntry(std::string* file, uint32_t startIP, uint32_t recordOffset) {
  AppendLE(file, startIP, 4);
  AppendLE(file, recordOffset, 3);
}

// One marker byte and an absolute file offset of three bytes: 4 bytes however long the text is,
// with a target below 2^24.
void AppendTextRedirect(std::string* file, uint32_t target) {
  file->push_back(static_cast<char>(ranvik::kTextRedirect));
  AppendLE(file, target, 3);
}

}  // namespace

std::string WrappedIndexRelease(uint32_t version) {
  std::string file(ranvik::kDatabaseHeaderSize, '\0');
  // With the 8-byte header the record fills bytes 8 to 22: 4 for the end IP, 2 for "V" and its
  // NUL, 9 for the date and its NUL. The single entry then starts at 23, which is `last`, and
  // `first` becomes 27.
  const uint32_t record = static_cast<uint32_t>(file.size());
  AppendLE(&file, 0xFFFFFFFF, 4);
  file += std::string("V") + '\0' + DateOf(version) + '\0';
  const uint32_t last = static_cast<uint32_t>(file.size());
  AppendEntry(&file, kVersionRecordStart, record);
  // (last - first) modulo 2^32 is 2^32 - 4, a multiple of 7.
  SetHeader(&file, last + 4, last);
  return file;
}

std::string SuffixTextsRelease(uint32_t records, uint32_t runLength, uint32_t version) {
  std::string file(ranvik::kDatabaseHeaderSize, '\0');
  const uint32_t run = static_cast<uint32_t>(file.size());
  file += std::string(runLength, 'a') + '\0';
  const uint32_t date = static_cast<uint32_t>(file.size());
  file += DateOf(version) + '\0';
  std::vector<uint32_t> offsets;
  // One pass more than `records`: the last one writes the version record, whose texts are the
  // empty text and the date. Each record is 12 bytes, an end IP and two redirects; for k = 2 the
  // end IP is 2 * 16 + 15 = 47.
  for (uint32_t k = 0; k <= records; ++k) {
    offsets.push_back(static_cast<uint32_t>(file.size()));
    const bool last = k == records;
    AppendLE(&file, last ? 0xFFFFFFFF : k * kRange + kRange - 1, 4);
    // A text runs from its target to the NUL that ends the run, so record k gets runLength - k
    // bytes: with runLength 5 and k = 2, "aaa". Keep `records` at most runLength, or targets go
    // past the last letter of the run.
    AppendTextRedirect(&file, last ? run + runLength : run + k);  // the run's NUL: the empty text
    AppendTextRedirect(&file, last ? date : run + k);
  }
  const uint32_t first = static_cast<uint32_t>(file.size());
  // The version entry comes last because the index ascends by start IP; the ranges before it must
  // therefore stay below kVersionRecordStart.
  for (uint32_t k = 0; k <= records; ++k) AppendEntry(&file, k == records ? kVersionRecordStart : k * kRange, offsets[k]);
  // The header names where the last entry starts, not where the index ends, hence one entry size
  // less.
  SetHeader(&file, first, static_cast<uint32_t>(file.size()) - ranvik::kIndexEntrySize);
  return file;
}

std::string PlainTextsRelease(uint32_t records, uint32_t version) {
  std::vector<ranvik::BuildRecord> list;
  for (uint32_t k = 0; k < records; ++k) list.push_back({k * kRange, k * kRange + kRange - 1, "c", "a"});
  list.push_back({kVersionRecordStart, 0xFFFFFFFF, "", DateOf(version)});
  std::string file;
  ranvik::BuildDatabase(list, &file);
  return file;
}

std::string OneRecordBehindEveryEntry(uint32_t entries, uint32_t textLength, uint32_t version) {
  std::string file(ranvik::kDatabaseHeaderSize, '\0');
  const uint32_t record = static_cast<uint32_t>(file.size());
  AppendLE(&file, 0xFFFFFFFF, 4);
  file += std::string(textLength, 'b') + '\0' + DateOf(version) + '\0';
  const uint32_t first = static_cast<uint32_t>(file.size());
  // The shared record ends at the highest address, so no entry starts beyond its end. `entries`
  // must be at least 1, since with none the last offset would fall before the first.
  for (uint32_t k = 0; k < entries; ++k) AppendEntry(&file, k * kRange, record);
  SetHeader(&file, first, static_cast<uint32_t>(file.size()) - ranvik::kIndexEntrySize);
  return file;
}

// Nothing here compares header.payloadSize with `payload`; HugeDeclaredPayloadPatch relies on
// that.
std::string PatchFileOf(ranvik::PatchHeader header, const std::vector<uint8_t>& payload) {
  std::string file(ranvik::kPatchHeaderSize + ranvik::kPatchPropertiesSize, '\0');
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&file[0]);
  ranvik::StorePatchHeader(header, bytes);
  // The CRC is taken over header bytes as stored, so it has to follow StorePatchHeader; it goes
  // right behind the bytes it covers.
  ranvik::StoreLE32(bytes + ranvik::kPatchCrcCoverage, ranvik::Crc32(bytes, ranvik::kPatchCrcCoverage));
  std::vector<uint8_t> stream(ranvik::StreamCapacity(payload.size()));
  // Goes in as the room in `stream` and comes back as the length written; only that many bytes
  // join the file.
  size_t streamLength = stream.size();
  ranvik::CompressPatchPayload(stream.data(), &streamLength, payload.data(), payload.size());
  std::copy(std::begin(ranvik::kPatchProperties), std::end(ranvik::kPatchProperties), bytes + ranvik::kPatchHeaderSize);
  return file + std::string(stream.begin(), stream.begin() + streamLength);
}

std::string PatchFile(const ranvik::DatabaseInfo& older, const ranvik::DatabaseInfo& newer,
                      const std::vector<ranvik::ChangeRecord>& records, const std::string& countryPool,
                      const std::string& areaPool) {
  std::vector<uint8_t> recordArea(records.size() * ranvik::kChangeRecordSize);
  for (size_t i = 0; i < records.size(); ++i) {
    ranvik::StoreChangeRecord(records[i], &recordArea[i * ranvik::kChangeRecordSize]);
  }
  // Made before AssemblePayload gets `recordArea` by pointer, so that the size in the header is
  // that of the change records alone.
  const ranvik::PatchHeader header =
      ranvik::MakePatchHeader(older, newer, recordArea.size(), countryPool.size(), areaPool.size());
  const auto bytes = [](const std::string& pool) {
    return ranvik::PoolBytes{reinterpret_cast<const uint8_t*>(pool.data()), pool.size()};
  };
  return PatchFileOf(header, ranvik::AssemblePayload(&recordArea, bytes(countryPool), bytes(areaPool)));
}

std::string HugeDeclaredPayloadPatch() {
  ranvik::PatchHeader header = ranvik::MakePatchHeader({1, 1}, {1, 2}, 0, 0, 0);
  // Set before PatchFileOf computes the CRC, so the CRC matches the header with this claim in it.
  header.payloadSize = 0xFFFFFFF0;
  return PatchFileOf(header, std::vector<uint8_t>(16, 'p'));
}

std::string ManyInsertsOfOneLongText(uint32_t inserts, uint32_t textLength) {
  std::vector<ranvik::ChangeRecord> records(inserts, ranvik::ChangeRecord{0, ranvik::kInsert, 0, 0, 0});
  // The inserts all point at offset 0 of both pools, so the text is held once in each. The date
  // follows it in the area pool only, at textLength + 1: for textLength 3, "ttt" and its NUL take
  // offsets 0 to 3 and the date starts at 4.
  const std::string text = std::string(textLength, 't') + '\0';
  // The older record, now the last of the inserts + 1, takes the newer date.
  records.push_back({1, ranvik::kModify, 0, 0, textLength + 1});
  return PatchFile({1, 1}, {inserts + 1, 2}, records, text, text + DateOf(2) + '\0');
}

std::string OneRecordRelease(uint32_t version) {
  std::string file;
  // As the sole record it spans every address from 0, rather than starting at kVersionRecordStart
  // as in SuffixTextsRelease.
  ranvik::BuildDatabase(std::vector<ranvik::BuildRecord>{{0, 0xFFFFFFFF, "V", DateOf(version)}}, &file);
  return file;
}

}  // namespace ranvik_test
