// The compression settings that the patch format fixes, and the room their
// stream needs. Plain constants, free of the LZMA SDK's headers, so that a
// program built against another release of the SDK can use them too.
#ifndef RANVIK_GENERATOR_PATCH_SETTINGS_H_
#define RANVIK_GENERATOR_PATCH_SETTINGS_H_

#include <cstddef>
#include <cstdint>

namespace ranvik {

// The generator's settings: level 5, a 128 MiB dictionary, lc 8, lp 0, pb 2,
// fb 64 and 4 threads, which give the two-thread match finder.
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

// A capacity that holds the stream of any payload of `payloadSize` bytes.
// LZMA grows incompressible data by a few percent at most, and the end marker
// and the range coder's flush take some tens of bytes; a third more plus 256
// bytes leaves ample room, so SZ_ERROR_OUTPUT_EOF cannot happen with it.
constexpr size_t StreamCapacity(size_t payloadSize) { return payloadSize + payloadSize / 3 + 256; }

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_PATCH_SETTINGS_H_
