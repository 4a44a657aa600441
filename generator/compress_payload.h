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

namespace ranvik {

int CompressPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source, size_t sourceLength,
                    ICompressProgress* progress, uint8_t* properties, size_t* propertiesLength, int level,
                    uint32_t dictSize, int lc, int lp, int pb, int fb, int numThreads);

// CompressPayload with the generator's settings, which the patch format
// fixes: level 5, a 128 MiB dictionary, lc 8, lp 0, pb 2, fb 64 and the
// two-thread match finder asked for (our single-threaded SDK build runs it in
// the calling thread, with the same stream). The property bytes are always
// 62 00 00 00 08.
int CompressPatchPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source,
                         size_t sourceLength, uint8_t* properties, size_t* propertiesLength);

// A capacity that holds the stream of any payload of `payloadSize` bytes.
// LZMA grows incompressible data by a few percent at most, and the end marker
// and the range coder's flush take some tens of bytes; a third more plus 256
// bytes leaves ample room, so SZ_ERROR_OUTPUT_EOF cannot happen with it.
size_t StreamCapacity(size_t payloadSize);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_COMPRESS_PAYLOAD_H_
