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

#include "7zTypes.h"
#include "generator/patch_settings.h"

namespace ranvik {

int CompressPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source, size_t sourceLength,
                    ICompressProgress* progress, uint8_t* properties, size_t* propertiesLength, int level,
                    uint32_t dictSize, int lc, int lp, int pb, int fb, int numThreads);

// The stream of a patch: Difforge's one call, with the generator's settings
// and no progress. The encoder writes kPatchProperties, which the patch
// carries. The encoder sizes the match finder's tables that it fills to the
// payload by itself, so a small payload takes little memory and time even
// with the 128 MiB dictionary. The stream is the same whatever the number
// of processors. Returns LzmaEncode's status.
int CompressPatchPayload(uint8_t* destination, size_t* destinationLength, const uint8_t* source,
                         size_t sourceLength);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_COMPRESS_PAYLOAD_H_
