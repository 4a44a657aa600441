#include "generator/compress_payload.h"

#include "LzmaEnc.h"
#include "generator/lzma_allocator.h"

namespace ranvik {

int CompressPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source, size_t sourceLength,
                    ICompressProgress* progress, uint8_t* properties, size_t* propertiesLength, int level,
                    uint32_t dictSize, int lc, int lp, int pb, int fb, int numThreads) {
  CLzmaEncProps settings;
  LzmaEncProps_Init(&settings);
  settings.level = level;
  settings.dictSize = dictSize;
  settings.lc = lc;
  settings.lp = lp;
  settings.pb = pb;
  settings.fb = fb;
  settings.numThreads = numThreads;
  const int kWriteEndMarker = 1;
  return LzmaEncode(destination, destinationLength, source, sourceLength, &settings, properties, propertiesLength,
                    kWriteEndMarker, progress, MallocAllocator(), MallocAllocator());
}

int CompressPatchPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source,
                         size_t sourceLength, uint8_t* properties, size_t* propertiesLength) {
  return CompressPayload(destination, destinationLength, source, sourceLength, nullptr, properties, propertiesLength,
                         5, 0x8000000, 8, 0, 2, 64, 4);
}

size_t StreamCapacity(size_t payloadSize) { return payloadSize + payloadSize / 3 + 256; }

}  // namespace ranvik
