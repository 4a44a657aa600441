// A whole file held for reading: the whole-read written once over the native
// calls, and the choice of how to release the bytes. The mapping itself is
// each platform's own (posix/file_mapping.cc, win32/file_mapping.cc).
#include <cstdlib>

#include "platform/file_mapping.h"
#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace platform {
namespace {

// Opens the plain file at `path` to be held whole, with its size.
ranvik::Status OpenToHold(const std::u16string& path, uint64_t sizeLimit, NativeFile* file, uint64_t* size) {
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(path, file));
  RANVIK_RETURN_IF_ERROR(file->Size(size));
  if (*size == 0) return EmptyFile(path);
  if (*size > sizeLimit) return FileTooLarge(path, sizeLimit);
  return ranvik::Status::OK();
}

}  // namespace

ranvik::Status FileImage::Open(const std::u16string& path, uint64_t sizeLimit, FileImage* image) {
  NativeFile file;
  uint64_t size = 0;
  RANVIK_RETURN_IF_ERROR(OpenToHold(path, sizeLimit, &file, &size));
  // malloc rather than new: a file that memory cannot hold is a failure to
  // report, not an exception.
  const size_t length = static_cast<size_t>(size);
  uint8_t* const bytes = length == size ? static_cast<uint8_t*>(std::malloc(length)) : nullptr;
  if (bytes == nullptr) {
    return ranvik::Status::OutOfMemory(Utf8FromUtf16(path), "not enough memory to hold its " +
                                                                std::to_string(size) + " bytes");
  }
  *image = FileImage(bytes, size, false);
  uint64_t filled = 0;
  size_t got = 0;
  do {
    const ranvik::Status read = file.Read(reinterpret_cast<char*>(bytes) + filled, size - filled, &got);
    if (!read.ok()) {
      *image = FileImage();
      return read;
    }
    filled += got;
  } while (got > 0 && filled < size);
  image->size_ = filled;
  return ranvik::Status::OK();
}

ranvik::Status FileImage::Map(const std::u16string& path, uint64_t sizeLimit, FileImage* image) {
  NativeFile file;
  uint64_t size = 0;
  RANVIK_RETURN_IF_ERROR(OpenToHold(path, sizeLimit, &file, &size));
  const void* data = nullptr;
  RANVIK_RETURN_IF_ERROR(MapReadOnly(file, path, size, &data));
  // The mapping keeps the file's bytes on its own once the file is closed.
  *image = FileImage(static_cast<const uint8_t*>(data), size, true);
  return ranvik::Status::OK();
}

void FileImage::Free() {
  if (mapped_) {
    Unmap(data_, size_);
  } else {
    std::free(const_cast<uint8_t*>(data_));
  }
  Forget();
}

}  // namespace platform
