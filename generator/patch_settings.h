// The compression settings that the patch format fixes, and the room their
// stream needs (format/stream_capacity.h). Plain constants, free of the LZMA
// SDK's headers, so that a program built against another release of the SDK
// can use them too.
#ifndef RANVIK_GENERATOR_PATCH_SETTINGS_H_
#define RANVIK_GENERATOR_PATCH_SETTINGS_H_

#include <cstddef>
#include <cstdint>

#include "format/stream_capacity.h"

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

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_PATCH_SETTINGS_H_
