#include "format/full_copy.h"

#include <algorithm>
#include <cassert>

#include "LzmaEnc.h"
#include "database/little_endian.h"
#include "format/lzma_allocator.h"
#include "format/lzma_decoder.h"
#include "format/stream_capacity.h"

namespace ranvik {
namespace {

constexpr int kLevel = 6;
constexpr uint32_t kDictionarySize = 8u << 20;
constexpr size_t kSizeOffset = LZMA_PROPS_SIZE;
constexpr uint64_t kFirstRoom = 1u << 20;  // output bytes reserved before the stream has shown more

uint8_t* Bytes(std::string* text) { return reinterpret_cast<uint8_t*>(&(*text)[0]); }
const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

CLzmaEncProps FullCopySettings(size_t databaseSize) {
  CLzmaEncProps settings;
  LzmaEncProps_Init(&settings);
  settings.level = kLevel;
  settings.dictSize = kDictionarySize;
  // Lets the encoder lower the dictionary to the database's size.
  settings.reduceSize = static_cast<uint32_t>(databaseSize);
  settings.lc = 3;
  settings.lp = 0;
  settings.pb = 2;
  settings.numThreads = 2;  // the two-thread match finder; the stream is the same as with one
  return settings;
}

}  // namespace

Status EncodeFullCopy(const std::string& database, std::string* fullCopy) {
  if (database.size() > kMaxDatabaseSize) {
    return Status::TooLarge("", "a database of " + std::to_string(database.size()) + " bytes is larger than " +
                                    std::to_string(kMaxDatabaseSize) + " bytes");
  }
  const CLzmaEncProps settings = FullCopySettings(database.size());
  const size_t capacity = StreamCapacity(database.size());
  fullCopy->assign(kFullCopyHeaderSize + capacity, '\0');
  SizeT streamLength = capacity;
  SizeT propertiesLength = LZMA_PROPS_SIZE;
  const int kNoEndMarker = 0;
  const SRes result = LzmaEncode(Bytes(fullCopy) + kFullCopyHeaderSize, &streamLength, Bytes(database),
                                 database.size(), &settings, Bytes(fullCopy), &propertiesLength, kNoEndMarker,
                                 nullptr, MallocAllocator(), MallocAllocator());
  if (result != SZ_OK) {
    fullCopy->clear();
    if (result == SZ_ERROR_MEM) return Status::OutOfMemory("", "no memory for the LZMA encoder");
    return Status::InvalidArgument("", "the LZMA encoder failed with status " + std::to_string(result));
  }
  assert(propertiesLength == LZMA_PROPS_SIZE && "the encoder writes 5 property bytes");
  StoreLE64(Bytes(fullCopy) + kSizeOffset, database.size());
  fullCopy->resize(kFullCopyHeaderSize + streamLength);
  return Status::OK();
}

Status DecodeFullCopy(const std::string& fullCopy, std::string* database) {
  database->clear();
  if (fullCopy.size() < kFullCopyHeaderSize) {
    return Status::Corruption("", "shorter than the " + std::to_string(kFullCopyHeaderSize) + "-byte header");
  }
  const uint64_t declaredSize = LoadLE64(Bytes(fullCopy) + kSizeOffset);
  if (declaredSize > kMaxDatabaseSize) {
    return Status::TooLarge("", "declares " + std::to_string(declaredSize) + " bytes, more than a database's " +
                                    std::to_string(kMaxDatabaseSize));
  }
  LzmaDecoder state;
  CLzmaDec& decoder = *state.get();
  const SRes allocated = LzmaDec_AllocateProbs(&decoder, Bytes(fullCopy), LZMA_PROPS_SIZE, MallocAllocator());
  if (allocated == SZ_ERROR_MEM) return Status::OutOfMemory("", "no memory for the LZMA decoder");
  if (allocated != SZ_OK) return Status::Corruption("", "the LZMA property bytes are out of range");
  LzmaDec_Init(&decoder);
  const uint8_t* stream = Bytes(fullCopy) + kFullCopyHeaderSize;
  size_t unread = fullCopy.size() - kFullCopyHeaderSize;
  // The output doubles as it fills, so that memory follows what the stream
  // really yields rather than what its header claims.
  database->resize(static_cast<size_t>(std::min<uint64_t>(declaredSize, kFirstRoom)));
  SRes result;
  ELzmaStatus finish;
  for (;;) {
    // The whole output is the decoder's dictionary, as in a one-call decode.
    decoder.dic = Bytes(database);
    decoder.dicBufSize = database->size();
    const bool last = database->size() == declaredSize;
    SizeT consumed = unread;
    result = LzmaDec_DecodeToDic(&decoder, database->size(), stream, &consumed,
                                 last ? LZMA_FINISH_END : LZMA_FINISH_ANY, &finish);
    stream += consumed;
    unread -= consumed;
    if (result != SZ_OK || decoder.dicPos < database->size() || last) break;
    database->resize(static_cast<size_t>(std::min<uint64_t>(declaredSize, 2 * database->size())));
  }
  const size_t decoded = decoder.dicPos;
  // Complete: exactly the declared bytes, from exactly the whole stream; an
  // end marker right behind the last byte is allowed, as other encoders write one.
  if (result == SZ_OK && decoded == declaredSize && unread == 0 &&
      (finish == LZMA_STATUS_FINISHED_WITH_MARK || finish == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK)) {
    return Status::OK();
  }
  database->clear();
  return Status::Corruption("", "the LZMA stream does not decode to the declared " + std::to_string(declaredSize) +
                                    " bytes");
}

}  // namespace ranvik
