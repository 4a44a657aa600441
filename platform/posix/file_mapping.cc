// A read-only mapping through mmap. Nothing keeps another process from
// cutting the file short meanwhile, and a mapped page that the file no longer
// holds ends the process (SIGBUS): FileImage::Map says for which files that
// cannot happen.
#include <sys/mman.h>

#include <cerrno>

#include "platform/file_mapping.h"
#include "platform/system_error.h"

namespace platform {

ranvik::Status MapReadOnly(const NativeFile& file, const std::u16string& path, uint64_t size, const void** data) {
  const size_t length = static_cast<size_t>(size);
  if (length != size) return SystemError(path, ENOMEM);
  void* const mapped = mmap(nullptr, length, PROT_READ, MAP_SHARED, static_cast<int>(file.NativeHandle()), 0);
  if (mapped == MAP_FAILED) return SystemError(path, errno);
  *data = mapped;
  return ranvik::Status::OK();
}

void Unmap(const void* data, uint64_t size) {
  if (data != nullptr) munmap(const_cast<void*>(data), static_cast<size_t>(size));
}

}  // namespace platform
