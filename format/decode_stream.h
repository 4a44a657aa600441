// Decodes a raw LZMA stream with end marker, given its 5 property bytes, with
// the LZMA SDK's decoder. Used to verify a stream before it is published and
// to read patches back. Safe from any thread.
#ifndef RANVIK_FORMAT_DECODE_STREAM_H_
#define RANVIK_FORMAT_DECODE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ranvik {

// Decodes into *out, which grows with what the stream really yields and never
// beyond `mostBytes`: a stream that claims much and holds little costs
// little. True only when the end marker was reached within `mostBytes` and
// was followed by nothing: the whole stream, and no more, is one complete
// stream. *out holds what was decoded either way.
bool DecodeStream(const uint8_t* properties, const uint8_t* stream, size_t streamLength, size_t mostBytes,
                  std::vector<uint8_t>* out);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_DECODE_STREAM_H_
