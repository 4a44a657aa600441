// The room that an LZMA stream may need, for the encoders of the patches and
// of the full copies. A pure function, free of the LZMA SDK's headers; safe
// from any thread.
#ifndef RANVIK_FORMAT_STREAM_CAPACITY_H_
#define RANVIK_FORMAT_STREAM_CAPACITY_H_

#include <cstddef>

namespace ranvik {

// A capacity that holds the stream of any payload of `payloadSize` bytes.
// LZMA grows incompressible data by a few percent at most, and the end marker
// and the range coder's flush take some tens of bytes; a third more plus 256
// bytes leaves ample room, so SZ_ERROR_OUTPUT_EOF cannot happen with it.
constexpr size_t StreamCapacity(size_t payloadSize) { return payloadSize + payloadSize / 3 + 256; }

}  // namespace ranvik

#endif  // RANVIK_FORMAT_STREAM_CAPACITY_H_
