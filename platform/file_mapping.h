// A read-only mapping of a whole open file, one implementation per platform;
// internal to the platform layer, for FileImage::Map.
#ifndef RANVIK_PLATFORM_FILE_MAPPING_H_
#define RANVIK_PLATFORM_FILE_MAPPING_H_

#include <cstdint>
#include <string>

#include "platform/native_file.h"
#include "platform/status.h"

namespace platform {

// Maps all `size` (more than 0) bytes of the open plain file `file`, named
// `path` in failures, into *data. The mapping outlives the file's closing.
ranvik::Status MapReadOnly(const NativeFile& file, const std::u16string& path, uint64_t size, const void** data);

// Releases a mapping that MapReadOnly made; nothing for null.
void Unmap(const void* data, uint64_t size);

}  // namespace platform

#endif  // RANVIK_PLATFORM_FILE_MAPPING_H_
