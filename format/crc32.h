// CRC-32 of IEEE 802.3 as zlib computes it: reflected, polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF. An empty run gives 0.
//
// The table is built once per process, on first use; safe from any thread.
#ifndef RANVIK_FORMAT_CRC32_H_
#define RANVIK_FORMAT_CRC32_H_

#include <cstddef>
#include <cstdint>

namespace ranvik {

uint32_t Crc32(const uint8_t* bytes, size_t length);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_CRC32_H_
