/*
 * Hands a payload to LzmaEncode with settings passed one by one, and offers the same call with the
 * patch settings filled in. CompressPatchPayload goes through CompressPayload, which has
 * SettingsRecord build the encoder's record. On entry *destinationLength must hold the room at the
 * destination; on return it holds the bytes written.
 */
#include "generator/compress_payload.h"

#include "LzmaEnc.h"
#include "format/lzma_allocator.h"

namespace ranvik {
namespace {

CLzmaEncProps SettingsRecord(int level, uint32_t dictSize, int lc, int lp, int pb, int fb, int numThreads) {
  CLzmaEncProps settings;
  // Must come first: it resets the record, so a field set before it would be lost.
  LzmaEncProps_Init(&settings);
  settings.level = level;
  settings.dictSize = dictSize;
  settings.lc = lc;
  settings.lp = lp;
  settings.pb = pb;
  settings.fb = fb;
  settings.numThreads = numThreads;
  return settings;
}

}  // namespace

int CompressPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source, size_t sourceLength,
                    ICompressProgress* progress, uint8_t* properties, size_t* propertiesLength, int level,
                    uint32_t dictSize, int lc, int lp, int pb, int fb, int numThreads) {
  const CLzmaEncProps settings = SettingsRecord(level, dictSize, lc, lp, pb, fb, numThreads);
  const int kWriteEndMarker = 1;
  return LzmaEncode(destination, destinationLength, source, sourceLength, &settings, properties, propertiesLength,
                    kWriteEndMarker, progress, MallocAllocator(), MallocAllocator());
}

int CompressPatchPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source,
                         size_t sourceLength) {
  const PatchSettings& s = kPatchSettings;
  // The encoder needs room for its property bytes even though this caller gets only the stream.
  uint8_t properties[LZMA_PROPS_SIZE];
  size_t propertiesLength = sizeof properties;
  return CompressPayload(destination, destinationLength, source, sourceLength, nullptr, properties,
                         &propertiesLength, s.level, s.dictSize, s.lc, s.lp, s.pb, s.fb, s.numThreads);
}

}  // namespace ranvik
