/*
 * Runs LzmaDecode once over the whole stream; *decodedLength is set even when the result is false.
 */
#include "generator/decode_stream.h"

#include "LzmaDec.h"
#include "generator/lzma_allocator.h"

namespace ranvik {

bool DecodeStream(const uint8_t* properties, const uint8_t* stream, size_t streamLength, uint8_t* out,
                  size_t capacity, size_t* decodedLength) {
  SizeT outLength = capacity;
  SizeT inLength = streamLength;
  ELzmaStatus status;
  const SRes result = LzmaDecode(out, &outLength, stream, &inLength, properties, LZMA_PROPS_SIZE, LZMA_FINISH_END,
                                 &status, MallocAllocator());
  *decodedLength = outLength;
  // SZ_OK alone is not enough: inLength now holds the bytes consumed, so a 100-byte stream whose
  // marker ends at byte 90 fails here.
  return result == SZ_OK && status == LZMA_STATUS_FINISHED_WITH_MARK && inLength == streamLength;
}

}  // namespace ranvik
