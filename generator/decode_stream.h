// Decodes a raw LZMA stream with end marker, given its 5 property bytes, with
// the LZMA SDK's decoder. Used to verify a stream before it is published and
// to read patches back. Safe from any thread.
#ifndef RANVIK_GENERATOR_DECODE_STREAM_H_
#define RANVIK_GENERATOR_DECODE_STREAM_H_

#include <cstddef>
#include <cstdint>

namespace ranvik {

// Decodes into `out` (room for `capacity` bytes) and sets *decodedLength.
// True only when the end marker was reached within the room and was followed
// by nothing: the whole stream, and no more, is one complete stream.
bool DecodeStream(const uint8_t* properties, const uint8_t* stream, size_t streamLength, uint8_t* out,
                  size_t capacity, size_t* decodedLength);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_DECODE_STREAM_H_
