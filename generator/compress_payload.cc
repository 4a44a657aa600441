#include "generator/compress_payload.h"

#include <limits>

#include "LzmaEnc.h"
#include "generator/lzma_allocator.h"

namespace ranvik {
namespace {

CLzmaEncProps SettingsRecord(int level, uint32_t dictSize, int lc, int lp, int pb, int fb, int numThreads) {
  CLzmaEncProps settings;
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

int Encode(uint8_t* destination, size_t* destinationLength, const uint8_t* source, size_t sourceLength,
           ICompressProgress* progress, const CLzmaEncProps& settings, uint8_t* properties, size_t* propertiesLength) {
  const int kWriteEndMarker = 1;
  return LzmaEncode(destination, destinationLength, source, sourceLength, &settings, properties, propertiesLength,
                    kWriteEndMarker, progress, MallocAllocator(), MallocAllocator());
}

}  // namespace

int CompressPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source, size_t sourceLength,
                    ICompressProgress* progress, uint8_t* properties, size_t* propertiesLength, int level,
                    uint32_t dictSize, int lc, int lp, int pb, int fb, int numThreads) {
  return Encode(destination, destinationLength, source, sourceLength, progress,
                SettingsRecord(level, dictSize, lc, lp, pb, fb, numThreads), properties, propertiesLength);
}

int CompressPatchPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source,
                         size_t sourceLength) {
  const PatchSettings& s = kPatchSettings;
  CLzmaEncProps settings = SettingsRecord(s.level, s.dictSize, s.lc, s.lp, s.pb, s.fb, s.numThreads);
  // The encoder lowers its dictionary, and so its match finder, to the
  // smallest size of the form 2^n or 3 * 2^n that holds the payload: no
  // match reaches back further than the payload's start anyway. It records
  // that smaller size in its own property bytes, which a patch does not
  // carry: a patch carries kPatchProperties.
  const size_t kLargestEstimate = std::numeric_limits<UInt32>::max();
  settings.reduceSize = static_cast<UInt32>(sourceLength < kLargestEstimate ? sourceLength : kLargestEstimate);
  uint8_t encoderProperties[LZMA_PROPS_SIZE];
  size_t encoderPropertiesLength = sizeof encoderProperties;
  return Encode(destination, destinationLength, source, sourceLength, nullptr, settings, encoderProperties,
                &encoderPropertiesLength);
}

}  // namespace ranvik
