// Compresses a payload into 5 LZMA property bytes and a raw LZMA stream that
// ends with an end marker, in one LzmaEncode call of the LZMA SDK.
//
// The settings record starts from LzmaEncProps_Init; exactly the seven fields
// given here are set, the encoder resolves the rest. Returns LzmaEncode's
// status unchanged (SZ_OK, SZ_ERROR_PARAM, SZ_ERROR_OUTPUT_EOF, ...), with
// *destinationLength set to the stream bytes written. Keeps nothing between
// calls; safe from any thread.
#ifndef RANVIK_GENERATOR_COMPRESS_PAYLOAD_H_
#define RANVIK_GENERATOR_COMPRESS_PAYLOAD_H_

#include <cstddef>
#include <cstdint>

#include "Types.h"
#include "format/stream_capacity.h"

namespace ranvik {

int CompressPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source, size_t sourceLength,
                    ICompressProgress* progress, uint8_t* properties, size_t* propertiesLength, int level,
                    uint32_t dictSize, int lc, int lp, int pb, int fb, int numThreads);

// The generator's settings, which the patch format fixes: level 5, a 128 MiB
// dictionary, lc 8, lp 0, pb 2, fb 64 and the two-thread match finder asked
// for (our single-threaded SDK build runs it in the calling thread, with the
// same stream).
struct PatchSettings {
  int level;
  uint32_t dictSize;
  int lc;
  int lp;
  int pb;
  int fb;
  int numThreads;
};
constexpr PatchSettings kPatchSettings = {5, 0x8000000, 8, 0, 2, 64, 4};

// The property bytes of every patch: (pb * 5 + lp) * 9 + lc, then the
// dictionary size 0x8000000 in little-endian order.
constexpr uint8_t kPatchProperties[5] = {0x62, 0x00, 0x00, 0x00, 0x08};

// The stream of a patch: the generator's settings, with the match finder
// sized to the payload rather than to the whole dictionary: its tables take
// about ten bytes per payload byte instead of some 150 MiB whatever the
// payload, and are set up in a fraction of the time. No distance in the
// stream reaches past the 128 MiB dictionary, so it decodes with
// kPatchProperties; on the payloads of our tests and benchmarks it is byte
// for byte the stream of the full-size match finder. Returns LzmaEncode's
// status.
int CompressPatchPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source,
                         size_t sourceLength);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_COMPRESS_PAYLOAD_H_
