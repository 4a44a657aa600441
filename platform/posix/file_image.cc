// A whole file held for reading, as a copy in memory: a mapping would end the
// process with SIGBUS at the first page that the file no longer holds once
// another process cuts it short, and nothing in the system can forbid that.
#include <cstdlib>

#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace platform {

ranvik::Status FileImage::Open(const std::u16string& path, uint64_t sizeLimit, FileImage* image) {
  NativeFile file;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(path, &file));
  uint64_t size = 0;
  RANVIK_RETURN_IF_ERROR(file.Size(&size));
  if (size == 0) return EmptyFile(path);
  if (size > sizeLimit) return FileTooLarge(path, sizeLimit);
  // malloc rather than new: a file that memory cannot hold is a failure to
  // report, not an exception.
  const size_t length = static_cast<size_t>(size);
  uint8_t* const bytes = length == size ? static_cast<uint8_t*>(std::malloc(length)) : nullptr;
  if (bytes == nullptr) return ranvik::Status::TooLarge(Utf8FromUtf16(path), "not enough memory to hold the file");
  *image = FileImage(bytes, size);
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

void FileImage::Free() {
  std::free(const_cast<uint8_t*>(data_));
  Forget();
}

}  // namespace platform
