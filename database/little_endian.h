// The one place where on-disk numbers are read and written. Every number in
// the database, patch and full-copy files is unsigned little-endian.
#ifndef RANVIK_DATABASE_LITTLE_ENDIAN_H_
#define RANVIK_DATABASE_LITTLE_ENDIAN_H_

#include <cstdint>
#include <string>

namespace ranvik {

inline uint32_t LoadLE24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

inline uint32_t LoadLE32(const uint8_t* p) { return LoadLE24(p) | static_cast<uint32_t>(p[3]) << 24; }

inline void StoreLE24(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
}

inline void StoreLE32(uint8_t* p, uint32_t value) {
  StoreLE24(p, value);
  p[3] = static_cast<uint8_t>(value >> 24);
}

inline uint64_t LoadLE64(const uint8_t* p) { return LoadLE32(p) | static_cast<uint64_t>(LoadLE32(p + 4)) << 32; }

inline void StoreLE64(uint8_t* p, uint64_t value) {
  StoreLE32(p, static_cast<uint32_t>(value));
  StoreLE32(p + 4, static_cast<uint32_t>(value >> 32));
}

// Appends a number to a byte string in its on-disk form; `bytes` is 3 or 4.
inline void AppendLE(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace ranvik

#endif  // RANVIK_DATABASE_LITTLE_ENDIAN_H_
